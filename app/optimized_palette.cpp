#include "app/optimized_palette.h"

#include <cstring>
#include <memory>
#include <vector>

#include "platform/image/bitmap.h"
#include "reduce/reduce_colors.h"

namespace vermaline {

namespace {

// A 24-bit copy in grey: black and white diffused on luminance spreads the error of one
// brightness, not three channels that clip apart.
std::unique_ptr<TBitmap> Luminance(const TBitmap& bitmap) {
    auto grey = std::make_unique<TBitmap>(bitmap.Width(), bitmap.Height(), TPixelFormat::pf24bit);
    std::vector<uint8_t> bgra(static_cast<size_t>(bitmap.Width()) * 4);
    for (int y = 0; y < bitmap.Height(); ++y) {
        bitmap.ReadRowBGRA(y, bgra.data());
        uint8_t* row = grey->ScanLine(y);
        for (size_t x = 0; x < static_cast<size_t>(bitmap.Width()); ++x) {
            const uint8_t* p = &bgra[4 * x];
            const auto level = static_cast<uint8_t>((77 * p[2] + 150 * p[1] + 29 * p[0] + 128) >> 8);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = level;
        }
    }
    return grey;
}

// The 8-bit indices of a reduction packed into a bitmap of the indexed format, whose palette is
// the first `colors` entries of the reduction's.
void Pack(TBitmap& target, const TBitmap& reduced, TPixelFormat format, size_t colors) {
    const auto palette = reduced.PaletteEntries().first(colors);
    target.Reset(reduced.Width(), reduced.Height(), format, palette);
    const int bits = target.BitsPerPixel();
    const int perByte = 8 / bits;
    for (int y = 0; y < reduced.Height(); ++y) {
        const uint8_t* from = reduced.ScanLine(y);
        uint8_t* to = target.ScanLine(y);
        std::memset(to, 0, target.RowStride());
        for (int x = 0; x < reduced.Width(); ++x)
            to[x / perByte] = static_cast<uint8_t>(to[x / perByte] | from[x] << (8 - bits - bits * (x % perByte)));
    }
}

} // namespace

void ReduceToOptimizedPalette(TBitmap& bitmap, TColorDepth depth, TQuantizer quantizer) {
    const TColorReduction optimized =
        quantizer == TQuantizer::qtBest ? TColorReduction::rmQuantizeBest : TColorReduction::rmQuantize;
    const TDitherMode dither = TDitherMode::dmFloydSteinberg;
    switch (depth) {
    case TColorDepth::cdMonochrome: {
        const std::unique_ptr<TBitmap> grey = Luminance(bitmap);
        Pack(bitmap, *ReduceColors(*grey, TColorReduction::rmMonochrome, dither, 8, nullptr), TPixelFormat::pf1bit, 2);
        return;
    }
    case TColorDepth::cd16: Pack(bitmap, *ReduceColors(bitmap, optimized, dither, 4, nullptr), TPixelFormat::pf4bit, 16); return;
    case TColorDepth::cd256: Pack(bitmap, *ReduceColors(bitmap, optimized, dither, 8, nullptr), TPixelFormat::pf8bit, 256); return;
    default: return;
    }
}

} // namespace vermaline
