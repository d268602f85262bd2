#pragma once
// The animation painter: shows an image's frames one after the other with their delays,
// disposal methods and loop count, either in the calling thread or in a worker thread.
//
// A worker painter keeps only its timing loop on its own thread. Everything that reads or draws
// the image (frame data, rendering, the target canvas, the handlers) runs on the user-interface
// thread through synchronised calls; stopping withdraws the pending call and joins the thread.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/image/graphics_types.h"
#include "platform/system/threads.h"
#include "gif/gif_types.h"

namespace vermaline {

class TBitmap;
class TCanvas;
class TGIFGraphicControlExtension;
class TGIFImage;
class TGIFPainter;

using TGIFPainterEvent = std::function<void(TGIFPainter& sender)>;

// The disposal a frame is drawn with: the reserved values 4-7 count as "none", as other
// decoders treat them.
TDisposalMethod DrawnDisposal(const TGIFGraphicControlExtension& extension);

// The clock and the waits of painters; tests install one that does not use real time.
class TGIFPaintClock {
public:
    virtual ~TGIFPaintClock() = default;
    virtual uint32_t Now() = 0;  // milliseconds
    virtual void Sleep(uint32_t milliseconds) = 0;
    // Waits on event at most milliseconds (kInfinite: until set); true when the event ended it.
    virtual bool Wait(TEvent& event, uint32_t milliseconds) = 0;
    virtual void Yield() = 0;
};
// The clock painters use: the system's unless one is installed (null restores the system's).
TGIFPaintClock& GIFPaintClock();
void SetGIFPaintClock(TGIFPaintClock* clock);

class TGIFPainter {
public:
    // owner, when given, receives the painter and is cleared when the painter ends.
    TGIFPainter(TGIFPainter** owner, TGIFImage& image, TCanvas& canvas, const TRect& rect, TGIFDrawOptions options);
    ~TGIFPainter();
    TGIFPainter(const TGIFPainter&) = delete;
    TGIFPainter& operator=(const TGIFPainter&) = delete;

    // Starts a worker painter, or lets a paused one go on.
    void Start();
    // Ends the painting: a worker's wait is cut short and its pending drawing withdrawn.
    void Stop();
    void Pause();
    void Restart();
    void SetAnimationSpeed(int percent);
    int AnimationSpeed() const { return speedPercent_; }
    int ActiveFrame() const { return activeFrame_; }
    // Sets the frame shown next (from a handler), when it exists.
    void SetActiveImage(int index);
    bool Terminated() const;
    bool IsAsync() const { return options_.Contains(TGIFDrawOption::goAsync); }
    bool FirstFramePainted() const { return firstFramePainted_; }
    const TCanvas& TargetCanvas() const { return canvas_; }
    const TRect& TargetRect() const { return rect_; }

    // Runs the animation in the calling thread (a synchronous painter) or on the worker.
    void Execute();
    // The error that ended the painting, if any.
    std::exception_ptr CapturedError() const { return capturedError_; }
    // The clock this painter reads and waits with, instead of GIFPaintClock's (null: that one).
    // Set before Execute runs.
    void SetClock(TGIFPaintClock* clock) { clock_ = clock; }

    TGIFPainterEvent StartPaintHandler;
    TGIFPainterEvent PaintHandler;
    TGIFPainterEvent AfterPaintHandler;
    TGIFPainterEvent LoopHandler;
    TGIFPainterEvent EndPaintHandler;

private:
    friend class TGIFPainterList;
    // Runs method on the user-interface thread (directly for a synchronous painter); false once
    // terminated or withdrawn.
    bool DoSynchronize(const std::function<void()>& method);
    void FireEvent(const TGIFPainterEvent& handler);
    // On the user-interface thread: whether the frame can be painted; renders it in advance.
    void PrepareFrame();
    // On the user-interface thread: reads the frame's loop extension, disposal and delay, then
    // draws it.
    void PaintFrame();
    void DoPaint();
    void DoPaintFrame();
    void RestoreFrameArea();
    void Wait(int& wait, int& carry, uint32_t& lastTime);
    // Unlinks the painter from its image and owner reference (user-interface thread).
    void DoOnTerminate();
    bool Canceled() const;
    TGIFPaintClock& Clock() const { return clock_ ? *clock_ : GIFPaintClock(); }

    TGIFImage* image_;
    TCanvas& canvas_;
    TRect rect_;
    TGIFDrawOptions options_;
    std::atomic<int> speedPercent_;
    std::atomic<int> activeFrame_{-1};
    TDisposalMethod currentDisposal_ = TDisposalMethod::dmNoDisposal;
    TDisposalMethod previousDisposal_ = TDisposalMethod::dmNoDisposal;
    std::unique_ptr<TBitmap> compositeBuffer_;
    std::unique_ptr<TBitmap> scratchBuffer_;
    std::unique_ptr<TBitmap> backgroundCopy_;
    TColor background_ = clWhite;
    std::atomic<bool> restartRequested_{false};
    std::atomic<bool> firstFramePainted_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> stopped_{false};
    TGIFPainter** owner_;
    std::exception_ptr capturedError_;
    TGIFPaintClock* clock_ = nullptr;

    // What the user-interface thread found out about the active frame for the worker.
    int frameCount_ = 0;
    bool frameEmpty_ = true;
    int frameDelay_ = 0;   // hundredths of a second, 0 when none
    int frameLoops_ = -2;  // the frame's loop count, -2 when it has no loop extension

    uint64_t serial_ = 0;         // tells a painter from a later one at the same address
    std::atomic<int> inCall_{0};  // depth of this painter's calls running on the UI thread

    std::unique_ptr<TEvent> wakeEvent_;
    // Last: destroyed first, so the worker is joined while everything it uses still exists.
    std::unique_ptr<TThread> thread_;
};

// The image's live painters, under one lock. The list owns them: a worker painter that ends is
// removed and destroyed on the user-interface thread; destroying the list stops and joins them.
class TGIFPainterList {
public:
    TGIFPainterList() = default;
    ~TGIFPainterList();
    TGIFPainterList(const TGIFPainterList&) = delete;
    TGIFPainterList& operator=(const TGIFPainterList&) = delete;

    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(mutex_); }
    TGIFPainter* Add(std::unique_ptr<TGIFPainter> painter);
    // Removes and destroys the painter (its thread is joined). A painter whose own call is
    // running (a handler stopping its painter) is stopped and destroyed once that call is over.
    void Destroy(TGIFPainter* painter);
    // Removes the painter without destroying it.
    std::unique_ptr<TGIFPainter> Take(TGIFPainter* painter);
    std::vector<TGIFPainter*> Painters();
    int Count();

private:
    std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<TGIFPainter>> painters_;
    uint64_t serials_ = 0;
};

} // namespace vermaline
