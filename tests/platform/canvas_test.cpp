/*
 * Tests the bitmap canvas against pixel results worked out by hand, by an independent
 * double-precision bilinear model, and by ImageMagick. The DrawBitmap tests cover 1:1 copies in
 * every pixel format, area-averaged shrinking, bilinear enlarging, straight-alpha compositing onto
 * plain and alpha targets, key-colour transparency, clipping, drawing a bitmap onto itself, and
 * indexed or packed targets. Further tests cover CopyRect raster modes, GDI-style shape edges and
 * even-odd filling, line clipping with huge coordinates and pen widths, and the resample axis
 * weights. Small helpers build 24-bit bitmaps from a colour function and measure differences,
 * extents and counts. A newly made bitmap is white, so clWhite marks pixels that nothing drew.
 */
#include "platform/image/canvas.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/stretch.h"
#include "tests/support/oracle.h"

namespace vermaline {
namespace {

// A deterministic colour per pixel that exercises every bit of every channel.
TColor Pattern(int x, int y) {
    // Multiplies each coordinate by its own constant and mixes the products with exclusive-or, so
    // neighbouring pixels differ in many bits.
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ 0x5bd1e995u;
    // Only the low three bytes of the hash are used, one per channel; the uint8_t casts drop the
    // higher bits.
    return RGB(uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16));
}

// A 24-bit bitmap whose pixel (x, y) is colour(x, y).
template <typename F>
std::unique_ptr<TBitmap> Make24(int w, int h, F colour) {
    // A 24-bit format stores each colour byte as given, so a pixel's colour is exactly colour(x,
    // y) with no palette or packing loss.
    auto b = std::make_unique<TBitmap>(w, h, TPixelFormat::pf24bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->SetPixel(x, y, colour(x, y));
    return b;
}

// rows is indexed [y][x]; the width comes from the first row, so every row must be as long as it
// and rows must not be empty.
std::unique_ptr<TBitmap> Grey24(const std::vector<std::vector<int>>& rows) {
    return Make24(int(rows[0].size()), int(rows.size()), [&](int x, int y) {
        // Values are cast to a byte, so inputs should lie in 0..255.
        const auto v = uint8_t(rows[size_t(y)][size_t(x)]);
        return RGB(v, v, v);
    });
}

// For the grey images made by Grey24 the red channel equals the grey level.
int Red(const TBitmap& b, int x, int y) { return GetRValue(b.GetPixel(x, y)); }

// The largest colour difference between a and the part of b at offset (dx, dy).
int Difference(const TBitmap& a, const TBitmap& b, int dx = 0, int dy = 0) {
    // b must cover a's size shifted by (dx, dy). The result is the largest single-channel
    // difference, so 0 means identical colours.
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const TColor p = a.GetPixel(x, y), q = b.GetPixel(x + dx, y + dy);
            worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(q)), std::abs(GetGValue(p) - GetGValue(q)),
                              std::abs(GetBValue(p) - GetBValue(q))});
        }
    return worst;
}

// Draws a 13x7 source at (3, 2) in a 20x10 target, covering x 3..15 and y 2..8; every other pixel
// must remain white.
TEST(CanvasDrawBitmap, OneToOneIsExactForEveryPixelFormat) {
    for (TPixelFormat format : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
                                TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit, TPixelFormat::pfDevice}) {
        // Tags any failure with the numeric format.
        SCOPED_TRACE(int(format));
        TBitmap source(13, 7, format);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) source.SetPixel(x, y, Pattern(x, y));
        TBitmap target(20, 10, TPixelFormat::pf24bit);
        target.Canvas().DrawBitmap(Bounds(3, 2, 13, 7), source);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 3 && x < 16 && y >= 2 && y < 9;
                // Compares with what the source stores rather than with Pattern, so lossy formats
                // such as 1-bit or 15-bit pass as long as drawing adds no further loss.
                ASSERT_EQ(target.GetPixel(x, y), inside ? source.GetPixel(x - 3, y - 2) : clWhite) << x << "," << y;
            }
    }
}

// When source and target share a format and size, a 1:1 draw must leave identical bytes.
TEST(CanvasDrawBitmap, OneToOneCopiesTheBytesOfTheSameFormat) {
    for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
        TBitmap source(9, 4, format);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x) source.SetPixel(x, y, Pattern(x, y));
        TBitmap target(9, 4, format);
        target.Canvas().DrawBitmap(Bounds(0, 0, 9, 4), source);
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(std::memcmp(source.ScanLine(y), target.ScanLine(y), source.RowStride()), 0) << int(format) << " row " << y;
    }
}

TEST(CanvasDrawBitmap, ShrinkingAveragesAreas) {
    // A 2x2 checker becomes one grey pixel: the mean of 0 and 255.
    const auto checker = Grey24({{0, 255}, {255, 0}});
    TBitmap one(1, 1, TPixelFormat::pf24bit);
    one.Canvas().DrawBitmap(Bounds(0, 0, 1, 1), *checker);
    // The exact mean is 127.5, so rounding either way is accepted.
    EXPECT_TRUE(Red(one, 0, 0) == 127 || Red(one, 0, 0) == 128) << Red(one, 0, 0);

    // 4x4 to 2x2: each result is the rounded mean of its 2x2 block, per channel.
    const auto source = Make24(4, 4, Pattern);
    TBitmap half(2, 2, TPixelFormat::pf24bit);
    half.Canvas().DrawBitmap(Bounds(0, 0, 2, 2), *source);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int shift : {0, 8, 16}) {
                int sum = 0;
                // k runs through the 2x2 block: k % 2 gives columns 0, 1, 0, 1 and k / 2 gives
                // rows 0, 0, 1, 1. The shift by 0, 8 or 16 selects one colour byte of TColor.
                for (int k = 0; k < 4; ++k) sum += int(source->GetPixel(2 * x + k % 2, 2 * y + k / 2) >> shift) & 255;
                const int got = int(half.GetPixel(x, y) >> shift) & 255;
                // A tolerance of 0.5 accepts either rounding of a mean that ends in .5.
                EXPECT_LE(std::abs(got - sum / 4.0), 0.5) << x << "," << y << " shift " << shift;
            }

    // 3 pixels to 2: the middle one is shared half and half (weights 2/3, 1/3).
    const auto row = Grey24({{30, 90, 240}});
    TBitmap two(2, 1, TPixelFormat::pf24bit);
    two.Canvas().DrawBitmap(Bounds(0, 0, 2, 1), *row);
    EXPECT_EQ(Red(two, 0, 0), 50);   // (30 * 2 + 90) / 3
    EXPECT_EQ(Red(two, 1, 0), 190);  // (90 + 240 * 2) / 3
}

// Bilinear interpolation with aligned pixel centres, computed independently in doubles.
double Bilinear(const std::vector<std::vector<int>>& img, int dw, int dh, int x, int y) {
    // Works in source space: a destination centre d + 0.5 is scaled by s / dsize and shifted back
    // by half a pixel.
    const int sh = int(img.size()), sw = int(img[0].size());
    const auto coord = [](int d, int s, int dsize, double& frac) {
        // Example with s = 2 and dsize = 4: d = 0 gives -0.25, d = 1 gives 0.25, and d = 3 gives
        // 1.25.
        double p = (d + 0.5) * s / dsize - 0.5;
        // Clamping holds edge pixels at the edge colour. In the example -0.25 becomes 0 and 1.25
        // becomes 1.
        p = std::clamp(p, 0.0, double(s - 1));
        // Limits i to s - 2 so that i + 1 is still a pixel. In the example p = 1 gives i = 0 and
        // frac = 1, which is the second pixel whole. For s = 1, i is 0 and frac is 0.
        const int i = std::min(int(std::floor(p)), std::max(s - 2, 0));
        frac = p - i;
        return i;
    };
    double fx, fy;
    const int ix = coord(x, sw, dw, fx), iy = coord(y, sh, dh, fy);
    // Clamps indices because ix + 1 or iy + 1 reach s when the image is one pixel wide or high.
    const auto at = [&](int yy, int xx) { return double(img[size_t(std::min(yy, sh - 1))][size_t(std::min(xx, sw - 1))]); };
    const double top = at(iy, ix) * (1 - fx) + at(iy, ix + 1) * fx;
    const double bottom = at(iy + 1, ix) * (1 - fx) + at(iy + 1, ix + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST(CanvasDrawBitmap, EnlargingIsBilinear) {
    struct Case {
        std::vector<std::vector<int>> image;
        int dw, dh;
    };
    // Covers a square 2x2 image, a single row widened, and a single row enlarged in both
    // directions (5x1 to 13x3), which exercises the one-pixel clamps of the model.
    const Case cases[] = {
        {{{10, 200}, {90, 40}}, 4, 4},
        {{{0, 100, 255}}, 7, 1},
        {{{5, 250, 17, 128, 66}}, 13, 3},
    };
    for (const Case& c : cases) {
        const auto source = Grey24(c.image);
        TBitmap target(c.dw, c.dh, TPixelFormat::pf24bit);
        target.Canvas().DrawBitmap(Bounds(0, 0, c.dw, c.dh), *source);
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                EXPECT_LE(std::abs(Red(target, x, y) - Bilinear(c.image, c.dw, c.dh, x, y)), 0.52) << x << "," << y;
    }
}

// A 32-bit source whose fourth byte is alpha is composited over the white target: alpha 0 leaves
// white, 255 replaces it, and 128 mixes the two.
TEST(CanvasDrawBitmap, AlphaBitmapsCompositeOverTheDestination) {
    TBitmap source(3, 1, TPixelFormat::pf32bit);
    source.SetAlphaChannel(true);
    const uint8_t alphas[3] = {0, 255, 128};
    for (int x = 0; x < 3; ++x) {
        // The bytes of a 32-bit pixel are blue, green, red and alpha in that order.
        uint8_t* p = source.ScanLine(0) + 4 * x;
        p[0] = 200, p[1] = 100, p[2] = 0, p[3] = alphas[x];  // blue 200, green 100, red 0
    }
    TBitmap target(3, 1, TPixelFormat::pf24bit);
    target.Canvas().DrawBitmap(Bounds(0, 0, 3, 1), source);
    EXPECT_EQ(target.GetPixel(0, 0), clWhite);
    EXPECT_EQ(target.GetPixel(1, 0), RGB(0, 100, 200));
    // Each channel is (source * 128 + 255 * 127 + 127) / 255. The + 127 rounds to nearest, so red
    // is (0 + 32385 + 127) / 255 = 127.
    EXPECT_EQ(target.GetPixel(2, 0), RGB((255 * 127 + 127) / 255, (100 * 128 + 255 * 127 + 127) / 255, (200 * 128 + 255 * 127 + 127) / 255));

    // Scaled: the transparent pixel's colour (pure green) must not bleed into the opaque red.
    TBitmap pair(2, 1, TPixelFormat::pf32bit);
    pair.SetAlphaChannel(true);
    // An opaque red pixel beside a fully transparent green one.
    const uint8_t red[4] = {0, 0, 255, 255}, green[4] = {0, 255, 0, 0};
    std::memcpy(pair.ScanLine(0), red, 4);
    std::memcpy(pair.ScanLine(0) + 4, green, 4);
    // Width 8 enlarges the pair. Width 1 merges both pixels into one.
    for (int width : {8, 1}) {
        TBitmap wide(width, 2, TPixelFormat::pf24bit);
        wide.Canvas().DrawBitmap(Bounds(0, 0, width, 2), pair);
        for (int x = 0; x < width; ++x) {
            // Row 1 is checked because the single source row is also stretched to two rows.
            const TColor c = wide.GetPixel(x, 1);
            // Red 255 with equal green and blue means the result is red mixed with white only; the
            // hidden green must carry no weight.
            EXPECT_EQ(GetRValue(c), 255) << width << ": " << x;
            EXPECT_EQ(GetGValue(c), GetBValue(c)) << width << ": " << x;  // red over white only
        }
        // At width 8 the ends stay pure red and pure white. At width 1 the alpha averages to
        // 127.5, so red over white gives green and blue 255 * 127.5 / 255 = 127.5.
        EXPECT_EQ(wide.GetPixel(0, 0), width == 8 ? RGB(255, 0, 0) : RGB(255, 128, 128));  // 127.5 rounded up
        EXPECT_EQ(wide.GetPixel(width - 1, 0), width == 8 ? clWhite : RGB(255, 128, 128));
    }
}

// Onto a bitmap with alpha of its own, drawing is source-over with straight alpha: a
// transparent destination takes the source's colour as it is, whatever colour it hid.
TEST(CanvasDrawBitmap, AlphaTargetsTakeTheSourceOverTheirOwnAlpha) {
    // Reads the raw bytes and returns them as red, green, blue, alpha.
    const auto pixel = [](const TBitmap& b, int x, int y) {
        const uint8_t* p = b.ScanLine(y) + 4 * x;
        return std::array<int, 4>{p[2], p[1], p[0], p[3]};   // red, green, blue, alpha
    };
    TBitmap halfRed(3, 1, TPixelFormat::pf32bit);
    halfRed.SetAlphaChannel(true);
    for (int x = 0; x < 3; ++x) {
        const uint8_t red[4] = {0, 0, 255, 128};
        std::memcpy(halfRed.ScanLine(0) + 4 * x, red, 4);
    }
    TBitmap target(3, 1, TPixelFormat::pf32bit);
    target.SetAlphaChannel(true);
    // The three destinations are transparent white, opaque blue and half-opaque green.
    const uint8_t below[3][4] = {{255, 255, 255, 0}, {255, 0, 0, 255}, {0, 255, 0, 128}};  // blue, green, red, alpha
    for (int x = 0; x < 3; ++x) std::memcpy(target.ScanLine(0) + 4 * x, below[x], 4);
    target.Canvas().DrawBitmap(Bounds(0, 0, 3, 1), halfRed);
    EXPECT_EQ(pixel(target, 0, 0), (std::array<int, 4>{255, 0, 0, 128})) << "over transparent white";
    // Over an opaque destination the result is opaque. Red is 255 * 128 / 255 = 128 and blue keeps
    // 255 * 127 / 255 = 127.
    EXPECT_EQ(pixel(target, 1, 0), (std::array<int, 4>{128, 0, 127, 255})) << "over opaque blue";
    // Over half green: alpha 128 + 128 * 127 / 255 = 191.75; red 255 * 128 / 191.75, green the rest.
    EXPECT_EQ(pixel(target, 2, 0), (std::array<int, 4>{170, 85, 0, 192})) << "over half green";

    // Stretched, a uniform half red stays that red at that alpha.
    for (const auto& [w, h] : {std::pair{7, 3}, std::pair{2, 1}}) {
        TBitmap clear(w, h, TPixelFormat::pf32bit);
        clear.SetAlphaChannel(true);
        // Clears 4 * w bytes per row, which is all pixels but not necessarily the padding.
        for (int y = 0; y < h; ++y) std::memset(clear.ScanLine(y), 0, 4 * static_cast<size_t>(w));
        clear.Canvas().DrawBitmap(Bounds(0, 0, w, h), halfRed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto p = pixel(clear, x, y);
                EXPECT_EQ(p[0], 255) << w << ": " << x << "," << y;
                EXPECT_EQ(p[1] + p[2], 0) << w << ": " << x << "," << y;
                EXPECT_NEAR(p[3], 128, 1) << w << ": " << x << "," << y;
            }
    }
}

TEST(CanvasDrawBitmap, KeyColourLeavesTheDestination) {
    const TColor key = RGB(255, 0, 255);
    // A checkerboard in which pixels with odd x + y have the key colour.
    const auto source = Make24(4, 4, [&](int x, int y) { return (x + y) % 2 ? key : RGB(10, 20, 30); });
    source->SetTransparent(true);
    source->SetTransparentColor(key);
    for (int scale : {1, 2, 3}) {
        TBitmap target(4 * scale, 4 * scale, TPixelFormat::pf24bit);
        // Fills the target with green first, so keyed pixels show green instead of white.
        target.Canvas().Brush.Color = RGB(0, 128, 0);
        target.Canvas().FillRect(Rect(0, 0, 4 * scale, 4 * scale));
        target.Canvas().DrawBitmap(Bounds(0, 0, 4 * scale, 4 * scale), *source);
        // Nearest-neighbour coverage of the key; the drawn pixels keep the exact non-key colour.
        for (int y = 0; y < 4 * scale; ++y)
            for (int x = 0; x < 4 * scale; ++x) {
                // Nearest-neighbour mapping: destination x maps to source x / scale. At scale 3, x
                // = 4 maps to source column 1.
                const bool keyed = (x / scale + y / scale) % 2 == 1;
                ASSERT_EQ(target.GetPixel(x, y), keyed ? RGB(0, 128, 0) : RGB(10, 20, 30)) << scale << ": " << x << "," << y;
            }
    }
}

TEST(CanvasDrawBitmap, ClipsToTheTargetAndTheClipRectangle) {
    const auto source = Make24(6, 5, Pattern);
    // Every scale: the visible part of a rectangle reaching outside is the same scaled image.
    for (const TRect& size : {Rect(0, 0, 6, 5), Rect(0, 0, 3, 2), Rect(0, 0, 17, 11), Rect(0, 0, 17, 2)}) {
        TBitmap whole(size.Width(), size.Height(), TPixelFormat::pf24bit);
        whole.Canvas().DrawBitmap(size, *source);
        TBitmap part(size.Width(), size.Height(), TPixelFormat::pf24bit);
        // Shifts the same-sized rectangle up and left by half its size, so only its lower-right
        // part lands on the bitmap.
        const int dx = size.Width() / 2, dy = size.Height() / 2;
        part.Canvas().DrawBitmap(Bounds(-dx, -dy, size.Width(), size.Height()), *source);
        for (int y = 0; y < size.Height(); ++y)
            for (int x = 0; x < size.Width(); ++x) {
                // For 17x11, dx = 8 and dy = 5, so part(0, 0) must equal whole(8, 5), and columns
                // from 9 and rows from 6 must stay white.
                const TColor expected = x < size.Width() - dx && y < size.Height() - dy ? whole.GetPixel(x + dx, y + dy) : clWhite;
                ASSERT_EQ(part.GetPixel(x, y), expected) << size.Width() << "x" << size.Height() << " at " << x << "," << y;
            }
    }
    // The clip rectangle limits drawing; nothing outside it changes.
    TBitmap target(10, 10, TPixelFormat::pf24bit);
    target.Canvas().SetClipRect(Rect(2, 3, 5, 7));
    // An 18x18 destination, so the source is stretched and clipped at once.
    target.Canvas().DrawBitmap(Rect(-4, -4, 14, 14), *source);
    TBitmap unclipped(10, 10, TPixelFormat::pf24bit);
    unclipped.Canvas().DrawBitmap(Rect(-4, -4, 14, 14), *source);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 3 && y < 7;
            // Inside the clip the result must match the unclipped draw exactly, so clipping must
            // not change the scaling.
            ASSERT_EQ(target.GetPixel(x, y), inside ? unclipped.GetPixel(x, y) : clWhite) << x << "," << y;
        }
    // Empty and mirrored rectangles draw nothing.
    TBitmap untouched(4, 4, TPixelFormat::pf24bit);
    // A zero-width rectangle, a horizontally mirrored one (right < left), a vertically mirrored
    // one, and one wholly outside the 4x4 bitmap.
    for (const TRect& r : {Rect(0, 0, 0, 4), Rect(3, 0, 1, 4), Rect(0, 3, 4, 1), Rect(10, 10, 20, 20)})
        untouched.Canvas().DrawBitmap(r, *source);
    EXPECT_EQ(Difference(untouched, TBitmap(4, 4, TPixelFormat::pf24bit)), 0);
}

TEST(CanvasDrawBitmap, ABitmapDrawnOntoItselfReadsItsFormerPixels) {
    // Width 7 shifts the image 1:1 over itself. Width 9 also stretches it.
    for (int width : {7, 9}) {  // shifted at 1:1, and stretched
        const auto original = Make24(7, 3, Pattern);
        TBitmap b;
        // b and expected start with the same pixels as original. expected is drawn from the
        // separate original, so it shows what reading b's former pixels must give.
        b.Assign(*original);
        TBitmap expected;
        expected.Assign(*original);
        expected.Canvas().DrawBitmap(Bounds(2, 1, width, 3), *original);
        // Source and target are the same bitmap and their areas overlap.
        b.Canvas().DrawBitmap(Bounds(2, 1, width, 3), b);
        EXPECT_EQ(Difference(b, expected), 0) << width;
    }
}

TEST(CanvasDrawBitmap, DrawsIntoPackedAndIndexedTargets) {
    // Left column red, right column blue.
    const auto source = Make24(2, 2, [](int x, int) { return x ? RGB(0, 0, 255) : RGB(255, 0, 0); });
    // Pure red and blue survive the 4-bit palette exactly, so exact equality can be checked.
    TBitmap indexed(4, 2, TPixelFormat::pf4bit);
    indexed.Canvas().DrawBitmap(Bounds(1, 0, 2, 2), *source);
    EXPECT_EQ(indexed.GetPixel(0, 1), clWhite);
    EXPECT_EQ(indexed.GetPixel(1, 1), RGB(255, 0, 0));  // in the VGA palette
    EXPECT_EQ(indexed.GetPixel(2, 1), RGB(0, 0, 255));
    EXPECT_EQ(indexed.GetPixel(3, 1), clWhite);
    TBitmap packed(3, 1, TPixelFormat::pf15bit);
    // Pure red converts to the 15-bit format and back as the same colour. Column 2 lies outside
    // the 2-wide draw and stays white.
    packed.Canvas().DrawBitmap(Bounds(0, 0, 2, 1), *source);
    EXPECT_EQ(packed.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(packed.GetPixel(2, 0), clWhite);
    // 32-bit targets: the fourth byte is 0 unless the target has an alpha channel.
    for (bool alpha : {false, true}) {
        TBitmap quad(2, 1, TPixelFormat::pf32bit);
        quad.SetAlphaChannel(alpha);
        quad.Canvas().DrawBitmap(Bounds(0, 0, 2, 1), *source);
        // The fourth byte of the first pixel is 255, opaque, with an alpha channel, and 0 without
        // one.
        EXPECT_EQ(quad.ScanLine(0)[3], alpha ? 255 : 0);
        EXPECT_EQ(quad.GetPixel(1, 0), RGB(0, 0, 255));
    }
}

TEST(CanvasCopyRect, CopyModes) {
    const auto source = Make24(6, 6, Pattern);
    // Swapped, offset coordinates make the background differ from the source, so each raster
    // operation gives a distinct result.
    const auto background = Make24(8, 8, [](int x, int y) { return Pattern(y + 40, x); });
    // Rect(1, 1, 4, 4) filled from Rect(2, 1, 5, 4) is 3x3 at 1:1, so target (2, 1) reads source
    // (3, 1). s and d are the two inputs of that pixel.
    const TColor s = source->GetPixel(3, 1), d = background->GetPixel(2, 1);
    struct Case {
        TCopyMode mode;
        TColor expected;
    };
    const Case cases[] = {
        {TCopyMode::cmSrcCopy, s},           {TCopyMode::cmSrcInvert, s ^ d},        {TCopyMode::cmSrcAnd, s & d},
        {TCopyMode::cmSrcPaint, s | d},      {TCopyMode::cmNotSrcCopy, ~s & 0xFFFFFF}, {TCopyMode::cmBlackness, clBlack},
        {TCopyMode::cmWhiteness, clWhite},
    };
    for (const Case& c : cases) {
        TBitmap target;
        target.Assign(*background);
        target.Canvas().CopyMode = c.mode;
        target.Canvas().CopyRect(Rect(1, 1, 4, 4), *source, Rect(2, 1, 5, 4));
        EXPECT_EQ(target.GetPixel(2, 1), c.expected) << int(c.mode);
        // (4, 4) lies on the excluded right and bottom edge, and (0, 0) lies before the rectangle;
        // both must keep the background.
        EXPECT_EQ(target.GetPixel(4, 4), background->GetPixel(4, 4)) << int(c.mode);
        EXPECT_EQ(target.GetPixel(0, 0), background->GetPixel(0, 0)) << int(c.mode);
    }
    // Exclusive-or twice restores the destination, also on 15-bit targets.
    for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf15bit, TPixelFormat::pf32bit}) {
        TBitmap target;
        target.Assign(*background);
        target.SetPixelFormat(format);
        TBitmap original;
        original.Assign(target);
        target.Canvas().CopyMode = TCopyMode::cmSrcInvert;
        // The destination extends past the left and bottom edges, so the restore also tests
        // clipping. The source is 6x6 at 1:1.
        target.Canvas().CopyRect(Rect(-2, 3, 4, 9), *source, Rect(0, 0, 6, 6));
        // Confirms the first exclusive-or changed something, so the restore check below is not
        // trivially true.
        EXPECT_GT(Difference(target, original), 0);
        target.Canvas().CopyRect(Rect(-2, 3, 4, 9), *source, Rect(0, 0, 6, 6));
        // Compares whole rows, padding included, in each format.
        for (int y = 0; y < 8; ++y) EXPECT_EQ(std::memcmp(target.ScanLine(y), original.ScanLine(y), target.RowStride()), 0);
    }
    // Source copy stretches, and ignores the source's transparency.
    const auto keyed = Make24(2, 2, [](int, int) { return RGB(1, 2, 3); });
    // The bitmap is flagged transparent while every pixel has one colour. CopyRect still draws the
    // pixels and stretches 2x2 to 4x4, so the far corner (3, 3) is covered.
    keyed->SetTransparent(true);
    TBitmap target(4, 4, TPixelFormat::pf24bit);
    target.Canvas().CopyRect(Rect(0, 0, 4, 4), *keyed, Rect(0, 0, 2, 2));
    EXPECT_EQ(target.GetPixel(3, 3), RGB(1, 2, 3));
}

// The bounding box of the pixels that are not white.
TRect Extent(const TBitmap& b) {
    // Starts inverted, left at the width and right at 0, so an all-white bitmap returns that
    // rectangle unchanged. Right and bottom are exclusive.
    TRect r{b.Width(), b.Height(), 0, 0};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.GetPixel(x, y) != clWhite) r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
    return r;
}

// Counts pixels equal to c exactly.
int Count(const TBitmap& b, TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.GetPixel(x, y) == c;
    return n;
}

TEST(CanvasShapes, GdiEdgeConventions) {
    const TColor blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
    TBitmap b(12, 10, TPixelFormat::pf24bit);
    TBitmapCanvas& canvas = b.Canvas();
    canvas.Brush.Color = blue;
    canvas.Pen.Color = red;

    // FillRect excludes the right and bottom edges: a 5x5 block, 25 pixels.
    canvas.FillRect(Rect(2, 3, 7, 8));
    EXPECT_EQ(Extent(b), Rect(2, 3, 7, 8));
    EXPECT_EQ(Count(b, blue), 25);

    b.Canvas().Brush.Color = clWhite;
    // Oversized, so clearing also checks that FillRect clips to the bitmap.
    canvas.FillRect(Rect(-5, -5, 50, 50));
    canvas.Brush.Color = blue;
    // The box is 5x6 with right and bottom excluded. Its one-pixel outline is the 18 border pixels
    // around a 3x4 interior.
    canvas.Rectangle(Rect(1, 2, 6, 8));
    EXPECT_EQ(Extent(b), Rect(1, 2, 6, 8));
    EXPECT_EQ(Count(b, blue), 3 * 4);     // interior
    EXPECT_EQ(Count(b, red), 5 * 6 - 12);  // outline, one pixel wide

    canvas.Brush.Color = clWhite;
    canvas.FillRect(Rect(0, 0, 12, 10));
    canvas.Brush.Color = blue;
    canvas.Ellipse(Rect(1, 1, 11, 8));
    EXPECT_EQ(Extent(b), Rect(1, 1, 11, 8));
    EXPECT_NE(b.GetPixel(1, 4), clWhite);    // touches the left edge in the middle row
    EXPECT_EQ(b.GetPixel(1, 1), clWhite);    // not the corners
    EXPECT_EQ(b.GetPixel(10, 7), clWhite);
    EXPECT_EQ(b.GetPixel(6, 4), blue);       // filled
    // The ellipse spans x 1..10, so x mirrors to 11 - x.
    for (int y = 1; y < 8; ++y)              // symmetric
        for (int x = 1; x < 11; ++x) ASSERT_EQ(b.GetPixel(x, y), b.GetPixel(11 - x, y)) << x << "," << y;

    // A polygon without pen fills pixels whose centres lie inside: right and bottom excluded.
    canvas.Brush.Color = clWhite;
    canvas.FillRect(Rect(0, 0, 12, 10));
    canvas.Brush.Color = blue;
    canvas.Pen.Style = TPenStyle::psClear;
    // Vertices span x 2..7 and y 2..6. Pixel centres inside give columns 2..6 and rows 2..5, 5 * 4
    // = 20 pixels.
    const TPoint square[] = {{2, 2}, {7, 2}, {7, 6}, {2, 6}};
    canvas.Polygon(square);
    EXPECT_EQ(Extent(b), Rect(2, 2, 7, 6));
    EXPECT_EQ(Count(b, blue), 20);
    // With the pen, the outline passes through every vertex.
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Polygon(square);
    // The outline draws the vertex (7, 6) itself, so the extent grows by one in each direction
    // compared with the fill alone.
    EXPECT_EQ(Extent(b), Rect(2, 2, 8, 7));
    EXPECT_EQ(b.GetPixel(7, 6), red);
}

TEST(CanvasShapes, PolygonFillsByTheEvenOddRule) {
    TBitmap b(21, 21, TPixelFormat::pf24bit);
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().Pen.Style = TPenStyle::psClear;
    // A five-pointed star drawn in one stroke: its centre is crossed twice, so it stays empty.
    const TPoint star[] = {{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}};
    b.Canvas().Polygon(star);
    // (10, 11) lies in the inner pentagon, which even-odd counting leaves empty.
    EXPECT_EQ(b.GetPixel(10, 11), clWhite);
    EXPECT_EQ(b.GetPixel(10, 3), clBlack);   // a point
    EXPECT_EQ(b.GetPixel(2, 7), clBlack);    // another point
}

TEST(CanvasShapes, LinesAndClipping) {
    TBitmap b(10, 10, TPixelFormat::pf24bit);
    TBitmapCanvas& canvas = b.Canvas();
    const TPoint line[] = {{1, 1}, {8, 1}, {8, 6}};
    canvas.Polyline(line);
    EXPECT_EQ(Extent(b), Rect(1, 1, 9, 6));  // the last point is not drawn
    // The first segment draws x 1..7 on row 1. The second draws (8, 1) to (8, 5) without its end
    // point (8, 6). 7 + 5 = 12 pixels.
    EXPECT_EQ(Count(b, clBlack), 7 + 5);

    // A line far outside the bitmap is clipped without walking all of it; wide pens draw squares.
    canvas.Brush.Color = clWhite;
    canvas.FillRect(Rect(0, 0, 10, 10));
    canvas.Pen.Width = 3;
    // Endpoints near the int range limits. The test finishes only if the segment is clipped before
    // it is stepped.
    const TPoint far[] = {{-2000000000, 5}, {2000000000, 5}};
    canvas.Polyline(far);
    // A 3-pixel pen centred on row 5 covers rows 4..6 across the whole width.
    EXPECT_EQ(Extent(b), Rect(0, 4, 10, 7));
    canvas.Brush.Color = clWhite;
    canvas.FillRect(Rect(0, 0, 10, 10));
    canvas.Pen.Width = 1;
    const TPoint diagonal[] = {{-2000000000, -2000000000}, {2000000000, 2000000000}};
    canvas.Polyline(diagonal);
    // The diagonal crosses the bitmap at (i, i) exactly once per row.
    EXPECT_EQ(Count(b, clBlack), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(b.GetPixel(i, i), clBlack);
    // A thick segment has square ends: the square of the pen around both end points.
    canvas.Brush.Color = clWhite;
    canvas.FillRect(Rect(0, 0, 10, 10));
    canvas.Pen.Width = 3;
    const TPoint slanted[] = {{2, 2}, {6, 4}};
    canvas.Polyline(slanted);
    // Width-3 squares around (2, 2) and (6, 4) give x 1..7 and y 1..5. (7, 1) lies outside both
    // squares and the band between them.
    EXPECT_EQ(Extent(b), Rect(1, 1, 8, 6));
    EXPECT_EQ(b.GetPixel(1, 1), clBlack);
    EXPECT_EQ(b.GetPixel(7, 5), clBlack);
    EXPECT_EQ(b.GetPixel(7, 1), clWhite);
    // Pen widths and coordinates from untrusted metafiles cost only the pixels they reach.
    canvas.Pen.Width = INT32_MAX;
    canvas.Polyline(diagonal);
    EXPECT_EQ(Count(b, clBlack), 100);
    canvas.Brush.Color = clWhite;
    canvas.Rectangle(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    canvas.Ellipse(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    // The pen is still INT32_MAX wide, and after both shapes with extreme bounds the bitmap is
    // still entirely black.
    EXPECT_EQ(Count(b, clBlack), 100);
    // Clears with the white brush; the pen is then reset to width 1.
    canvas.FillRect(Rect(0, 0, 10, 10));
    canvas.Pen.Width = 1;

    // Shapes respect the clip rectangle and never reach outside the bitmap.
    canvas.Brush.Color = clWhite;
    canvas.FillRect(Rect(0, 0, 10, 10));
    // A 3x3 clip; the oversized ellipse, rectangle and polygon may blacken only those 9 pixels.
    canvas.SetClipRect(Rect(3, 3, 6, 6));
    canvas.Brush.Color = clBlack;
    canvas.Ellipse(Rect(-100, -100, 100, 100));
    canvas.Rectangle(Rect(-5, -5, 20, 20));
    const TPoint big[] = {{-50, -50}, {60, -50}, {60, 60}};
    canvas.Polygon(big);
    EXPECT_EQ(Extent(b), Rect(3, 3, 6, 6));
    // cmWhiteness ignores the source pixels, so drawing from b itself with a 1x1 source only
    // whitens.
    canvas.CopyMode = TCopyMode::cmWhiteness;
    canvas.CopyRect(Rect(-2000000000, 4, 2000000000, 5), b, Rect(0, 0, 1, 1));
    // The whitened row 4 crosses the clip, so 3 of the 9 black pixels turn white, leaving 6.
    EXPECT_EQ(Count(b, clBlack), 6);
    canvas.ResetClip();
    canvas.FillRect(Rect(-5, 8, 20, 20));
    // Without the clip, the black fill covers rows 8 and 9 of the 10-wide bitmap: 20 more pixels.
    EXPECT_EQ(Count(b, clBlack), 6 + 20);
}

// ImageMagick as the reference: a box filter at an integer ratio is the block average, and a
// triangle filter when enlarging is bilinear with the same centre alignment.
TEST(CanvasDrawBitmap, AgreesWithImageMagick) {
    // Fails rather than skips when the convert tool is absent.
    ASSERT_TRUE(test::HaveTool("convert"));
    const std::string dir = test::TempDir();
    // Red and green are smooth gradients (x * 6 up to 234, y * 10 up to 230) and blue varies per
    // pixel within 100..163, so every value stays in byte range.
    const auto source = Make24(40, 24, [](int x, int y) {
        return RGB(uint8_t(x * 6), uint8_t(y * 10), uint8_t((Pattern(x, y) & 0x3F) + 100));
    });
    source->SaveToFile(dir + "/in.bmp");
    struct Case {
        const char* filter;
        int width, height;
    };
    // Box cases shrink by 4, by 2, and by 4 across but 2 down. Triangle cases enlarge by 2.5 and
    // by a ratio that is not a whole number.
    for (const Case& c : {Case{"box", 10, 6}, Case{"box", 20, 12}, Case{"box", 10, 12}, Case{"triangle", 100, 60},
                          Case{"triangle", 83, 41}}) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string out = dir + "/out.png";
        // The trailing ! in the geometry makes ImageMagick resize to exactly this size, ignoring
        // aspect ratio.
        ASSERT_EQ(test::Run("convert '" + dir + "/in.bmp' -filter " + c.filter + " -resize " + std::to_string(c.width) + "x" +
                            std::to_string(c.height) + "! '" + out + "'"),
                  0);
        const auto expected = test::PillowDecode(out);
        ASSERT_TRUE(expected.has_value());
        TBitmap ours(c.width, c.height, TPixelFormat::pf24bit);
        ours.Canvas().DrawBitmap(Bounds(0, 0, c.width, c.height), *source);
        // Both images are compared as RGBA, and no channel may differ by more than 1.
        EXPECT_LE(test::MaxDifference(test::ToRgba(ours), *expected), 1);
    }
}

TEST(StretchAxis, WeightsSumToOneAndCoverTheSource) {
    // Covers a 4x shrink, small odd ratios, enlargements from 1 and 2 pixels, a near-identity
    // shrink and identity.
    for (const auto& [src, dst] : {std::pair{4000, 1000}, {3, 2}, {7, 3}, {1, 5}, {2, 9}, {1000, 999}, {5, 5}}) {
        const TResampleAxis axis(src, dst, 0, dst);
        for (int i = 0; i < axis.Count(); ++i) {
            int sum = 0;
            for (int k = 0; k < axis.Run(i).taps; ++k) sum += axis.Weights(i)[k];
            // Integer weights must sum to exactly kOne for every output, so a uniform source stays
            // uniform without drift.
            ASSERT_EQ(sum, TResampleAxis::kOne) << src << "->" << dst << " at " << i;
            ASSERT_GE(axis.Run(i).start, 0);
            // Each run of taps must lie inside the source, from 0 to src.
            ASSERT_LE(axis.Run(i).start + axis.Run(i).taps, src);
        }
    }
}

} // namespace
} // namespace vermaline
