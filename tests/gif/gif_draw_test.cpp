// Frames drawn onto canvases: placement on the logical screen, transparency, stretching, tiling.
#include <gtest/gtest.h>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "gif/gif_draw.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "tests/gif/gif_test_support.h"

namespace vermaline {
namespace {

using test::Bytes;

// Records where bitmaps are drawn.
class TRecordingCanvas : public TCanvas {
public:
    std::vector<TRect> Drawn;
    void DrawBitmap(const TRect& dest, const TBitmap&) override { Drawn.push_back(dest); }
    void CopyRect(const TRect&, const TBitmap&, const TRect&) override {}
    void FillRect(const TRect&) override {}
    void Rectangle(const TRect&) override {}
    void Ellipse(const TRect&) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
};

void MakeTransparent(TGIFSubImage& frame, uint8_t index) {
    auto owned = std::make_unique<TGIFGraphicControlExtension>(frame);
    TGIFGraphicControlExtension& gce = *owned;
    frame.Extensions().Add(std::move(owned));
    gce.SetTransparent(true);
    gce.SetTransparentColorIndex(index);
}

TEST(GifDraw, ScaleRectMapsTheFrameIntoTheRectangle) {
    TGIFImage image;
    image.SetWidth(40);
    image.SetHeight(40);
    TGIFSubImage& frame = test::AddFrame(image, 20, 20, {}, 2);
    frame.DoSetBounds(10, 10, 20, 20);
    EXPECT_EQ(frame.ScaleRect(Rect(0, 0, 80, 80)), Rect(20, 20, 60, 60));
    EXPECT_EQ(frame.ScaleRect(Rect(5, 7, 45, 47)), Rect(15, 17, 35, 37));
    EXPECT_EQ(frame.ScaleRect(Rect(0, 0, 30, 30)), Rect(8, 8, 23, 23)) << "7.5 and 22.5 round away from zero";
}

TEST(GifDraw, TilingRepeatsTheFrameAtTheScreenPitch) {
    TGIFImage image;
    TGIFSubImage& frame = test::AddFrame(image, 10, 10, Bytes(100, 1), 2);
    TRecordingCanvas canvas;
    frame.Draw(canvas, Rect(0, 0, 25, 25), false, true);
    std::vector<TRect> expected;
    for (int left : {0, 10, 20})
        for (int top : {0, 10, 20}) expected.push_back(Bounds(left, top, 10, 10));
    EXPECT_EQ(canvas.Drawn, expected);

    // On a bitmap the last tiles are cut off by its edge.
    TBitmap target(25, 25, TPixelFormat::pf24bit);
    frame.Draw(target.Canvas(), Rect(0, 0, 25, 25), false, true);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x) ASSERT_EQ(target.GetPixel(x, y), frame.ColorMap().GetColor(1)) << x << "," << y;

    // Without tiling the frame is drawn once, scaled with the screen.
    canvas.Drawn.clear();
    frame.Draw(canvas, Rect(0, 0, 25, 25), false, false);
    EXPECT_EQ(canvas.Drawn, std::vector<TRect>{Rect(0, 0, 25, 25)});
}

TEST(GifDraw, TransparentPixelsKeepTheCanvas) {
    // A 4 x 2 screen with a 2 x 2 frame at (1, 0) whose index 2 is transparent.
    TGIFImage image;
    image.SetWidth(4);
    image.SetHeight(2);
    TGIFSubImage& frame = test::AddFrame(image, 2, 2, {}, 3);
    frame.DoSetBounds(1, 0, 2, 2);
    const Bytes pixels = {0, 2, 2, 1};
    std::copy(pixels.begin(), pixels.end(), frame.PixelData());
    MakeTransparent(frame, 2);
    const TColor c0 = frame.ColorMap().GetColor(0), c1 = frame.ColorMap().GetColor(1);
    const TColor under = RGB(10, 200, 30);

    struct Case {
        const char* name;
        bool doTransparent;
        TRect rect;
        std::vector<TColor> expected;  // 4 x 2 at 1:1, or 8 x 4 when doubled
    };
    const TColor c2 = frame.ColorMap().GetColor(2);
    const Case cases[] = {
        {"masked", true, Rect(0, 0, 4, 2), {under, c0, under, under, under, under, c1, under}},
        {"opaque", false, Rect(0, 0, 4, 2), {under, c0, c2, under, under, c2, c1, under}},
    };
    for (const Case& c : cases) {
        TBitmap target(4, 2, TPixelFormat::pf24bit);
        target.Canvas().Brush.Color = under;
        target.Canvas().FillRect(Rect(0, 0, 4, 2));
        frame.Draw(target.Canvas(), c.rect, c.doTransparent, false);
        std::vector<TColor> got;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) got.push_back(target.GetPixel(x, y));
        EXPECT_EQ(got, c.expected) << c.name;
    }

    // The image draws its first frame, through the mask with the default options; enlarged three
    // times, the centre of each pixel's square keeps its colour.
    TBitmap target(12, 6, TPixelFormat::pf24bit);
    target.Canvas().StretchDraw(Rect(0, 0, 12, 6), image);
    const std::vector<TColor> expected = {clWhite, c0, clWhite, clWhite, clWhite, clWhite, c1, clWhite};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(target.GetPixel(3 * x + 1, 3 * y + 1), expected[size_t(y * 4 + x)]) << x << "," << y;

    // The image's bitmap shows the first frame on the logical screen.
    TBitmap* bitmap = image.GetBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 4);
    EXPECT_EQ(bitmap->GetPixel(1, 0), c0);
    EXPECT_EQ(bitmap->GetPixel(2, 1), c1);
}

TEST(GifDraw, MaskedStretchBltKeepsTheDestinationUnderSetBits) {
    TBitmap source(3, 1, TPixelFormat::pf24bit);
    for (int x = 0; x < 3; ++x) source.SetPixel(x, 0, RGB(uint8_t(x * 100), 0, 0));
    TBitmap mask(3, 1, TPixelFormat::pf1bit);
    mask.SetPaletteEntries(std::vector<TPaletteEntry>{{0, 0, 0, 0}, {255, 255, 255, 0}});
    mask.ScanLine(0)[0] = 0x40;  // the middle pixel
    // At 1:1 exactly; enlarged three times, at the centre of each pixel's square.
    for (int scale : {1, 3}) {
        TBitmap target(3 * scale, scale, TPixelFormat::pf24bit);
        MaskedStretchBlt(target.Canvas(), Rect(0, 0, 3 * scale, scale), source, mask);
        const int c = scale / 2;
        EXPECT_EQ(target.GetPixel(c, c), RGB(0, 0, 0)) << scale;
        EXPECT_EQ(target.GetPixel(scale + c, c), clWhite) << scale;
        EXPECT_EQ(target.GetPixel(2 * scale + c, c), RGB(200, 0, 0)) << scale;
    }
}

} // namespace
} // namespace vermaline
