// TGIFImage::Optimize: the five options on small hand-made animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "tests/gif/gif_ops_support.h"

namespace vermaline {
namespace {

using namespace test;
using enum TGIFOptimizeOption;
using enum TDisposalMethod;

// An image with a global table {red, green, blue, white} (white: the transparent colour).
TGIFImage& WithGlobalTable(TGIFImage& image) {
    // Indices 0 to 3 hold red, green, blue and white, so the pixel bytes in the tests below read
    // as those colours, and 3 is the index their control extensions mark transparent.
    for (TColor c : {kRed, kGreen, kBlue, clWhite}) image.GlobalColorMap().Add(c);
    return image;
}

// With no frames Optimize reports no stage at all, not even the start, although every option is
// asked for together with the palette reduction.
TEST(Optimize, AnImageWithoutFramesIsLeftAloneWithoutProgress) {
    TGIFImage image;
    int calls = 0;
    image.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect&, const std::string&) { ++calls; };
    image.Optimize(TGIFOptimizeOptions::All(), TColorReduction::rmPalette, TDitherMode::dmNearest, 8);
    EXPECT_EQ(calls, 0);
}

// Two frames with different pixels, so that progress has running stages between start and end: the
// first call must be at 0 percent, the last at 100, and the middle ones running and never going
// back in percent.
TEST(Optimize, ReportsProgressFromStartToEnd) {
    TGIFImage image;
    WithGlobalTable(image);
    AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
    AddFrame(image, 0, 0, 2, 1, {}, {1, 2});
    std::vector<std::pair<TProgressStage, int>> calls;
    image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& m) {
        EXPECT_EQ(m, sProgressOptimizing);
        calls.emplace_back(stage, percent);
    };
    image.Optimize(TGIFOptimizeOptions::All(), TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(TProgressStage::psStarting, 0));
    EXPECT_EQ(calls.back(), std::make_pair(TProgressStage::psEnding, 100));
    for (size_t k = 1; k + 1 < calls.size(); ++k) {
        EXPECT_EQ(calls[k].first, TProgressStage::psRunning);
        EXPECT_LE(calls[k - 1].second, calls[k].second);
    }
}

// The palette reduction raises sInvalidReduction whenever colour reduction is asked for without
// cleanup, with or without crop; adding cleanup, choosing the Netscape reduction or leaving out
// ooReduceColors lets Optimize finish.
TEST(Optimize, ReduceColorsWithThePaletteMethodRaisesOnlyWithoutCleanup) {
    struct Case {
        TGIFOptimizeOptions options;
        TColorReduction reduction;
        bool raises;
    };
    for (const Case& c : {Case{{ooReduceColors}, TColorReduction::rmPalette, true},
                          Case{{ooReduceColors, ooCrop}, TColorReduction::rmPalette, true},
                          Case{{ooReduceColors, ooCleanup}, TColorReduction::rmPalette, false},
                          Case{{ooReduceColors}, TColorReduction::rmNetscape, false},
                          Case{{ooCrop}, TColorReduction::rmPalette, false}}) {
        TGIFImage image;
        WithGlobalTable(image);
        AddFrame(image, 0, 0, 3, 1, {}, {0, 1, 2});
        AddFrame(image, 0, 0, 3, 1, {}, {2, 1, 0});
        int lastPercent = -1;
        image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string&) {
            if (stage == TProgressStage::psEnding) lastPercent = percent;
        };
        // When it raises, the ending stage still comes but reports 0 percent instead of 100, so
        // listeners see the end in both paths.
        if (c.raises) {
            try {
                image.Optimize(c.options, c.reduction, TDitherMode::dmFloydSteinberg, 3);
                ADD_FAILURE() << "no error";
            } catch (const GIFException& e) {
                EXPECT_STREQ(e.what(), sInvalidReduction);
            }
            EXPECT_EQ(lastPercent, 0) << "the ending progress still comes";
        } else {
            image.Optimize(c.options, c.reduction, TDitherMode::dmFloydSteinberg, 3);
            EXPECT_EQ(lastPercent, 100);
        }
        // In every case the first frame still shows red, green and blue through its active table.
        EXPECT_EQ(Colors(*image.Images().Image(0)), (std::vector<TColor>{kRed, kGreen, kBlue})) << "no pixel changes";
    }
}

// ooColorMap sorts the global table by use: pixels {1, 1, 0} use green twice and red once, so
// green moves to index 0, and the pixels, the background index and the transparent index are
// rewritten to keep their colours.
TEST(Optimize, ReorderedTablesKeepTheColoursIndicesReferTo) {
    TGIFImage image;
    WithGlobalTable(image);  // red, green, blue, white
    image.SetBackgroundColorIndex(2);
    TGIFSubImage& frame = AddFrame(image, 0, 0, 3, 1, {}, {1, 1, 0});
    Control(frame, 10, dmBackground, 3);  // transparent white, used by no pixel
    image.Optimize({ooColorMap}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    // The four entries stay, though no pixel uses blue or white.
    EXPECT_EQ(image.GlobalColorMap().EntryCount(), 4);
    EXPECT_EQ(image.GetBackgroundColor(), kBlue);
    EXPECT_EQ(frame.ControlExtension()->GetTransparentColor(), clWhite);
    EXPECT_EQ(Colors(frame), (std::vector<TColor>{kGreen, kGreen, kRed}));
    EXPECT_EQ(image.GlobalColorMap().GetColor(0), kGreen) << "still ordered by use";
}

// A frame whose pixels are all the transparent index 3 shows nothing, so crop removes it and adds
// its 30 hundredths to the frame before: 0 + 30 = 30 where that frame had no control extension (it
// gets one), 20 + 30 = 50, and 65530 + 30 capped to 65535.
TEST(Optimize, CropRemovesAWhollyTransparentFrameAndMovesItsDelay) {
    struct Case {
        const char* name;
        int previousDelay;  // -1: the previous frame has no control extension
        bool previousTransparent;
        int expectedDelay;
    };
    for (const Case& c : {Case{"previous opaque without control extension", -1, false, 30},
                          Case{"previous opaque with a delay", 20, false, 50},
                          Case{"previous transparent", 20, true, 50},
                          Case{"capped at 65535", 65530, false, 65535}}) {
        SCOPED_TRACE(c.name);
        TGIFImage image;
        WithGlobalTable(image);
        TGIFSubImage& first = AddFrame(image, 0, 0, 2, 2, {}, {0, 1, 1, 0});
        if (c.previousDelay >= 0) Control(first, c.previousDelay, dmNone, c.previousTransparent ? 3 : -1);
        Control(AddFrame(image, 0, 0, 2, 2, {}, {3, 3, 3, 3}), 30, dmNone, 3);
        image.Optimize({ooCrop}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        ASSERT_EQ(image.Images().Count(), 1);
        ASSERT_NE(first.ControlExtension(), nullptr);
        EXPECT_EQ(first.ControlExtension()->GetDelay(), c.expectedDelay);
    }
}

TEST(Optimize, AWhollyTransparentFirstFrameHandsItsLoopExtensionOn) {
    {
        TGIFImage image;
        WithGlobalTable(image);
        TGIFSubImage& blank = AddFrame(image, 0, 0, 2, 1, {}, {3, 3});
        Control(blank, 10, dmNone, 3);
        AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
        image.Optimize({ooCrop}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        EXPECT_EQ(image.Images().Count(), 2) << "with a delay it shows the empty screen: it stays";
    }
    // With a delay of 0 the blank first frame goes, and the loop extension it carried, count 5,
    // moves to the new first frame at index 0.
    TGIFImage image;
    WithGlobalTable(image);
    TGIFSubImage& blank = AddFrame(image, 0, 0, 2, 1, {}, {3, 3});
    AddLoop(blank, 5);
    Control(blank, 0, dmNone, 3);
    TGIFSubImage& second = AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
    AddFrame(image, 0, 0, 2, 1, {}, {1, 0});
    image.Optimize({ooCrop}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    ASSERT_EQ(image.Images().Count(), 2);
    ASSERT_EQ(image.Images().Image(0), &second);
    auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(second.Extensions().Extension(0));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->LoopCount, 5);
}

// The 3×3 frame at (1, 0) is transparent but for index 5, row 1 column 2, which lies at (3, 1) on
// the screen, so crop shrinks it to the single pixel Rect(3, 1, 4, 2); disposed to the background
// it keeps Rect(1, 0, 4, 3), as its whole area is cleared after it.
TEST(Optimize, CropShrinksTransparentFramesButNotThoseDisposedToTheBackground) {
    struct Case {
        TDisposalMethod disposal;
        TRect expected;
    };
    for (const Case& c : {Case{dmNone, Rect(3, 1, 4, 2)}, Case{dmNoDisposal, Rect(3, 1, 4, 2)},
                          Case{dmPrevious, Rect(3, 1, 4, 2)}, Case{dmBackground, Rect(1, 0, 4, 3)}}) {
        TGIFImage image;
        WithGlobalTable(image);
        AddFrame(image, 0, 0, 5, 4, {}, Bytes(20, 0));
        Control(AddFrame(image, 1, 0, 3, 3, {}, {3, 3, 3, 3, 3, 2, 3, 3, 3}), 10, c.disposal, 3);
        image.Optimize({ooCrop}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        ASSERT_EQ(image.Images().Count(), 2);
        EXPECT_EQ(image.Images().Image(1)->GetBoundsRect(), c.expected) << int(c.disposal);
    }
}

// The first frame's disposal shows only during the blank frame's 40 hundredths, so after either
// disposal crop neither removes the blank frame nor moves its delay.
TEST(Optimize, AWhollyTransparentFrameStaysAfterAFrameThatDisposes) {
    for (TDisposalMethod before : {dmBackground, dmPrevious}) {
        TGIFImage image;
        WithGlobalTable(image);
        Control(AddFrame(image, 0, 0, 2, 1, {}, {0, 1}), 10, before);
        Control(AddFrame(image, 0, 0, 2, 1, {}, {3, 3}), 40, dmNone, 3);
        image.Optimize({ooCrop}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        EXPECT_EQ(image.Images().Count(), 2) << "its delay shows the disposed screen";
    }
}

// Cleanup clears the transparent flag of a frame none of whose pixels is the transparent index:
// {0, 1} loses it, {3, 1} keeps it.
TEST(Optimize, CleanupDropsUnusedTransparency) {
    TGIFImage image;
    WithGlobalTable(image);
    TGIFSubImage& unused = AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
    Control(unused, 10, dmNone, 3);
    TGIFSubImage& used = AddFrame(image, 0, 0, 2, 1, {}, {3, 1});
    Control(used, 10, dmNone, 3);
    image.Optimize({ooCleanup}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    EXPECT_FALSE(unused.TransparentFlag());
    EXPECT_TRUE(used.TransparentFlag());

    // Where a frame is disposed to the background or the previous picture, decoders choose
    // between transparent and the background colour by the frames' transparency.
    for (TDisposalMethod disposal : {dmBackground, dmPrevious}) {
        TGIFImage disposing;
        WithGlobalTable(disposing);
        TGIFSubImage& first = AddFrame(disposing, 0, 0, 2, 1, {}, {0, 1});
        Control(first, 10, disposal, 3);
        Control(AddFrame(disposing, 0, 0, 2, 1, {}, {1, 0}), 10, dmNone, 3);
        disposing.Optimize({ooCleanup}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        // Here neither frame uses index 3, yet both keep the flag.
        EXPECT_TRUE(first.TransparentFlag());
        EXPECT_TRUE(disposing.Images().Image(1)->TransparentFlag());
    }
}

// The first frame's disposal is dropped only when the next frame covers all 4×4 pixels opaquely
// and is not itself disposed to the previous picture; a next frame over the inside only, one
// transparent pixel in it, or a next frame that restores keeps dmBackground.
TEST(Optimize, CleanupDropsADisposalOnlyWhereTheNextFrameHidesIt) {
    struct Case {
        const char* name;
        TDisposalMethod disposal;
        TRect next;
        bool nextTransparent;
        TDisposalMethod nextDisposal;
        TDisposalMethod expected;
    };
    const TRect whole = Rect(0, 0, 4, 4), inside = Rect(1, 1, 3, 3);
    for (const Case& c : {
             Case{"background covered", dmBackground, whole, false, dmNone, dmNone},
             Case{"previous covered", dmPrevious, whole, false, dmNone, dmNone},
             Case{"next frame only inside", dmBackground, inside, false, dmNone, dmBackground},
             Case{"next frame transparent", dmBackground, whole, true, dmNone, dmBackground},
             Case{"next frame restores", dmBackground, whole, false, dmPrevious, dmBackground},
         }) {
        SCOPED_TRACE(c.name);
        TGIFImage image;
        WithGlobalTable(image);
        TGIFSubImage& frame = AddFrame(image, 0, 0, 4, 4, {}, Bytes(16, 0));
        Control(frame, 10, c.disposal);
        TGIFSubImage& next = AddFrame(image, c.next.Left, c.next.Top, c.next.Width(), c.next.Height(), {},
                                      Bytes(size_t(c.next.Width() * c.next.Height()), 1));
        if (c.nextTransparent) next.PixelData()[0] = 3;
        Control(next, 10, c.nextDisposal, c.nextTransparent ? 3 : -1);
        AddFrame(image, 0, 0, 1, 1, {}, {2});
        image.Optimize({ooCleanup}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
        ASSERT_NE(frame.ControlExtension(), nullptr);
        EXPECT_EQ(frame.ControlExtension()->GetDisposal(), c.expected);
    }
}

// With one frame nothing animates: cleanup removes the loop extension, the comment and an opaque
// frame's control extension with its delay of 50 and background disposal, leaving no extension at
// all.
TEST(Optimize, CleanupOfASingleFrameDropsWhatOnlyAnimationsNeed) {
    TGIFImage image;
    WithGlobalTable(image);
    TGIFSubImage& frame = AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
    AddLoop(frame, 0);
    Control(frame, 50, dmBackground);
    auto comment = std::make_unique<TGIFCommentExtension>(frame);
    comment->TextLines = {"x"};
    frame.Extensions().Add(std::move(comment));
    image.Optimize({ooCleanup}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    ASSERT_EQ(image.Images().Count(), 1);
    EXPECT_EQ(frame.Extensions().Count(), 0) << "loop, comment and control extension go";

    // A control extension marking index 3 transparent, which pixel 0 uses, stays even on a single
    // frame.
    TGIFImage transparent;
    WithGlobalTable(transparent);
    TGIFSubImage& kept = AddFrame(transparent, 0, 0, 2, 1, {}, {3, 1});
    Control(kept, 50, dmNone, 3);
    transparent.Optimize({ooCleanup}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    EXPECT_NE(kept.ControlExtension(), nullptr) << "a transparent frame keeps its control extension";
}

// Cleanup keeps the loop extension only on the first frame and a control extension only where it
// still has a delay: the first frame keeps both, the second, with loop count 7 and delay 0, keeps
// none.
TEST(Optimize, CleanupKeepsTheFirstFramesLoopExtensionOnly) {
    TGIFImage image;
    WithGlobalTable(image);
    TGIFSubImage& first = AddFrame(image, 0, 0, 2, 1, {}, {0, 1});
    AddLoop(first, 3);
    Control(first, 20, dmNone);
    TGIFSubImage& second = AddFrame(image, 0, 0, 2, 1, {}, {1, 0});
    AddLoop(second, 7);
    Control(second, 0, dmNone);
    image.Optimize({ooCleanup}, TColorReduction::rmNone, TDitherMode::dmNearest, 8);
    ASSERT_EQ(image.Images().Count(), 2);
    // AddLoop inserted the loop extension at index 0, and it is still first.
    ASSERT_EQ(first.Extensions().Count(), 2);
    EXPECT_NE(dynamic_cast<TGIFAppExtNSLoop*>(first.Extensions().Extension(0)), nullptr);
    EXPECT_EQ(first.ControlExtension()->GetDelay(), 20) << "a delay keeps its control extension";
    EXPECT_EQ(second.Extensions().Count(), 0) << "later loop extension and the zero-delay control extension go";
}

} // namespace
} // namespace vermaline
