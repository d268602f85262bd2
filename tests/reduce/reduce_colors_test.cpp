/*
 * Tests ReduceColors, which turns a bitmap into an 8-bit indexed bitmap with a 256-entry palette
 * table, or into a 24-bit copy for rmNone. The fixed palettes are checked pixel by pixel. The
 * quantizers are checked for a palette of 2^bits entries that stays near the image, and for the
 * best one, for exact nearest mapping and repeatable output. The tests also pin the side effect
 * that the source is converted to 24 bits. Invalid arguments give an empty bitmap, while errors
 * raised deeper down escape as GIFException. Photo supplies deterministic noisy gradients as
 * input.
 */
#include "reduce/reduce_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "reduce/gif_error.h"

namespace vermaline {
namespace {

// Every reduction that yields an 8-bit result; rmNone is left out because it gives a 24-bit copy
// and has its own test.
constexpr TColorReduction kReductions[] = {
    TColorReduction::rmWindows20, TColorReduction::rmWindows256, TColorReduction::rmWindowsGray,
    TColorReduction::rmMonochrome, TColorReduction::rmGrayScale, TColorReduction::rmNetscape,
    TColorReduction::rmQuantize, TColorReduction::rmQuantizeWindows, TColorReduction::rmPalette,
    TColorReduction::rmQuantizeBest};
// The dither modes crossed with every reduction in the thin-image test; out-of-range modes are
// checked separately.
constexpr TDitherMode kDitherModes[] = {TDitherMode::dmNearest,   TDitherMode::dmFloydSteinberg, TDitherMode::dmStucki,
                                        TDitherMode::dmSierra,    TDitherMode::dmJaJuNI,         TDitherMode::dmSteveArche,
                                        TDitherMode::dmBurkes};

// Smooth colours with some noise, like a photograph.
std::unique_ptr<TBitmap> Photo(int width, int height) {
    // Red ramps left to right and green top to bottom, each with noise; blue is a (x + y) * 7
    // sawtooth that wraps at 256.
    auto photo = std::make_unique<TBitmap>(width, height, TPixelFormat::pf24bit);
    TBitmap& bitmap = *photo;
    // A fixed seed makes two calls with the same size give the same pixels, which the determinism
    // checks rely on.
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245 + 12345;
            // The top 4 bits of the congruential state give 0 ... 15, so noise is -8 ... 7; it is
            // added to red, subtracted from green, and both are clamped.
            const int noise = int(seed >> 28) - 8;
            // std::max(width - 1, 1) avoids a division by zero for 1-pixel-wide images; for width
            // 20, x = 19 gives 19 * 255 / 19 = 255 before noise.
            bitmap.SetPixel(x, y, RGB(uint8_t(std::clamp(x * 255 / std::max(width - 1, 1) + noise, 0, 255)),
                                      uint8_t(std::clamp(y * 255 / std::max(height - 1, 1) - noise, 0, 255)),
                                      uint8_t((x + y) * 7 % 256)));
        }
    return photo;
}

// Reads the byte at column x of row y, which is the palette index only for 8-bit results.
int Index(const TBitmap& bitmap, int x, int y) { return bitmap.ScanLine(y)[x]; }

TEST(ReduceColors, WebPaletteTwoByTwo) {
    TBitmap source(2, 2, TPixelFormat::pf24bit);
    source.SetPixel(0, 0, RGB(255, 0, 0));
    source.SetPixel(1, 0, RGB(0, 255, 0));
    source.SetPixel(0, 1, RGB(0, 0, 255));
    source.SetPixel(1, 1, RGB(255, 255, 255));
    const auto result = ReduceColors(source, TColorReduction::rmNetscape, TDitherMode::dmNearest, 8, nullptr);
    ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(result->Width(), 2);
    ASSERT_EQ(result->Height(), 2);
    // Each channel picks one of six levels of 51, and the index is r * 36 + g * 6 + b. Pure red
    // gives 5 * 36 = 180, green 5 * 6 = 30, blue 5, and white 215.
    EXPECT_EQ(Index(*result, 0, 0), 180);
    EXPECT_EQ(Index(*result, 1, 0), 30);
    EXPECT_EQ(Index(*result, 0, 1), 5);
    EXPECT_EQ(Index(*result, 1, 1), 215);
    const auto table = result->PaletteEntries();
    ASSERT_EQ(table.size(), 256u);
    // Entry i decodes back to its levels, e.g. i = 30 gives (0, 30 / 6 % 6 * 51, 0) = (0, 255, 0).
    for (int i = 0; i < 216; ++i)
        EXPECT_EQ(table[i], (TPaletteEntry{uint8_t(i / 36 * 51), uint8_t(i / 6 % 6 * 51), uint8_t(i % 6 * 51), 0})) << i;
    // The 40 unused slots of the 256-entry table stay default entries.
    for (int i = 216; i < 256; ++i) EXPECT_EQ(table[i], TPaletteEntry{}) << i;
}

TEST(ReduceColors, MonochromeIsStillEightBits) {
    const auto sourceOwner = Photo(20, 10);
    TBitmap& source = *sourceOwner;
    // Floyd-Steinberg on a noisy gradient makes both black and white appear, so the set check
    // below needs both indices.
    const auto result = ReduceColors(source, TColorReduction::rmMonochrome, TDitherMode::dmFloydSteinberg, 8, nullptr);
    ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
    std::set<int> used;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) used.insert(Index(*result, x, y));
    EXPECT_EQ(used, (std::set<int>{0, 1}));
    const auto table = result->PaletteEntries();
    EXPECT_EQ(table[0], TPaletteEntry{});
    EXPECT_EQ(table[1], (TPaletteEntry{255, 255, 255, 0}));
    EXPECT_TRUE(std::all_of(table.begin() + 2, table.end(), [](const TPaletteEntry& e) { return e == TPaletteEntry{}; }));
}

TEST(ReduceColors, QuantizedPaletteHasTwoToTheBitsEntries) {
    // maxIndex is 2^bits - 1: 7 for 3 bits, 255 for 8.
    for (const auto& [bits, maxIndex] : {std::pair{3, 7}, std::pair{8, 255}}) {
        const auto sourceOwner = Photo(64, 64);
        TBitmap& source = *sourceOwner;
        const auto result = ReduceColors(source, TColorReduction::rmQuantize, TDitherMode::dmNearest, bits, nullptr);
        int highest = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) highest = std::max(highest, Index(*result, x, y));
        EXPECT_LE(highest, maxIndex) << bits;
        // This requires most of the palette to be in use: for 3 bits, 7 * 3 / 4 = 5, so some pixel
        // must reach index 6 or 7; for 8 bits it must pass 191.
        EXPECT_GT(highest, maxIndex * 3 / 4) << bits;
        const auto table = result->PaletteEntries();
        for (int i = maxIndex + 1; i < 256; ++i) EXPECT_EQ(table[i], TPaletteEntry{}) << bits << " " << i;
        // The palette follows the image: on average a pixel is near its colour.
        int64_t total = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const TPaletteEntry& e = table[Index(*result, x, y)];
                const TColor c = source.GetPixel(x, y);
                total += std::abs(e.peRed - GetRValue(c)) + std::abs(e.peGreen - GetGValue(c)) +
                         std::abs(e.peBlue - GetBValue(c));
            }
        // The mean over 4096 pixels of the summed absolute channel differences is integer-divided.
        // The bound is looser for 8 colours than for 256.
        EXPECT_LT(total / (64 * 64), bits == 8 ? 24 : 130) << bits;
    }
}

// The best quantizer: a palette of 2^bits entries nearer the image than the octree's (smaller
// squared error), every pixel on the exact nearest entry without dithering, and the same result
// from the same pixels.
TEST(ReduceColors, BestRefinesTheOctreePaletteAndMapsExactly) {
    // This sums, per pixel, the squared RGB distance between the source colour and the entry the
    // result chose; one pixel adds at most 3 * 255^2, which fits an int.
    const auto squaredError = [](const TBitmap& source, const TBitmap& result) {
        int64_t total = 0;
        for (int y = 0; y < source.Height(); ++y)
            for (int x = 0; x < source.Width(); ++x) {
                const TPaletteEntry& e = result.PaletteEntries()[Index(result, x, y)];
                const TColor c = source.GetPixel(x, y);
                const int dr = e.peRed - GetRValue(c), dg = e.peGreen - GetGValue(c), db = e.peBlue - GetBValue(c);
                total += dr * dr + dg * dg + db * db;
            }
        return total;
    };
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const auto source = Photo(96, 64);
        // The octree quantizer is the baseline, and the best quantizer runs twice on the same
        // pixels to check that its output is repeatable.
        const auto octree = ReduceColors(*source, TColorReduction::rmQuantize, TDitherMode::dmNearest, bits, nullptr);
        const auto best = ReduceColors(*source, TColorReduction::rmQuantizeBest, TDitherMode::dmNearest, bits, nullptr);
        const auto again = ReduceColors(*source, TColorReduction::rmQuantizeBest, TDitherMode::dmNearest, bits, nullptr);
        EXPECT_LT(squaredError(*source, *best), squaredError(*source, *octree));
        // Only the first 2^bits entries count (for 4 bits, 16), so the search cannot pick one of
        // the default padding entries.
        const auto palette = best->PaletteEntries().first(size_t(1) << bits);
        for (int y = 0; y < 64; ++y) {
            // Compares the 96 index bytes of each row between the two runs.
            ASSERT_TRUE(std::equal(best->ScanLine(y), best->ScanLine(y) + 96, again->ScanLine(y))) << y;
            for (int x = 0; x < 96; ++x) {
                const TColor c = source->GetPixel(x, y);
                // Without dithering, each index must equal a full nearest search by squared
                // distance, with ties to the lower index.
                ASSERT_EQ(Index(*best, x, y), int(GetNearestPaletteIndex(palette, GetRValue(c), GetGValue(c), GetBValue(c))))
                    << x << "," << y;
            }
        }
        EXPECT_TRUE(std::ranges::equal(best->PaletteEntries(), again->PaletteEntries()));
    }
}

TEST(ReduceColors, QuantizeWindowsKeepsTheStaticColoursAtBothEnds) {
    const auto sourceOwner = Photo(32, 32);
    TBitmap& source = *sourceOwner;
    // The Burkes mode is used so that spread error does not pull the fixed ends away from the
    // static colours.
    const auto result = ReduceColors(source, TColorReduction::rmQuantizeWindows, TDitherMode::dmBurkes, 8, nullptr);
    const auto table = result->PaletteEntries();
    ASSERT_EQ(table.size(), 256u);
    const auto stock = StaticColors();
    // The 20 static colours are split: the first ten sit at 0 ... 9 and the last ten at 246 ...
    // 255.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(table[i], stock[i]);
        EXPECT_EQ(table[246 + i], stock[10 + i]);
    }
}

TEST(ReduceColors, FixedPalettesMapTheirOwnColoursExactly) {
    TBitmap source(20, 1, TPixelFormat::pf24bit);
    const auto stock = StaticColors();
    // Each pixel is exactly static colour x, so its index must be x even with dithering; any error
    // spread from an exact match would move a neighbour.
    for (int x = 0; x < 20; ++x) source.SetPixel(x, 0, RGB(stock[x].peRed, stock[x].peGreen, stock[x].peBlue));
    const auto windows = ReduceColors(source, TColorReduction::rmWindows20, TDitherMode::dmFloydSteinberg, 8, nullptr);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(Index(*windows, x, 0), x);

    TBitmap greys(4, 1, TPixelFormat::pf24bit);
    // The four greys of the four-grey palette, in palette order, so pixel x expects index x.
    const uint8_t levels[] = {0, 128, 192, 255};
    for (int x = 0; x < 4; ++x) greys.SetPixel(x, 0, RGB(levels[x], levels[x], levels[x]));
    const auto four = ReduceColors(greys, TColorReduction::rmWindowsGray, TDitherMode::dmStucki, 8, nullptr);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Index(*four, x, 0), x);
}

TEST(ReduceColors, CustomPaletteIsCopied) {
    const HPALETTE custom = CreatePalette(std::vector<TPaletteEntry>{{10, 20, 30, 0}, {200, 100, 50, 0}});
    TBitmap source(2, 1, TPixelFormat::pf24bit);
    // (190, 110, 40) lies nearer to entry 1, (200, 100, 50), than to entry 0; black lies nearer to
    // entry 0.
    source.SetPixel(0, 0, RGB(190, 110, 40));
    source.SetPixel(1, 0, RGB(0, 0, 0));
    const auto result = ReduceColors(source, TColorReduction::rmPalette, TDitherMode::dmNearest, 8, custom);
    EXPECT_EQ(Index(*result, 0, 0), 1);
    EXPECT_EQ(Index(*result, 1, 0), 0);
    EXPECT_EQ(result->PaletteEntries()[1], (TPaletteEntry{200, 100, 50, 0}));
    // The handle's count is back to 1, so the result holds its own copy of the entries and no
    // reference to the palette.
    EXPECT_EQ(custom.use_count(), 1);
}

TEST(ReduceColors, SourceIsLeftIn24Bits) {
    TBitmap source(8, 4, TPixelFormat::pf8bit);
    source.SetPixel(3, 2, RGB(255, 0, 0));
    const auto result = ReduceColors(source, TColorReduction::rmGrayScale, TDitherMode::dmNearest, 8, nullptr);
    // ReduceColors converts the source itself to 24 bits, unlike rmNone below.
    EXPECT_EQ(source.PixelFormat(), TPixelFormat::pf24bit);
    // Red maps to gray 76, as in the luminance lookup. The untouched pixels map to 255, white on
    // the gray ramp.
    EXPECT_EQ(Index(*result, 3, 2), 76);
    EXPECT_EQ(Index(*result, 0, 0), 255);
}

TEST(ReduceColors, NoneGivesA24BitCopy) {
    TBitmap source(3, 3, TPixelFormat::pf4bit);
    source.SetPixel(1, 1, RGB(0, 0, 255));
    const auto result = ReduceColors(source, TColorReduction::rmNone, TDitherMode::dmBurkes, 8, nullptr);
    EXPECT_EQ(result->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(result->GetPixel(1, 1), RGB(0, 0, 255));
    // With rmNone, the result is a 24-bit copy and the 4-bit source keeps its format.
    EXPECT_EQ(source.PixelFormat(), TPixelFormat::pf4bit);
}

TEST(ReduceColors, InvalidValuesGiveAnEmptyBitmap) {
    struct Case {
        const char* name;
        TColorReduction reduction;
        TDitherMode mode;
        int32_t bits;
    };
    // Bits outside the range fail for both quantizers: 9 and -1.
    const Case cases[] = {
        {"dither mode 7", TColorReduction::rmNetscape, TDitherMode(7), 8},
        {"dither mode 255", TColorReduction::rmQuantize, TDitherMode(255), 8},
        {"reduction 11", TColorReduction(11), TDitherMode::dmNearest, 8},
        {"null custom palette", TColorReduction::rmPalette, TDitherMode::dmNearest, 8},
        {"9 reduction bits", TColorReduction::rmQuantize, TDitherMode::dmNearest, 9},
        {"negative reduction bits", TColorReduction::rmQuantize, TDitherMode::dmNearest, -1},
        {"9 reduction bits, best", TColorReduction::rmQuantizeBest, TDitherMode::dmNearest, 9},
        {"negative reduction bits, best", TColorReduction::rmQuantizeBest, TDitherMode::dmNearest, -1},
    };
    for (const Case& c : cases) {
        TBitmap source(5, 5, TPixelFormat::pf8bit);
        const auto result = ReduceColors(source, c.reduction, c.mode, c.bits, nullptr);
        // Each case gets an empty bitmap rather than null, and the source has still been
        // converted, so conversion happens before the arguments are rejected.
        ASSERT_TRUE(result) << c.name;
        EXPECT_TRUE(result->Empty()) << c.name;
        EXPECT_EQ(source.PixelFormat(), TPixelFormat::pf24bit) << c.name;
    }
}

TEST(ReduceColors, ErrorsOfThePartsPropagate) {
    TBitmap empty;
    try {
        // A bitmap with no pixels fails inside a part that throws GIFException. ReduceColors lets
        // that exception through instead of returning an empty result, and FAIL is reached only
        // when nothing is thrown.
        ReduceColors(empty, TColorReduction::rmNetscape, TDitherMode::dmFloydSteinberg, 8, nullptr);
        FAIL();
    } catch (const GIFException& e) {
        EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
}

TEST(ReduceColors, EveryMethodAndModeOnThinImages) {
    const HPALETTE custom = CreatePalette(std::vector<TPaletteEntry>{{0, 0, 0, 0}, {255, 128, 0, 0}, {0, 90, 255, 0}});
    // Single-column and single-row images put every pixel on an edge of the error-diffusion
    // kernels; 2 x 2 and 23 x 17 cover small and odd sizes.
    for (const auto& [w, h] : {std::pair{1, 37}, std::pair{37, 1}, std::pair{2, 2}, std::pair{23, 17}}) {
        for (TColorReduction reduction : kReductions)
            for (TDitherMode mode : kDitherModes) {
                const auto sourceOwner = Photo(w, h);
                TBitmap& source = *sourceOwner;
                // The three-entry custom palette is passed to every reduction, with 4 bits for the
                // quantizers.
                const auto result = ReduceColors(source, reduction, mode, 4, custom);
                ASSERT_EQ(result->PixelFormat(), TPixelFormat::pf8bit);
                ASSERT_EQ(result->Width(), w);
                ASSERT_EQ(result->Height(), h);
                // Only rmPalette is bound to the three custom entries; for the others, any byte
                // value is a valid index.
                const int used = reduction == TColorReduction::rmPalette ? 3 : 256;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_LT(Index(*result, x, y), used) << int(reduction) << "/" << int(mode);
            }
    }
}

} // namespace
} // namespace vermaline
