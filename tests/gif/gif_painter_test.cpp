// The animation painter with a clock the test moves: waits, loops, handlers, disposal, and the
// control of worker painters from the user-interface thread. No test depends on real time.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "base/exceptions.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "tests/gif/gif_ops_support.h"
#include "tests/support/manual_paint_clock.h"

namespace vermaline {
namespace {

using namespace test;
using enum TGIFDrawOption;
using enum TDisposalMethod;

// Each test paints into a 10×10 bitmap through a clock the tests move by hand, with this thread
// registered as the user-interface thread and error messages collected in shown instead of
// displayed.
class Painter : public ::testing::Test {
protected:
    void SetUp() override {
        // Marks the test's own thread as the one synchronised calls run on; Until and
        // CheckSynchronize pump them here.
        TSynchronizer::Instance().SetMainThread();
        SetErrorDisplay([this](const std::string& m) { shown.push_back(m); });
        target.SetSize(10, 10);
    }
    void TearDown() override {
        image.reset();  // stops its painters before the clock goes
        // Runs what is still queued for this thread while the error display still collects into
        // shown.
        TSynchronizer::Instance().CheckSynchronize();
        SetErrorDisplay(nullptr);
    }

    // An animation of n 4×4 frames in red, green, blue... with the given delay each.
    TGIFImage& Animation(int n, int delay, int loops = -1) {
        // Frame i is filled with index i % 3, so the frames cycle red, green, blue; indices 3 and
        // 4 (white, black) are used by no frame built here.
        image = std::make_unique<TGIFImage>();
        for (TColor c : {kRed, kGreen, kBlue, clWhite, clBlack}) image->GlobalColorMap().Add(c);
        for (int i = 0; i < n; ++i) {
            TGIFSubImage& frame = AddFrame(*image, 0, 0, 4, 4, {}, Bytes(16, uint8_t(i % 3)));
            Control(frame, delay, dmNone);
        }
        // A negative loops adds no loop extension; otherwise the first frame carries it.
        if (loops >= 0) AddLoop(*image->Images().Image(0), loops);
        return *image;
    }

    // Pumps the synchronised calls until done holds (or 10 s pass); the clock stands still.
    bool Until(const std::function<bool()>& done) { return TSynchronizer::Instance().WaitUntil(done, 10000); }

    TManualPaintClock clock;
    TBitmap target;
    std::unique_ptr<TGIFImage> image;
    std::vector<std::string> shown;
    // The frames' own size in the target's corner, so they are painted 1:1.
    const TRect area = Rect(0, 0, 4, 4);
};

// At speed 100 a delay of 10 waits 120 ms; speed 200 halves that to 60 and speed 50 doubles it to
// 240, for each of the first four waits of the loop.
TEST_F(Painter, TheSpeedScalesTheWait) {
    struct Case {
        int speed;
        uint32_t wait;
    };
    for (const Case& c : {Case{100, 120}, Case{200, 60}, Case{50, 240}}) {
        TGIFImage& gif = Animation(3, 10, 0);
        gif.SetAnimationSpeed(c.speed);
        const size_t before = clock.Waits().size();
        TGIFPainter* painter = gif.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop});
        ASSERT_NE(painter, nullptr);
        // Waits accumulate across the cases, so only the four after this case's start are
        // compared.
        ASSERT_TRUE(clock.RunUntil([&] { return clock.Waits().size() >= before + 4; }));
        const std::vector<uint32_t> all = clock.Waits();
        const std::vector<uint32_t> waits(all.begin() + long(before), all.begin() + long(before) + 4);
        EXPECT_EQ(waits, std::vector<uint32_t>(4, c.wait)) << "speed " << c.speed;
        // Destroying the image stops this case's painter before the next case starts.
        image.reset();
    }
}

// Each wait of 120 ms ends 10 ms late; half of that, 5, comes off the next wait only, so the waits
// read 120, 115, 115, 115 rather than shrinking further.
TEST_F(Painter, HalfOfTheTimeLostBeyondAWaitComesOffTheNext) {
    TGIFImage& gif = Animation(3, 10, 0);
    gif.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop});
    ASSERT_TRUE(clock.RunUntil([&] { return clock.Waits().size() >= 4; }, 10));  // each wait ends 10 ms late
    const std::vector<uint32_t> waits = clock.Waits();
    EXPECT_EQ(std::vector<uint32_t>(waits.begin(), waits.begin() + 4), (std::vector<uint32_t>{120, 115, 115, 115}));
}

// Two frames without a loop give a single wait, before the second frame. A delay of 1 becomes 36
// ms and a delay of 0 the 120 ms of a delay of 10; a delay of 5000 waits 60000 ms on a worker but
// only 12000 when painting synchronously.
TEST_F(Painter, FrameDelaysAreBoundedForSynchronousPaintingOnly) {
    struct Case {
        int delay;
        bool async;
        uint32_t milliseconds;
    };
    for (const Case& c : {Case{1, true, 36}, Case{0, true, 120}, Case{5000, true, 60000}, Case{1, false, 36},
                          Case{0, false, 120}, Case{5000, false, 12000}}) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + (c.async ? " worker" : " synchronous"));
        TGIFImage& gif = Animation(2, c.delay);
        const size_t waitsBefore = clock.Waits().size(), sleepsBefore = clock.Sleeps().size();
        if (c.async) {
            gif.Paint(target.Canvas(), area, {goAsync, goAnimate});
            ASSERT_TRUE(clock.RunUntil([&] { return gif.Painters().Count() == 0; }));
            const std::vector<uint32_t> waits = clock.Waits();
            ASSERT_EQ(waits.size(), waitsBefore + 1) << "one wait, before the second frame";
            EXPECT_EQ(waits.back(), c.milliseconds);
        } else {
            // Synchronous painting sleeps on the clock instead of waiting, and hands back no
            // painter.
            EXPECT_EQ(gif.Paint(target.Canvas(), area, {goAnimate}), nullptr) << "done at once";
            const std::vector<uint32_t> sleeps = clock.Sleeps();
            // Before the first frame a wait of 1 (12 ms), then the frame's delay, in steps of 100 ms.
            uint32_t total = 0;
            // For a delay of 5000, the 12 ms first wait and the 12000 ms bound make 12012 ms in
            // total, spread over sleeps none longer than 100 ms.
            for (size_t k = sleepsBefore; k < sleeps.size(); ++k) {
                EXPECT_LE(sleeps[k], 100u);
                total += sleeps[k];
            }
            EXPECT_EQ(total, 12 + c.milliseconds);
        }
        image.reset();
    }
}

// At speed 0 the worker paints frame 0 and then waits without end; setting the painter's speed to
// 100 wakes it and the frames follow, and later Stop wakes the second endless wait and ends the
// painter.
TEST_F(Painter, SpeedZeroWaitsUntilWoken) {
    TGIFImage& gif = Animation(3, 10, 0);
    gif.SetAnimationSpeed(0);
    std::vector<int> painted;
    gif.PaintHandler = [&](TGIFPainter& p) { painted.push_back(p.ActiveFrame()); };
    TGIFPainter* painter = nullptr;
    // InternalPaint returns the painter without starting it and sets the pointer to null when the
    // painter ends; Start runs the worker.
    ASSERT_NE(gif.InternalPaint(&painter, target.Canvas(), {goAsync, goAnimate, goLoop}, area), nullptr);
    painter->Start();
    ASSERT_TRUE(Until([&] { return clock.InfiniteWaits() >= 1; }));
    EXPECT_EQ(painted, std::vector<int>{0});
    painter->SetAnimationSpeed(100);  // wakes it
    ASSERT_TRUE(clock.RunUntil([&] { return painted.size() >= 3; }));
    EXPECT_EQ(std::vector<int>(painted.begin(), painted.begin() + 3), (std::vector<int>{0, 1, 2}));

    painter->SetAnimationSpeed(0);
    ASSERT_TRUE(Until([&] { return clock.InfiniteWaits() >= 2; }));
    painter->Stop();  // also wakes it
    ASSERT_TRUE(Until([&] { return painter == nullptr; })) << "the painter ends and clears its reference";
    EXPECT_EQ(gif.Painters().Count(), 0);
}

// A loop count of 0 means forever only on a worker: its loop handler runs three times with the
// painter still alive, while the synchronous paint shows each frame once, reports no loop and ends
// once.
TEST_F(Painter, LoopCountZeroLoopsForeverOnAWorkerAndOnceSynchronously) {
    {
        TGIFImage& gif = Animation(2, 10, 0);
        int loops = 0;
        gif.LoopHandler = [&](TGIFPainter&) { ++loops; };
        gif.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop});
        ASSERT_TRUE(clock.RunUntil([&] { return loops >= 3; }));
        EXPECT_EQ(gif.Painters().Count(), 1) << "still running";
    }
    {
        TGIFImage& gif = Animation(2, 10, 0);
        int loops = 0, paints = 0, ends = 0;
        gif.LoopHandler = [&](TGIFPainter&) { ++loops; };
        gif.PaintHandler = [&](TGIFPainter&) { ++paints; };
        gif.EndPaintHandler = [&](TGIFPainter&) { ++ends; };
        gif.Paint(target.Canvas(), area, {goAnimate, goLoop});
        EXPECT_EQ(paints, 2);
        EXPECT_EQ(loops, 0);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(gif.Painters().Count(), 0);
    }
    {
        TGIFImage& gif = Animation(2, 10, 3);
        int paints = 0;
        gif.PaintHandler = [&](TGIFPainter&) { ++paints; };
        gif.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop});
        ASSERT_TRUE(clock.RunUntil([&] { return gif.Painters().Count() == 0; }));
        EXPECT_EQ(paints, 6) << "a loop count of 3 plays three times";
    }
}

// After frame 0 the handler moves the painter to frame 2, and in both modes painting goes on from
// there, to 3, instead of advancing to 1.
TEST_F(Painter, AnAfterPaintHandlerThatSetsTheFrameIsNotOverridden) {
    for (const bool async : {false, true}) {
        TGIFImage& gif = Animation(4, 10);
        std::vector<int> painted;
        gif.PaintHandler = [&](TGIFPainter& p) { painted.push_back(p.ActiveFrame()); };
        gif.AfterPaintHandler = [&](TGIFPainter& p) {
            if (p.ActiveFrame() == 0) p.SetActiveImage(2);
        };
        if (async) {
            gif.Paint(target.Canvas(), area, TGIFDrawOptions{goAsync, goAnimate});
            ASSERT_TRUE(clock.RunUntil([&] { return gif.Painters().Count() == 0; }));
        } else {
            gif.Paint(target.Canvas(), area, {goAnimate});
        }
        EXPECT_EQ(painted, (std::vector<int>{0, 2, 3})) << (async ? "worker" : "synchronous");
    }
}

// A frame whose pixels are freed is skipped: of three frames, 0 and 2 are painted.
TEST_F(Painter, EmptyFramesAreSkippedAndAnAnimationWithoutPixelsEnds) {
    TGIFImage& gif = Animation(3, 10, 0);
    image->Images().Image(1)->FreeImage();
    std::vector<int> painted;
    gif.PaintHandler = [&](TGIFPainter& p) { painted.push_back(p.ActiveFrame()); };
    gif.Paint(target.Canvas(), area, {goAnimate});
    EXPECT_EQ(painted, (std::vector<int>{0, 2}));

    // With every frame freed a continuous loop finds nothing to paint; the worker must end by
    // itself, checked without moving the clock.
    TGIFImage& blank = Animation(2, 10, 0);
    for (TGIFSubImage* frame : blank.Images().Frames()) frame->FreeImage();
    blank.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop, goLoopContinously});
    EXPECT_TRUE(Until([&] { return blank.Painters().Count() == 0; })) << "a loop without pixels does not spin";
}

// What the target shows at (x, y) of the painted area, after each frame.
std::vector<TColor> Snapshots(TGIFImage& gif, TBitmap& target, const TRect& rect, int x, int y, TGIFDrawOptions options) {
    // With the synchronous options the tests pass, Paint returns after the last frame, so seen
    // holds one colour per frame.
    std::vector<TColor> seen;
    gif.AfterPaintHandler = [&](TGIFPainter&) { seen.push_back(target.GetPixel(rect.Left + x, rect.Top + y)); };
    gif.Paint(target.Canvas(), rect, options);
    return seen;
}

TEST_F(Painter, DisposalMethodsComposeTheFrames) {
    // A red 4×4 screen; a blue 2×2 frame disposed to the background; a green pixel disposed to
    // the previous picture; a black pixel kept. Painted 1:1 into a rectangle away from the
    // origin, so the restored areas must be the frames' own.
    const TColor background = RGB(9, 9, 9);
    auto build = [&](uint8_t fourthDisposal) -> TGIFImage& {
        image = std::make_unique<TGIFImage>();
        for (TColor c : {kRed, kGreen, kBlue, clWhite, clBlack}) image->GlobalColorMap().Add(c);
        image->PaintBackgroundColor = background;
        Control(AddFrame(*image, 0, 0, 4, 4, {}, Bytes(16, 0)), 10, dmNone);
        Control(AddFrame(*image, 0, 0, 2, 2, {}, Bytes(4, 2)), 10, dmBackground);
        Control(AddFrame(*image, 3, 3, 1, 1, {}, {1}), 10, dmPrevious);
        TGIFGraphicControlExtension& last = Control(AddFrame(*image, 3, 0, 1, 1, {}, {4}), 10, dmNone);
        // Writes the three disposal bits of the packed byte (mask 0x1C, shift 2) directly, so the
        // reserved values 4 and 7 can be tested next to 0.
        last.Rec().PackedFields = uint8_t((last.Rec().PackedFields & ~0x1C) | (fourthDisposal << 2));
        AddFrame(*image, 0, 3, 1, 1, {}, {2});
        return *image;
    };
    // Rect(3, 2, 7, 6) is 4×4 at (3, 2): screen pixel (x, y) lands on target (3 + x, 2 + y).
    const TRect rect = Rect(3, 2, 7, 6);
    for (const uint8_t reserved : {uint8_t(0), uint8_t(4), uint8_t(7)}) {
        SCOPED_TRACE("fourth frame's disposal " + std::to_string(reserved));
        target.Canvas().Brush.Color = clWhite;
        target.Canvas().FillRect(Rect(0, 0, 10, 10));
        const TGIFDrawOptions options{goAnimate};
        // At (0, 0): red, then the blue frame, then after its disposal the paint background colour
        // for the three frames left.
        EXPECT_EQ(Snapshots(build(reserved), target, rect, 0, 0, options),
                  (std::vector<TColor>{kRed, kBlue, background, background, background}));
        // At (3, 3) the green pixel shows for its own frame only, then the red it covered comes
        // back.
        EXPECT_EQ(Snapshots(build(reserved), target, rect, 3, 3, options),
                  (std::vector<TColor>{kRed, kRed, kGreen, kRed, kRed}));
        EXPECT_EQ(Snapshots(build(reserved), target, rect, 3, 0, options),
                  (std::vector<TColor>{kRed, kRed, kRed, clBlack, clBlack}))
            << "the reserved disposal values are drawn like none";
        // (0, 0) and (2, 1) lie outside Rect(3, 2, 7, 6), so neither disposal may have reached
        // them.
        EXPECT_EQ(target.GetPixel(0, 0), clWhite) << "nothing outside the rectangle";
        EXPECT_EQ(target.GetPixel(2, 1), clWhite);
    }
}

// Resetting the image while its worker runs must leave painter null by the time reset returns,
// before the test pumps anything.
TEST_F(Painter, DestroyingTheImageStopsAndDetachesARunningWorker) {
    TGIFImage& gif = Animation(3, 10, 0);
    TGIFPainter* painter = nullptr;
    gif.InternalPaint(&painter, target.Canvas(), {goAsync, goAnimate, goLoop}, area);
    painter->Start();
    ASSERT_TRUE(Until([&] { return painter->FirstFramePainted(); }));
    image.reset();
    EXPECT_EQ(painter, nullptr);
    TSynchronizer::Instance().CheckSynchronize();
}

// Pausing after two paints holds the worker in an endless wait: a minute on the clock and a pump
// paint nothing, and after the resume three more frames follow.
TEST_F(Painter, PauseHoldsAWorkerAndResumeLetsItGoOn) {
    TGIFImage& gif = Animation(3, 10, 0);
    int paints = 0;
    gif.PaintHandler = [&](TGIFPainter&) { ++paints; };
    gif.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop});
    ASSERT_TRUE(clock.RunUntil([&] { return paints >= 2; }));
    gif.PaintPause();  // before the wait for the third frame
    ASSERT_TRUE(Until([&] { return clock.InfiniteWaits() >= 1; }));
    EXPECT_EQ(clock.Waits().back(), kInfinite) << "held in a wait that only a resume ends";
    clock.Advance(60000);
    TSynchronizer::Instance().CheckSynchronize();
    EXPECT_EQ(paints, 2);
    gif.PaintResume();
    EXPECT_TRUE(clock.RunUntil([&] { return paints >= 5; }));
}

// At speed 0 the worker paints frame 0 and waits without end; a restart runs the start handler
// again, paints frame 0 again and waits again, so no other frame is ever painted.
TEST_F(Painter, RestartBeginsAgainFromTheFirstFrame) {
    TGIFImage& gif = Animation(3, 10, 0);
    gif.SetAnimationSpeed(0);
    int starts = 0;
    std::vector<int> painted;
    gif.StartPaintHandler = [&](TGIFPainter&) { ++starts; };
    gif.PaintHandler = [&](TGIFPainter& p) { painted.push_back(p.ActiveFrame()); };
    gif.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop});
    ASSERT_TRUE(Until([&] { return clock.InfiniteWaits() >= 1; }));
    gif.PaintRestart();
    ASSERT_TRUE(Until([&] { return starts == 2 && clock.InfiniteWaits() >= 2; }));
    EXPECT_EQ(painted, (std::vector<int>{0, 0}));
}

// On a worker the exception goes to the error display, once, after the worker has ended; in
// synchronous painting it reaches the caller of Paint, and no painter is left either way.
TEST_F(Painter, ErrorsReachTheUserInterfaceThread) {
    {
        TGIFImage& gif = Animation(2, 10);
        gif.PaintHandler = [](TGIFPainter&) { throw EInvalidGraphic("pinceau"); };
        gif.Paint(target.Canvas(), area, {goAsync, goAnimate});
        ASSERT_TRUE(Until([&] { return gif.Painters().Count() == 0; }));
        EXPECT_EQ(shown, std::vector<std::string>{"pinceau"}) << "shown once the worker has ended";
    }
    {
        TGIFImage& gif = Animation(2, 10);
        gif.PaintHandler = [](TGIFPainter&) { throw EInvalidGraphic("synchrone"); };
        try {
            gif.Paint(target.Canvas(), area, {goAnimate});
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), "synchrone");
        }
        EXPECT_EQ(gif.Painters().Count(), 0);
    }
}

TEST_F(Painter, NothingIsPaintedWithoutFramesOrArea) {
    image = std::make_unique<TGIFImage>();
    // A non-null value, so that InternalPaint clearing the pointer to null is seen.
    TGIFPainter* painter = reinterpret_cast<TGIFPainter*>(&target);
    EXPECT_EQ(image->InternalPaint(&painter, target.Canvas(), {goAsync}, area), nullptr);
    EXPECT_EQ(painter, nullptr);
    TGIFImage& gif = Animation(2, 10);
    // Rect(4, 4, 4, 8) has zero width, so even two frames give no painter.
    EXPECT_EQ(gif.Paint(target.Canvas(), Rect(4, 4, 4, 8), {goAsync, goAnimate}), nullptr);
    EXPECT_EQ(gif.Painters().Count(), 0);
}

// One frame needs no animation: even when a worker is asked for, Paint draws it at once, returns
// null and the target shows red.
TEST_F(Painter, ASingleFrameIsNeverPaintedByAWorker) {
    TGIFImage& gif = Animation(1, 10);
    EXPECT_EQ(gif.Paint(target.Canvas(), area, {goAsync, goAnimate, goLoop}), nullptr);
    EXPECT_EQ(target.GetPixel(1, 1), kRed);
}

// StretchDraw scales the first 4×4 frame onto 8×8 at once and leaves ActivePainter animating the
// image's own bitmap, which the handler samples after each frame.
TEST_F(Painter, DrawingAnAnimationShowsItsFirstFrameAndKeepsAnimatingTheImagesBitmap) {
    TGIFImage& gif = Animation(3, 10, 0);
    std::vector<TColor> seen;
    gif.AfterPaintHandler = [&](TGIFPainter&) { seen.push_back(gif.GetBitmap()->GetPixel(0, 0)); };
    target.Canvas().StretchDraw(Rect(0, 0, 8, 8), gif);
    EXPECT_EQ(target.GetPixel(7, 7), kRed) << "the first frame, scaled";
    ASSERT_NE(gif.ActivePainter, nullptr);
    ASSERT_TRUE(clock.RunUntil([&] { return seen.size() >= 4; }));
    EXPECT_EQ(seen, (std::vector<TColor>{kRed, kGreen, kBlue, kRed}));
    // The image's speed reaches the painter Draw started. The change wakes the worker, which
    // shows the frame it was about to wait for; the next wait has no end.
    gif.SetAnimationSpeed(0);
    EXPECT_EQ(gif.ActivePainter->AnimationSpeed(), 0);
    ASSERT_TRUE(Until([&] { return clock.InfiniteWaits() >= 2; }));
    EXPECT_EQ(seen.size(), 5u);
    gif.SetAnimationSpeed(100);
    EXPECT_TRUE(clock.RunUntil([&] { return seen.size() >= 7; }));
    EXPECT_EQ(seen, (std::vector<TColor>{kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed}));
    gif.StopDraw();
    EXPECT_EQ(gif.ActivePainter, nullptr);
    EXPECT_EQ(gif.Painters().Count(), 0);
}

// Every wait is over by the time the user-interface thread runs the worker's calls, so they
// follow each other without a pause while Draw waits for the first frame: Draw must stop
// running them as soon as that frame is there, or it shows a later one.
TEST_F(Painter, DrawingShowsTheFirstFrameHoweverLateTheUserInterfaceThreadComes) {
    clock.SetLate(1000);
    TGIFImage& gif = Animation(3, 10, 0);
    std::vector<TColor> seen;
    gif.AfterPaintHandler = [&](TGIFPainter&) { seen.push_back(gif.GetBitmap()->GetPixel(0, 0)); };
    target.Canvas().StretchDraw(Rect(0, 0, 8, 8), gif);
    EXPECT_EQ(target.GetPixel(7, 7), kRed) << "the first frame, not a later one";
    ASSERT_TRUE(Until([&] { return seen.size() >= 4; }));
    EXPECT_EQ(std::vector<TColor>(seen.begin(), seen.begin() + 4), (std::vector<TColor>{kRed, kGreen, kBlue, kRed}))
        << "no frame skipped";
}

// From a thread other than the one SetUp marked, StretchDraw paints the first frame and starts no
// painter, so nothing is left running when it returns.
TEST_F(Painter, DrawingOffTheUserInterfaceThreadPaintsTheFirstFrameAtOnce) {
    TGIFImage& gif = Animation(3, 10, 0);
    std::thread worker([&] { target.Canvas().StretchDraw(Rect(0, 0, 4, 4), gif); });
    worker.join();
    EXPECT_EQ(target.GetPixel(2, 2), kRed);
    EXPECT_EQ(gif.Painters().Count(), 0);
}

} // namespace
} // namespace vermaline
