#include "app/gif_output.h"

#include "app/drawing_step.h"
#include "app/str_to_int.h"
#include "formats/platform/bitmap.h"
#include "formats/platform/replacing_file.h"
#include "gif/gif_image.h"

namespace vermaline {

namespace {

// An index of a radio group as its enumeration; an index outside the group's items (none
// selected, or a stored value out of range) is the group's first item.
template <typename Enum>
Enum ItemOr0(int index, Enum last) {
    return index >= 0 && index <= static_cast<int>(last) ? static_cast<Enum>(index) : static_cast<Enum>(0);
}

} // namespace

void ApplyGifOptions(TGIFImage& image, const TConversionOptions& options) {
    switch (static_cast<TColorDepth>(options.ColorIndex)) {
    case TColorDepth::cdMonochrome: image.ColorReduction = TColorReduction::rmMonochrome; break;
    case TColorDepth::cd16:
        image.ColorReduction = TColorReduction::rmQuantize;
        image.SetReductionBits(4);
        break;
    case TColorDepth::cd256:
        image.ColorReduction = TColorReduction::rmQuantize;
        image.SetReductionBits(8);
        break;
    default: break;  // "Identiques", "Vraies couleurs": the image's default reduction
    }
    if (!options.GifAccepted) return;
    const TGifOptions& gif = options.Gif;
    image.Compression = ItemOr0(gif.Compression, TGIFCompression::gcRLE);
    image.DitherMode = ItemOr0(gif.Dither, TDitherMode::dmBurkes);
    image.SetBackgroundColorIndex(static_cast<uint8_t>(StrToInt(gif.Color) & 0xFF));
}

void WriteGifOutput(TGraphic& graphic, TTargetSize size, const TConversionOptions& options, const std::string& path) {
    std::unique_ptr<TBitmap> bitmap = DrawOnNewBitmap(graphic, size, options.Background);
    TGIFImage gif;
    ApplyGifOptions(gif, options);
    gif.Assign(*bitmap);
    bitmap.reset();
    TReplacingFile file(path, ReplacesExisting(options));
    gif.SaveToStream(file.Stream());
    file.Commit();
}

} // namespace vermaline
