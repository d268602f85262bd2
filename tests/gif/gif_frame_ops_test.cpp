// Crop and Merge, the optimiser's pixel operations on frames.
#include <gtest/gtest.h>

#include "gif/gif_extensions.h"
#include "gif/gif_frame_ops.h"
#include "gif/gif_image.h"
#include "tests/gif/gif_test_support.h"

namespace vermaline {
namespace {

using test::Bytes;

Bytes Pixels(const TGIFSubImage& frame) { return Bytes(frame.PixelData(), frame.PixelData() + frame.PixelDataSize()); }

void MakeTransparent(TGIFSubImage& frame, uint8_t index) {
    auto owned = std::make_unique<TGIFGraphicControlExtension>(frame);
    TGIFGraphicControlExtension& gce = *owned;
    frame.Extensions().Add(std::move(owned));
    gce.SetTransparent(true);
    gce.Rec().TransparentColorIndex = index;
}

TEST(GifFrameOps, CropToTheOpaquePixels) {
    TGIFImage image;
    TGIFSubImage& frame = test::AddFrame(image, 10, 10, Bytes(100, 0), 3);
    frame.DoSetBounds(5, 6, 10, 10);
    frame.GetScanline(3)[2] = 1;
    frame.GetScanline(7)[5] = 2;
    MakeTransparent(frame, 0);
    frame.Crop();
    EXPECT_EQ(frame.GetBoundsRect(), Bounds(7, 9, 4, 5));
    Bytes expected(20, 0);
    expected[0] = 1;
    expected[4 * 4 + 3] = 2;
    EXPECT_EQ(Pixels(frame), expected);
    EXPECT_EQ(image.Width(), 15) << "the logical screen stays";

    // Nothing opaque: the frame is emptied; not transparent: nothing happens.
    TGIFSubImage& clear = test::AddFrame(image, 3, 3, Bytes(9, 2), 3);
    MakeTransparent(clear, 2);
    clear.Crop();
    EXPECT_TRUE(clear.Empty());
    EXPECT_EQ(clear.Extensions().Count(), 0);
    TGIFSubImage& opaque = test::AddFrame(image, 3, 3, Bytes(9, 2), 3);
    opaque.Crop();
    EXPECT_EQ(opaque.Width(), 3);
}

TEST(GifFrameOps, MergeIdenticalFrames) {
    TGIFImage image;
    const Bytes pixels = {0, 1, 2, 3, 3, 2};
    test::AddFrame(image, 3, 2, pixels, 4);
    TGIFSubImage& second = test::AddFrame(image, 3, 2, pixels, 4);
    second.Merge(image.Images().Image(0));
    ASSERT_TRUE(second.TransparentFlag());
    ASSERT_TRUE(second.ControlExtension());
    EXPECT_EQ(second.ColorMap().EntryCount(), 5);
    EXPECT_EQ(second.ColorMap().GetColor(4), clBlack);
    EXPECT_EQ(second.ControlExtension()->GetTransparentColorIndex(), 4);
    EXPECT_EQ(Pixels(second), Bytes(6, 4));
}

TEST(GifFrameOps, MergeComparesColoursWhereTheFramesOverlap) {
    // The previous frame covers columns 1..3 of row 0 on a 4 x 1 screen with a transparent index
    // of its own; colours are compared, not indices; an index beyond a table reads entry 0.
    TGIFImage image;
    TGIFSubImage& previous = test::AddFrame(image, 3, 1, {0, 5, 1}, 0);
    previous.DoSetBounds(1, 0, 3, 1);
    std::copy_n(Bytes{0, 1, 9}.begin(), 3, previous.PixelData());
    for (TColor c : {RGB(1, 1, 1), RGB(2, 2, 2)}) previous.ColorMap().Add(c);
    MakeTransparent(previous, 1);
    TGIFSubImage& frame = test::AddFrame(image, 4, 1, {1, 1, 0, 1}, 0);
    for (TColor c : {RGB(7, 7, 7), RGB(1, 1, 1)}) frame.ColorMap().Add(c);
    frame.Merge(&previous);
    // Column 0 lies outside the previous frame; column 1 shows (1,1,1) over (1,1,1); column 2 is
    // over the previous frame's transparent pixel; column 3 shows (1,1,1) over index 9, read as
    // the previous table's entry 0, (1,1,1).
    ASSERT_TRUE(frame.ControlExtension());
    const uint8_t d = frame.ControlExtension()->GetTransparentColorIndex();
    EXPECT_EQ(d, 2);
    EXPECT_EQ(Pixels(frame), (Bytes{1, d, 0, d}));

    // A previous frame that is disposed of does not show under this one.
    TGIFSubImage& third = test::AddFrame(image, 4, 1, {1, 1, 1, 1}, 2);
    frame.ControlExtension()->SetDisposal(TDisposalMethod::dmBackground);
    third.Merge(&frame);
    EXPECT_FALSE(third.TransparentFlag());
}

TEST(GifFrameOps, TransparentIndexOfTheGlobalTable) {
    // Frames of the global table: another frame's transparent index is reused only when this
    // frame's own pixels do not use it.
    for (bool used : {false, true}) {
        TGIFImage image;
        for (TColor c : {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0)}) image.GlobalColorMap().Add(c);
        TGIFSubImage& other = test::AddFrame(image, 2, 1, {0, 2}, 0);
        MakeTransparent(other, 2);
        TGIFSubImage& previous = test::AddFrame(image, 2, 1, {0, 1}, 0);
        TGIFSubImage& frame = test::AddFrame(image, 2, 1, {0, uint8_t(used ? 2 : 0)}, 0);
        EXPECT_TRUE(CanAddTransparentColor(frame));
        frame.Merge(&previous);
        ASSERT_TRUE(frame.ControlExtension()) << used;
        const uint8_t d = frame.ControlExtension()->GetTransparentColorIndex();
        EXPECT_EQ(d, used ? 3 : 2) << used;
        EXPECT_EQ(image.GlobalColorMap().EntryCount(), used ? 4 : 3) << used;
        EXPECT_EQ(Pixels(frame), (Bytes{d, uint8_t(used ? 2 : 0)})) << used;
    }
}

} // namespace
} // namespace vermaline
