// Frames rendered into bitmaps: pixels, palettes, transparency masks, dithering, and renderings
// that do not happen.
#include <gtest/gtest.h>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "tests/gif/gif_test_support.h"

namespace vermaline {
namespace {

using test::Bytes;

// Attaches a new graphic control extension to the frame, turns on its transparent flag, and sets
// the transparent index. The extension list takes ownership of it, and `gce` still refers to the
// same object after the move.
void MakeTransparent(TGIFSubImage& frame, uint8_t index) {
    auto owned = std::make_unique<TGIFGraphicControlExtension>(frame);
    TGIFGraphicControlExtension& gce = *owned;
    frame.Extensions().Add(std::move(owned));
    gce.SetTransparent(true);
    // Written directly: the setter would refuse an index beyond the table.
    gce.Rec().TransparentColorIndex = index;
}

// Reads one bit of a 1-bit mask row, most significant bit first. For x = 9 it reads byte 1,
// shifted right by 7 - 1 = 6.
bool MaskBit(const TBitmap& mask, int x, int y) { return (mask.ScanLine(y)[x / 8] >> (7 - x % 8)) & 1; }

// A 3 × 2 frame with a 3-entry table renders to an 8-bit bitmap. Its 256 palette entries are the
// frame's table followed by black. Each byte of the bitmap is the frame's colour index at that
// position.
TEST(GifRender, BitmapHoldsTheIndicesAndTheFramePalette) {
    TGIFImage image;
    TGIFSubImage& frame = test::AddFrame(image, 3, 2, {0, 1, 2, 2, 1, 0}, 3);
    TBitmap* bitmap = frame.GetBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->PixelFormat(), TPixelFormat::pf8bit);
    ASSERT_EQ(bitmap->PaletteEntries().size(), 256u) << "the table, then black";
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Pixel data is row-major, so (x, y) = (2, 1) reads element 1 * 3 + 2 = 5.
            const uint8_t index = frame.PixelData()[y * 3 + x];
            EXPECT_EQ(bitmap->ScanLine(y)[x], index);
            EXPECT_EQ(bitmap->GetPixel(x, y), frame.ColorMap().GetColor(index));
        }
    EXPECT_EQ(bitmap->PaletteEntries()[200], (TPaletteEntry{0, 0, 0, 0}));
    // A second call returns the same bitmap instead of rendering again.
    EXPECT_EQ(frame.GetBitmap(), bitmap) << "cached";
    EXPECT_FALSE(frame.HasMask());

    // A change of the table drops the rendering made with the old one.
    int changes = 0;
    // One colour change must raise exactly one change notification. The next `GetBitmap` renders
    // anew, so pixel (1, 0), which holds index 1, shows the new colour.
    image.OnChange = [&](TGraphic&) { ++changes; };
    frame.ColorMap().SetColor(1, RGB(9, 9, 9));
    EXPECT_EQ(changes, 1);
    bitmap = frame.GetBitmap();
    EXPECT_EQ(bitmap->GetPixel(1, 0), RGB(9, 9, 9));
}

// Each case's row is doubled into a 2-row frame with a 4-colour table, and its index t is made
// transparent. A mask must exist exactly when some pixel equals t. Every case runs both with and
// without dithering.
TEST(GifRender, Masks) {
    struct Case {
        const char* name;
        int width;
        Bytes pixels;  // one row per case, repeated on two rows
        uint8_t t;
    };
    const Case cases[] = {
        {"every pixel transparent, 17 wide", 17, Bytes(17, 3), 3},
        {"some pixels transparent", 17, {3, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 3}, 3},
        {"no pixel transparent", 5, {0, 1, 2, 1, 0}, 3},
    };
    for (bool dither : {false, true}) {
        for (const Case& c : cases) {
            TGIFImage image;
            image.DrawOptions = dither ? TGIFDrawOptions{TGIFDrawOption::goTransparent, TGIFDrawOption::goDither}
                                       : TGIFDrawOptions{TGIFDrawOption::goTransparent};
            Bytes pixels = c.pixels;
            pixels.insert(pixels.end(), c.pixels.begin(), c.pixels.end());
            TGIFSubImage& frame = test::AddFrame(image, c.width, 2, pixels, 4);
            MakeTransparent(frame, c.t);
            const std::string label = std::string(c.name) + (dither ? ", dithered" : "");
            // The expectation comes from the pixels themselves. The third case never uses index 3,
            // so it must get no mask.
            const bool expected = std::find(pixels.begin(), pixels.end(), c.t) != pixels.end();
            EXPECT_EQ(frame.HasMask(), expected) << label;
            // Once `HasMask` has answered, no mask is left pending.
            EXPECT_FALSE(frame.MaskPending()) << label;
            if (!expected) continue;
            const TBitmap& mask = *frame.Mask();
            ASSERT_EQ(mask.PixelFormat(), TPixelFormat::pf1bit) << label;
            // Only the two 17-wide cases get here, because the 5-wide case has no mask.
            EXPECT_EQ(mask.RowStride(), 4u) << label << ": 17 bits take 4 bytes a row";
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < c.width; ++x)
                    EXPECT_EQ(MaskBit(mask, x, y), c.pixels[size_t(x)] == c.t) << label << " " << x << "," << y;
        }
    }
}

// With dithering, colours map to a 6 × 6 × 6 cube indexed r * 36 + g * 6 + b, where each level is
// a multiple of 51. `RGB(255, 0, 51)` has levels 5, 0, 1, which gives index 181.
TEST(GifRender, DitheringToTheWebPalette) {
    TGIFImage image;
    image.DrawOptions = {TGIFDrawOption::goDither};
    ASSERT_TRUE(image.GetDoDither());
    // Colours on the cube's levels map to themselves; index 7 lies beyond the 3-entry table and
    // reads as entry 0.
    TGIFSubImage& frame = test::AddFrame(image, 4, 1, {0, 1, 2, 7}, 0);
    for (TColor c : {RGB(255, 0, 51), RGB(0, 102, 153), RGB(204, 204, 204)}) frame.ColorMap().Add(c);
    TBitmap* bitmap = frame.GetBitmap();
    ASSERT_TRUE(bitmap);
    const uint8_t* row = bitmap->ScanLine(0);
    EXPECT_EQ(row[0], 5 * 36 + 0 * 6 + 1);
    // `RGB(0, 102, 153)` has levels 0, 2, 3, so 0 + 12 + 3 = 15.
    EXPECT_EQ(row[1], 0 * 36 + 2 * 6 + 3);
    // 204 is level 4 on every channel, so 144 + 24 + 4 = 172.
    EXPECT_EQ(row[2], 4 * 36 + 4 * 6 + 4);
    // Pixel index 7 reads as entry 0, so it gets the same cube index as the first pixel.
    EXPECT_EQ(row[3], row[0]);
    EXPECT_EQ(bitmap->GetPixel(0, 0), RGB(255, 0, 51));

    // The transparent colour beyond the table: the fill under the mask is entry 0's colour.
    TGIFImage masked;
    masked.DrawOptions = {TGIFDrawOption::goDither};
    // This frame's own table is built here with two colours, and its first pixel uses index 9,
    // beyond the table.
    TGIFSubImage& second = test::AddFrame(masked, 2, 1, {9, 0}, 0);
    second.ColorMap().Add(RGB(0, 51, 102));
    second.ColorMap().Add(RGB(255, 255, 255));
    MakeTransparent(second, 9);
    ASSERT_TRUE(second.HasMask());
    // The transparent pixel is filled with entry 0, `RGB(0, 51, 102)`. Its levels 0, 1, 2 give 0 +
    // 6 + 2 = 8.
    EXPECT_EQ(second.GetBitmap()->ScanLine(0)[0], 0 * 36 + 1 * 6 + 2);
}

// With no tables anywhere, the palette holds 256 greys, and index 200 renders as `RGB(200, 200,
// 200)`.
TEST(GifRender, Palettes) {
    // Neither the image nor its frame has a colour table: every index is the grey of its level.
    TGIFImage image;
    test::AddFrame(image, 2, 1, {0, 200}, 0);
    ASSERT_EQ(GetPaletteEntryCount(image.GetPalette()), 256u);
    EXPECT_EQ(image.Images().Image(0)->GetBitmap()->GetPixel(1, 0), RGB(200, 200, 200));
    // Freeing the bitmap here means the global table added next is seen through a fresh
    // `GetPalette`.
    image.Images().Image(0)->FreeBitmap();

    // A global table serves frames without their own.
    for (TColor c : {RGB(1, 2, 3), RGB(4, 5, 6)}) image.GlobalColorMap().Add(c);
    // The frame has no local table, so its palette holds only the two global entries.
    HPALETTE palette = image.Images().Image(0)->GetPalette();
    ASSERT_EQ(GetPaletteEntryCount(palette), 2u);
    const TPaletteEntry& e = palette->palPalEntry[1];
    EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), RGB(4, 5, 6));
}

// A progress handler that throws `EAbort` while rendering stops every rendering. Both `GetBitmap`
// calls return null and drawing leaves the canvas untouched. The test expects the new 24-bit
// canvas to read as white. `AssignTo` leaves the target empty.
TEST(GifRender, AbortedRenderingDrawsNothing) {
    TGIFImage image;
    test::AddFrame(image, 4, 4, Bytes(16, 1), 2);
    image.OnProgress = [](TGraphic&, TProgressStage stage, uint8_t, bool, const TRect&, const std::string&) {
        if (stage == TProgressStage::psRunning) throw EAbort();
    };
    TGIFSubImage& frame = *image.Images().Image(0);
    EXPECT_EQ(frame.GetBitmap(), nullptr);
    EXPECT_EQ(image.GetBitmap(), nullptr);
    TBitmap canvas(4, 4, TPixelFormat::pf24bit);
    canvas.Canvas().StretchDraw(Rect(0, 0, 4, 4), image);
    frame.StretchDraw(canvas.Canvas(), Rect(0, 0, 4, 4), true, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.GetPixel(x, y), clWhite);
    TBitmap out(2, 2);
    image.AssignTo(out);
    EXPECT_TRUE(out.Empty());

    // Once the handler is removed, rendering succeeds again. Pixel (0, 0) holds index 1 and shows
    // entry 1 of the frame's table.
    image.OnProgress = nullptr;
    ASSERT_TRUE(image.GetBitmap());
    EXPECT_EQ(image.GetBitmap()->GetPixel(0, 0), frame.ColorMap().GetColor(1));
}

// `GIFImageRenderOnLoad` is a process-wide flag. When it is set, loading ends one "Rendering..."
// stage per frame, which gives 2 for the two saved frames.
TEST(GifRender, RenderOnLoadRendersEachFrameAsItIsRead) {
    TGIFImage source;
    test::AddFrame(source, 2, 2, {0, 1, 1, 0}, 2);
    test::AddFrame(source, 2, 2, {1, 1, 1, 0}, 2);
    TMemoryStream stream;
    source.SaveToStream(stream);
    for (bool renderOnLoad : {false, true}) {
        GIFImageRenderOnLoad = renderOnLoad;
        TGIFImage image;
        int renderings = 0;
        image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t, bool, const TRect&, const std::string& m) {
            if (stage == TProgressStage::psEnding && m == "Rendering...") ++renderings;
        };
        // The same saved bytes are read on each pass, so the stream goes back to its start.
        stream.SetPosition(0);
        image.LoadFromStream(stream);
        // The flag is reset before the expectation, so the next pass, and other tests in the
        // process, do not inherit it.
        GIFImageRenderOnLoad = false;
        EXPECT_EQ(renderings, renderOnLoad ? 2 : 0);
    }
}

} // namespace
} // namespace vermaline
