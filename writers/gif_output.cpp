#include "writers/gif_output.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/str_to_int.h"
#include "platform/image/bitmap.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_sub_image.h"

namespace vermaline {

namespace {

// An index of a radio group as its enumeration; an index outside the group's items (none
// selected, or a stored value out of range) is the group's first item.
template <typename Enum>
Enum ItemOr0(int index, Enum last) {
    return index >= 0 && index <= static_cast<int>(last) ? static_cast<Enum>(index) : static_cast<Enum>(0);
}

// Gives the masked pixels a colour-table index of their own and marks it transparent in a
// Graphic Control Extension. The index is one no opaque pixel uses; when every one of 256 is
// used, the least used colour gives its pixels to its nearest other entry and its place to
// transparency. The entry takes the background colour, which viewers that ignore transparency
// show instead.
void MarkTransparent(TGIFSubImage& frame, const std::vector<bool>& clear, uint32_t background) {
    std::array<uint64_t, 256> usage{};
    const uint8_t* pixels = frame.PixelData();
    for (size_t i = 0; i < clear.size(); ++i)
        if (!clear[i]) ++usage[pixels[i]];
    TGIFColorMap& table = frame.ColorMap();
    const int count = table.EntryCount();
    int t = 0;
    while (t < count && usage[static_cast<size_t>(t)] > 0) ++t;
    const TColor colour = RGB(background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF);
    if (t == count && count < 256) {
        table.Add(colour);
    } else if (t == count) {
        t = static_cast<int>(std::min_element(usage.begin(), usage.end()) - usage.begin());
        const TGIFColor& gone = table.Entry(t);
        int nearest = t == 0 ? 1 : 0;
        int best = INT32_MAX;
        for (int i = 0; i < count; ++i) {
            const TGIFColor& e = table.Entry(i);
            const int dr = e.Red - gone.Red, dg = e.Green - gone.Green, db = e.Blue - gone.Blue;
            if (i != t && dr * dr + dg * dg + db * db < best) {
                best = dr * dr + dg * dg + db * db;
                nearest = i;
            }
        }
        for (size_t i = 0; i < clear.size(); ++i)
            if (frame.PixelData()[i] == t) frame.PixelData()[i] = static_cast<uint8_t>(nearest);
    }
    table.SetColor(t, colour);
    for (size_t i = 0; i < clear.size(); ++i)
        if (clear[i]) frame.PixelData()[i] = static_cast<uint8_t>(t);
    auto control = std::make_unique<TGIFGraphicControlExtension>(frame);
    TGIFGraphicControlExtension& gce = *control;
    frame.Extensions().Add(std::move(control));
    frame.SetControlExtension(&gce);
    gce.SetTransparent(true);
    gce.SetTransparentColorIndex(static_cast<uint8_t>(t));
    frame.FreeBitmap();
}

// Cuts the colour table down to the smallest power of two entries (GIF allows 2 to 256) that
// holds every index the pixels use; the code size follows the table. A table that would not
// shrink is left as it is.
void SizeColorTable(TGIFSubImage& frame) {
    TGIFColorMap& table = frame.ColorMap();
    const uint8_t* pixels = frame.PixelData();
    const uint8_t highest = frame.PixelDataSize() > 0 ? *std::max_element(pixels, pixels + frame.PixelDataSize()) : 0;
    int size = 2;
    while (size <= highest) size *= 2;
    if (size >= table.EntryCount()) return;
    const std::vector<TGIFColor> kept(table.Data(), table.Data() + size);
    table.ImportColorMap(kept.data(), size);
}

} // namespace

void ApplyGifDialog(TGIFImage& image, const TGifOptions& gif) {
    image.Compression = ItemOr0(gif.Compression, TGIFCompression::gcRLE);
    image.DitherMode = ItemOr0(gif.Dither, TDitherMode::dmBurkes);
    image.SetBackgroundColorIndex(static_cast<uint8_t>(StrToInt(gif.Color) & 0xFF));
}

void WriteGifOutput(const TBitmap& reduced, const std::vector<bool>& transparent, const TGifOptions& options,
                    bool accepted, uint32_t background, TStream& stream) {
    TGIFImage gif;
    if (accepted) ApplyGifDialog(gif, options);
    gif.Assign(reduced);
    TGIFSubImage& frame = *gif.Images().Image(0);
    if (!transparent.empty()) MarkTransparent(frame, transparent, background);
    SizeColorTable(frame);
    gif.SaveToStream(stream);
}

} // namespace vermaline
