/*
 * Plays a GIF image's frames onto a canvas rectangle, following each frame's delay, disposal
 * method and loop extension, and keeps the image's painters in a locked list. Execute runs the
 * timing loop and calls PrepareFrame and then PaintFrame through DoSynchronize. For a synchronous
 * painter these run directly; for a worker they run on the user-interface thread. When no frame
 * needs disposal work, PaintFrame draws straight to the canvas; otherwise it builds each picture
 * in a composite buffer and copies that out. Wait spaces the frames by their delays scaled by the
 * speed, and the wake event that Start, Stop, Pause, Restart and speed changes set cuts it short.
 */
#include "gif/gif_painter.h"

#include <algorithm>
#include <cstdint>

#include "platform/image/bitmap.h"
#include "platform/image/canvas.h"
#include "gif/gif_application_extensions.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_settings.h"
#include "gif/gif_sub_image.h"

namespace vermaline {

// Reads bits 2 to 4 of the packed fields. Packed fields 0x1C give 7, which is above 3 and so
// becomes dmNone; the values 0 to 3 are cast straight to the enum.
TDisposalMethod DrawnDisposal(const TGIFGraphicControlExtension& extension) {
    const int value = (extension.Rec().PackedFields >> 2) & 7;
    return value > 3 ? TDisposalMethod::dmNone : static_cast<TDisposalMethod>(value);
}

namespace {

class TSystemPaintClock : public TGIFPaintClock {
public:
    uint32_t Now() override { return timeGetTime(); }
    void Sleep(uint32_t milliseconds) override { vermaline::Sleep(milliseconds); }
    // True only when the event was signalled. A timeout gives false, which Wait treats as the
    // delay having run out.
    bool Wait(TEvent& event, uint32_t milliseconds) override {
        return event.WaitFor(milliseconds) == TEvent::TWaitResult::wrSignaled;
    }
    void Yield() override { std::this_thread::yield(); }
};

std::atomic<TGIFPaintClock*> installedClock{nullptr};

// Only a TBitmapCanvas can be read back. Any other canvas gives null, and BufferOf then keeps only
// the fill colour.
const TBitmap* CanvasBitmap(const TCanvas& canvas) {
    auto* bitmapCanvas = dynamic_cast<const TBitmapCanvas*>(&canvas);
    return bitmapCanvas ? &const_cast<TBitmapCanvas*>(bitmapCanvas)->Target() : nullptr;
}

// A bitmap of the rectangle's size filled with colour, holding what the canvas shows there
// when the canvas can be read.
std::unique_ptr<TBitmap> BufferOf(const TCanvas& canvas, const TRect& rect, TColor colour, bool copyCanvas) {
    auto buffer = std::make_unique<TBitmap>(rect.Width(), rect.Height());
    TBitmapCanvas& target = buffer->Canvas();
    target.CopyMode = TCopyMode::cmSrcCopy;
    target.Brush.Color = colour;
    target.Brush.Style = TBrushStyle::bsSolid;
    target.FillRect(Rect(0, 0, rect.Width(), rect.Height()));
    if (const TBitmap* source = copyCanvas ? CanvasBitmap(canvas) : nullptr)
        target.CopyRect(Rect(0, 0, rect.Width(), rect.Height()), *source, rect);
    return buffer;
}

// The tiles of a frame over an area of the given size: the frame's rectangle repeated every
// logical screen width and height.
std::vector<TRect> FrameTiles(const TGIFSubImage& frame, int screenWidth, int screenHeight, int width, int height) {
    std::vector<TRect> tiles;
    // A step of zero or less would never advance the loops below, so no tiles are returned.
    if (screenWidth <= 0 || screenHeight <= 0) return tiles;
    // Example: a frame at left 10 on a 50-wide screen, over a 120-wide area, gives tiles at left
    // 10, 60 and 110.
    for (int top = frame.Top(); top < height; top += screenHeight)
        for (int left = frame.Left(); left < width; left += screenWidth)
            tiles.push_back(Bounds(left, top, frame.Width(), frame.Height()));
    return tiles;
}

} // namespace

TGIFPaintClock& GIFPaintClock() {
    static TSystemPaintClock system;
    TGIFPaintClock* clock = installedClock.load();
    return clock ? *clock : system;
}

void SetGIFPaintClock(TGIFPaintClock* clock) { installedClock = clock; }

// ---- Painter ---------------------------------------------------------------------------------

TGIFPainter::TGIFPainter(TGIFPainter** owner, TGIFImage& image, TCanvas& canvas, const TRect& rect,
                         TGIFDrawOptions options)
    : image_(&image), canvas_(canvas), rect_(rect), options_(options), speedPercent_(image.AnimationSpeed()),
      owner_(owner) {
    // The painter is published to its owner before the thread exists. The destructor clears that
    // reference only if it still points here.
    if (owner_) *owner_ = this;
    // A worker gets its wake event and thread here, but Execute only begins running when Start is
    // called.
    if (IsAsync()) {
        wakeEvent_ = std::make_unique<TEvent>();
        thread_ = std::make_unique<TThread>([this] { Execute(); });
        thread_->OnTerminate = [this] { DoOnTerminate(); };
    }

    // Uses the image's paint colour when one is set, the window colour when there is no global
    // colour map, and otherwise the image's own background colour.
    if (image.PaintBackgroundColor != clNone)
        background_ = ColorToRGB(image.PaintBackgroundColor);
    else if (image.GlobalColorMap().EntryCount() == 0)
        background_ = ColorToRGB(clWindow);
    else
        background_ = image.GetBackgroundColor();

    // Every frame's disposal is scanned so that buffers are allocated only when a frame disposes
    // to background or previous, or when clearing on loop is asked for.
    bool background = options.Contains(TGIFDrawOption::goClearOnLoop);
    bool previous = false;
    for (const TGIFSubImage* frame : image.Images().Frames())
        for (const TGIFExtension* extension : frame->Extensions().Extensions())
            if (auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(extension)) {
                background |= DrawnDisposal(*gce) == TDisposalMethod::dmBackground;
                previous |= DrawnDisposal(*gce) == TDisposalMethod::dmPrevious;
            }
    // With transparency, the canvas content under the rectangle is kept, so background disposal
    // restores what was there rather than a flat colour.
    if (background && options.Contains(TGIFDrawOption::goTransparent))
        backgroundCopy_ = BufferOf(canvas, rect, background_, true);
    if (background || previous) {
        // The composite starts as a copy of the canvas. The scratch buffer is always overwritten
        // from the composite before use, so it needs no copy.
        compositeBuffer_ = BufferOf(canvas, rect, background_, true);
        scratchBuffer_ = BufferOf(canvas, rect, background_, false);
    }
}

TGIFPainter::~TGIFPainter() {
    Stop();
    // Joined before any member goes, the thread's own pointer too: the worker reads it, and
    // resetting the pointer would clear it before the join.
    if (thread_) thread_->StopAndJoin();
    if (owner_ && *owner_ == this) *owner_ = nullptr;
}

bool TGIFPainter::Terminated() const { return stopped_; }

void TGIFPainter::Start() {
    paused_ = false;
    if (!thread_) return;
    if (thread_->Started())
        wakeEvent_->SetEvent();
    else
        thread_->Start();
}

void TGIFPainter::Stop() {
    // The flag is set first so the worker sees it when woken below. CancelSynchronize withdraws a
    // queued call so the worker is not left waiting on the user-interface thread.
    stopped_ = true;
    if (thread_) {
        thread_->Terminate();
        thread_->CancelSynchronize();
    }
    if (wakeEvent_) wakeEvent_->SetEvent();
}

void TGIFPainter::Pause() {
    if (!thread_) return;
    paused_ = true;
    wakeEvent_->SetEvent();
}

void TGIFPainter::Restart() {
    // Works for both kinds of painter: the synchronous sleep loop and the worker's wait both check
    // restartRequested_, and Execute's outer loop then starts again from frame 0.
    restartRequested_ = true;
    paused_ = false;
    if (wakeEvent_) wakeEvent_->SetEvent();
}

void TGIFPainter::SetAnimationSpeed(int percent) {
    // Example: 1500 becomes 1000 and -5 becomes 0. At 0, a worker waits until it is woken.
    percent = std::clamp(percent, 0, 1000);
    if (percent == speedPercent_) return;
    speedPercent_ = percent;
    // A worker is woken so its current wait ends and the next wait uses the new speed. A
    // synchronous painter restarts its animation instead.
    if (wakeEvent_)
        wakeEvent_->SetEvent();
    else
        restartRequested_ = true;
}

void TGIFPainter::SetActiveImage(int index) {
    if (image_ && index >= 0 && index < image_->Images().Count()) activeFrame_ = index;
}

bool TGIFPainter::DoSynchronize(const std::function<void()>& method) {
    if (Terminated()) return false;
    if (!thread_) {
        method();
        return true;
    }
    // The guard decrements inCall_ even if method throws. While the call runs, Destroy can tell
    // that a handler is stopping its own painter.
    return thread_->Synchronize([&] {
        ++inCall_;
        struct Leave {
            std::atomic<int>& depth;
            ~Leave() { --depth; }
        } leave{inCall_};
        // Checked again on the user-interface thread, because Stop, or the list's destructor
        // clearing image_, can happen between queueing the call and running it.
        if (!Terminated() && image_) method();
    });
}

void TGIFPainter::FireEvent(const TGIFPainterEvent& handler) {
    if (!handler) return;
    DoSynchronize([&] { handler(*this); });
}

void TGIFPainter::Execute() {
    TGIFPaintClock& clock = Clock();
    const bool async = IsAsync();
    const bool animate = options_.Contains(TGIFDrawOption::goAnimate);
    const bool continuously = options_.Contains(TGIFDrawOption::goLoopContinously);
    try {
        // Set so the outer loop runs once. A restart requested during playback sets it again, and
        // playback repeats from frame 0.
        restartRequested_ = true;
        while (restartRequested_ && !Terminated()) {
            activeFrame_ = 0;
            FireEvent(StartPaintHandler);
            firstFramePainted_ = false;
            restartRequested_ = false;

            // loopsLeft stays 1 until a frame with a loop extension is painted. A value of -1
            // never counts down, so the animation loops until stopped.
            int loopsLeft = 1;
            int loopStart = 0;
            bool loopSeen = false;
            // A worker's first wait is 0, so it only yields before the first frame; a synchronous
            // painter starts with 1.
            int wait = async ? 0 : 1;
            previousDisposal_ = TDisposalMethod::dmNoDisposal;
            uint32_t lastTime = clock.Now();
            int carry = 0;

            while (loopsLeft != 0 || continuously) {
                if (Terminated() || restartRequested_) break;
                activeFrame_ = loopStart;
                if (firstFramePainted_) FireEvent(LoopHandler);
                bool painted = false;
                do {
                    if (Terminated() || restartRequested_) break;
                    if (!DoSynchronize([this] { PrepareFrame(); })) break;
                    if (activeFrame_ >= frameCount_) break;
                    if (frameEmpty_) {
                        // Nothing to show: go on with the next frame without waiting.
                        ++activeFrame_;
                        continue;
                    }
                    Wait(wait, carry, lastTime);
                    if (Terminated() || restartRequested_) break;
                    FireEvent(PaintHandler);
                    if (Terminated()) break;
                    if (!DoSynchronize([this] { PaintFrame(); })) break;
                    painted = true;
                    // Only the first loop extension painted sets the count, and later passes start
                    // at its frame. Example: a count of 2 gives two passes; a count of 0, or
                    // looping continuously, gives a worker -1.
                    if (frameLoops_ >= 0 && !loopSeen) {
                        loopSeen = true;
                        loopsLeft = frameLoops_;
                        if ((frameLoops_ == 0 || continuously) && async) loopsLeft = -1;
                        loopStart = activeFrame_;
                    }
                    if (Terminated()) break;

                    // Delays are in hundredths of a second. A frame without a delay uses
                    // GIFDefaultDelay; other delays are raised to GIFMinimumDelay. A synchronous
                    // painter, which blocks its caller, is also capped at GIFMaximumDelay.
                    wait = GIFDefaultDelay;
                    if (frameDelay_ != 0) {
                        wait = std::max(frameDelay_, GIFMinimumDelay);
                        if (!async) wait = std::min(wait, GIFMaximumDelay);
                    }

                    // If AfterPaintHandler chose a frame with SetActiveImage, that frame is shown
                    // next instead of the following one.
                    const int before = activeFrame_;
                    FireEvent(AfterPaintHandler);
                    if (Terminated()) break;
                    if (activeFrame_ == before) ++activeFrame_;
                } while (animate);
                // A pass that found no frame with pixels would only repeat itself.
                if (!painted) break;
                if (loopsLeft > 0) --loopsLeft;
                // Without both animation and looping, a single pass is all that runs.
                if (!(animate && options_.Contains(TGIFDrawOption::goLoop))) break;
            }
        }
        activeFrame_ = -1;
        FireEvent(EndPaintHandler);
    } catch (...) {
        // Any exception ends the painting. On a worker, DoOnTerminate shows the captured error.
        capturedError_ = std::current_exception();
        Stop();
    }
}

void TGIFPainter::Wait(int& wait, int& carry, uint32_t& lastTime) {
    TGIFPaintClock& clock = Clock();
    const bool async = IsAsync();
    if (wait < 1) {
        clock.Yield();
    } else {
        const uint32_t now = clock.Now();
        const int speed = speedPercent_;
        bool forever = false;
        // At speed 0, a worker waits until its event is set, as a speed change does. A synchronous
        // painter waits the longest delay instead of blocking forever.
        if (speed <= 0) {
            if (async)
                forever = true;
            else
                wait = GIFMaximumDelay * GIFDelayExp;
        } else {
            // Half of the time lost beyond the planned wait comes off this one.
            const int64_t late = static_cast<int64_t>(static_cast<int32_t>(now - lastTime)) - carry;
            // Example: with carry 100 and 140 ms elapsed since lastTime, late is 40, so planned is
            // wait times GIFDelayExp minus 20.
            const int64_t planned = static_cast<int64_t>(wait) * GIFDelayExp - late / 2;
            // These bounds keep planned times 100 within int32 for MulDiv. At speed 200, a planned
            // 80 becomes 40, and carry keeps that scaled wait so the next lateness can be
            // measured.
            if (planned >= INT32_MIN / 100 && planned <= INT32_MAX / 100) {
                wait = MulDiv(static_cast<int32_t>(planned), 100, speed);
                carry = wait;
            } else {
                wait = GIFMaximumDelay * GIFDelayExp;
                carry = 0;
            }
        }
        lastTime = now;
        if (async) {
            // When the event ends the wait rather than a timeout, carry and lastTime are reset so
            // the early end does not count as lateness.
            if ((wait > 0 || forever) && clock.Wait(*wakeEvent_, forever ? kInfinite : static_cast<uint32_t>(wait))) {
                carry = 0;
                lastTime = clock.Now();
            }
        } else {
            // Sleeps at most 100 ms at a time and subtracts the measured time. A Stop or Restart
            // made by the calls processed below therefore ends the wait within one slice.
            wait = std::max(wait, 1);
            while (wait > 0 && !Terminated() && !restartRequested_) {
                const uint32_t start = clock.Now();
                clock.Sleep(static_cast<uint32_t>(std::min(wait, 100)));
                wait -= static_cast<int>(clock.Now() - start);
                // Keep the calling thread's calls flowing while it sleeps.
                if (TSynchronizer::Instance().IsMainThread()) TSynchronizer::Instance().CheckSynchronize();
            }
        }
    }
    // A paused worker holds here until it is resumed, restarted or stopped.
    if (async && paused_) {
        while (paused_ && !Terminated() && !restartRequested_) clock.Wait(*wakeEvent_, kInfinite);
        carry = 0;
        lastTime = clock.Now();
    }
}

void TGIFPainter::PrepareFrame() {
    // Counted afresh for each frame, so Execute's end-of-pass test uses the image's current frame
    // count.
    frameCount_ = image_->Images().Count();
    const int index = activeFrame_;
    frameEmpty_ = index < 0 || index >= frameCount_ || image_->Images().Image(index)->Empty();
    // Rendered now, so the wait that follows absorbs the rendering time.
    if (!frameEmpty_) image_->Images().Image(index)->GetBitmap();
}

void TGIFPainter::PaintFrame() {
    const int index = activeFrame_;
    // Checked again against the current count, because this runs in a separate synchronised call
    // from PrepareFrame.
    if (index < 0 || index >= image_->Images().Count()) return;
    TGIFSubImage& frame = *image_->Images().Image(index);
    currentDisposal_ = TDisposalMethod::dmNoDisposal;
    // Stays -2 unless this frame has a loop extension. Only the first one found counts, while the
    // last graphic control extension sets the disposal.
    frameLoops_ = -2;
    for (const TGIFExtension* extension : frame.Extensions().Extensions()) {
        if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(extension)) {
            if (frameLoops_ < 0) frameLoops_ = loop->LoopCount;
        } else if (auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(extension)) {
            currentDisposal_ = DrawnDisposal(*gce);
        }
    }
    frameDelay_ = frame.ControlExtension() ? frame.ControlExtension()->GetDelay() : 0;
    if (compositeBuffer_)
        DoPaintFrame();
    else
        DoPaint();
    previousDisposal_ = currentDisposal_;
}

void TGIFPainter::DoPaint() {
    image_->Images().Image(activeFrame_)->Draw(canvas_, rect_, options_.Contains(TGIFDrawOption::goTransparent),
                                               options_.Contains(TGIFDrawOption::goTile));
    firstFramePainted_ = true;
}

void TGIFPainter::DoPaintFrame() {
    using enum TDisposalMethod;
    TGIFSubImage& frame = *image_->Images().Image(activeFrame_);
    const bool clearFirst = options_.Contains(TGIFDrawOption::goClearOnLoop) && activeFrame_ == 0;
    const TRect area = Rect(0, 0, rect_.Width(), rect_.Height());

    TBitmap* buffer = nullptr;
    bool onTarget = false;
    switch (currentDisposal_) {
    case dmNone:
    case dmNoDisposal:
    case dmBackground:
        buffer = compositeBuffer_.get();
        break;
    case dmPrevious:
        // After a frame that stayed, the composite already holds the picture to return to. This
        // frame is therefore drawn straight onto the canvas and never enters the composite.
        if (previousDisposal_ == dmNone || previousDisposal_ == dmNoDisposal) {
            onTarget = true;  // the composite stays without this frame
        } else {
            // Otherwise the composite is copied to scratch and the frame is drawn there, which
            // leaves the composite as it was before this frame.
            scratchBuffer_->Canvas().CopyMode = TCopyMode::cmSrcCopy;
            scratchBuffer_->Canvas().CopyRect(area, *compositeBuffer_, area);
            buffer = scratchBuffer_.get();
        }
        break;
    }
    // Any disposal outside the four cases leaves both unset, and nothing is drawn.
    if (!buffer && !onTarget) return;

    if (clearFirst) RestoreFrameArea();
    const bool transparent = options_.Contains(TGIFDrawOption::goTransparent);
    const bool tile = options_.Contains(TGIFDrawOption::goTile);
    if (buffer) {
        frame.Draw(buffer->Canvas(), area, transparent, tile);
        const TCopyMode mode = canvas_.CopyMode;
        canvas_.CopyMode = TCopyMode::cmSrcCopy;
        canvas_.CopyRect(rect_, *buffer, area);
        canvas_.CopyMode = mode;
    } else {
        frame.Draw(canvas_, rect_, transparent, tile);
    }
    // Background disposal clears the frame's area in the composite after the frame is shown, so
    // the next frame starts from the background there.
    if (currentDisposal_ == dmBackground) RestoreFrameArea();
    firstFramePainted_ = true;
}

void TGIFPainter::RestoreFrameArea() {
    TGIFSubImage& frame = *image_->Images().Image(activeFrame_);
    TBitmapCanvas& composite = compositeBuffer_->Canvas();
    const TRect area = Rect(0, 0, rect_.Width(), rect_.Height());
    const bool tile = options_.Contains(TGIFDrawOption::goTile);
    // The tiles lie in the buffer's own coordinates, like the frame's scaled rectangle.
    const std::vector<TRect> tiles =
        tile ? FrameTiles(frame, image_->Width(), image_->Height(), area.Width(), area.Height()) : std::vector<TRect>{};
    // A copy of the original canvas, when kept, restores the frame's area; otherwise the area is
    // filled with background_.
    if (options_.Contains(TGIFDrawOption::goTransparent) && backgroundCopy_) {
        composite.CopyMode = TCopyMode::cmSrcCopy;
        if (tile) {
            for (const TRect& t : tiles) composite.CopyRect(t, *backgroundCopy_, t);
        } else {
            const TRect r = frame.ScaleRect(area);
            composite.CopyRect(r, *backgroundCopy_, r);
        }
        return;
    }
    composite.Brush.Color = background_;
    composite.Brush.Style = TBrushStyle::bsSolid;
    if (tile) {
        for (const TRect& t : tiles) composite.FillRect(t);
    } else {
        composite.FillRect(frame.ScaleRect(area));
    }
}

void TGIFPainter::DoOnTerminate() {
    // Copied to a local first, since nothing of this object may be touched after Destroy. A null
    // image_, set by the list's destructor, skips the removal.
    TGIFImage* image = image_;
    if (capturedError_) ShowError(capturedError_);
    if (!image) return;
    image->Painters().Destroy(this);  // destroys this painter: nothing may follow
}

// ---- Painter list ----------------------------------------------------------------------------

TGIFPainterList::~TGIFPainterList() {
    // The painters are moved out under the lock and destroyed outside it, since each destructor
    // joins its thread.
    std::vector<std::unique_ptr<TGIFPainter>> painters;
    {
        std::lock_guard lock(mutex_);
        painters.swap(painters_);
    }
    // Clearing image_ makes pending synchronised calls skip their work and keeps DoOnTerminate
    // from calling back into this list.
    for (auto& painter : painters) painter->image_ = nullptr;
    painters.clear();  // stops and joins each
    TSynchronizer::Instance().Close(this);
    TSynchronizer::Instance().Reopen(this);
}

TGIFPainter* TGIFPainterList::Add(std::unique_ptr<TGIFPainter> painter) {
    std::lock_guard lock(mutex_);
    painter->serial_ = ++serials_;
    painters_.push_back(std::move(painter));
    return painters_.back().get();
}

void TGIFPainterList::Destroy(TGIFPainter* painter) {
    std::unique_ptr<TGIFPainter> taken;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(painters_.begin(), painters_.end(), [&](const auto& p) { return p.get() == painter; });
        if (it == painters_.end()) return;
        painter->Stop();
        if (!painter->IsAsync()) return;  // a synchronous painter is destroyed by the one running it
        // An inCall_ above 0 means one of the painter's own synchronised calls is running, and
        // deleting the painter now would destroy an object that is in use.
        if (painter->inCall_ > 0) {
            // Stopped from inside its own call (a handler): destroyed once that call is over.
            const uint64_t serial = painter->serial_;
            TSynchronizer::Instance().Queue(
                [this, painter, serial] {
                    std::unique_ptr<TGIFPainter> later;
                    {
                        std::lock_guard lock(mutex_);
                        // Matched on both address and serial, so the deferred call ignores a
                        // painter already removed, or a new one that reuses the address.
                        auto at = std::find_if(painters_.begin(), painters_.end(), [&](const auto& p) {
                            return p.get() == painter && p->serial_ == serial;
                        });
                        if (at == painters_.end()) return;
                        // Moved out under the lock and destroyed when later goes out of scope,
                        // after the lock is released.
                        later = std::move(*at);
                        painters_.erase(at);
                    }
                },
                this);
            return;
        }
        taken = std::move(*it);
        painters_.erase(it);
    }
    // Joined outside the lock.
}

std::unique_ptr<TGIFPainter> TGIFPainterList::Take(TGIFPainter* painter) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(painters_.begin(), painters_.end(), [&](const auto& p) { return p.get() == painter; });
    if (it == painters_.end()) return nullptr;
    std::unique_ptr<TGIFPainter> taken = std::move(*it);
    painters_.erase(it);
    return taken;
}

std::vector<TGIFPainter*> TGIFPainterList::Painters() {
    std::lock_guard lock(mutex_);
    std::vector<TGIFPainter*> result;
    for (const auto& p : painters_) result.push_back(p.get());
    return result;
}

int TGIFPainterList::Count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(painters_.size());
}

} // namespace vermaline
