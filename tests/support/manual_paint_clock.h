#pragma once
// A clock for the animation painters that only the test moves, so what a painter shows depends
// on the steps the test takes and never on real time or on how the threads are scheduled.
//
// A worker painter's timed wait lasts until the test moves the clock past its end (Advance,
// RunUntil) or the painter's event is set. A synchronous painter sleeps on the test's own thread,
// so its sleep moves the clock itself. In the late mode every timed wait is over at once.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include "platform/system/threads.h"
#include "gif/gif_painter.h"

namespace vermaline::test {

class TManualPaintClock : public TGIFPaintClock {
public:
    // Installs itself for the painters; the test stops its painters before the clock goes.
    TManualPaintClock() { SetGIFPaintClock(this); }
    ~TManualPaintClock() override { SetGIFPaintClock(nullptr); }
    TManualPaintClock(const TManualPaintClock&) = delete;
    TManualPaintClock& operator=(const TManualPaintClock&) = delete;

    uint32_t Now() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void Sleep(uint32_t ms) override {
        std::lock_guard lock(mutex_);
        sleeps_.push_back(ms);
        now_ += ms;
    }
    bool Wait(TEvent& event, uint32_t ms) override {
        Waiter waiter{&event, 0, ms != kInfinite};
        {
            std::lock_guard lock(mutex_);
            waits_.push_back(ms);
            if (waiter.timed && late_) {
                now_ += ms + overshoot_;
                return event.WaitFor(0) == TEvent::TWaitResult::wrSignaled;
            }
            waiter.end = now_ + (waiter.timed ? ms : 0);
            waiters_.push_back(&waiter);
        }
        TSynchronizer::Instance().Wake();  // the test may be waiting for this wait to begin
        event.WaitFor(kInfinite);
        std::lock_guard lock(mutex_);
        waiters_.remove(&waiter);
        return !waiter.ranOut;
    }
    void Yield() override {}

    // Moves the clock on by ms; the timed waits whose end it reaches end.
    void Advance(uint32_t ms) {
        std::lock_guard lock(mutex_);
        now_ += ms;
        for (Waiter* waiter : waiters_)
            if (waiter->timed && !waiter->ranOut && waiter->end <= now_) {
                waiter->ranOut = true;
                waiter->event->SetEvent();
            }
    }

    // On the user-interface thread: runs the painters' calls, and whenever a worker is in a timed
    // wait moves the clock to its end (and late milliseconds beyond), until done holds; false
    // when it does not within 10 s. done is checked after each call, before any wait runs out.
    // A wait that the painter's event cut short counts as in progress until the worker has gone
    // on: after waking a worker, a test waits for what the wake leads to before it runs on.
    bool RunUntil(const std::function<bool()>& done, uint32_t late = 0) {
        return TSynchronizer::Instance().WaitUntil(
            [&] {
                if (done()) return true;
                uint32_t left = kInfinite;
                {
                    std::lock_guard lock(mutex_);
                    for (const Waiter* waiter : waiters_)
                        if (waiter->timed && !waiter->ranOut) left = std::min(left, waiter->end - now_);
                }
                if (left != kInfinite) Advance(left + late);
                return false;
            },
            10000);
    }

    // Every timed wait is over as soon as it begins, late milliseconds late: the user-interface
    // thread comes back to the painter's calls later than each frame's delay.
    void SetLate(uint32_t late) {
        std::lock_guard lock(mutex_);
        late_ = true;
        overshoot_ = late;
    }

    // The lengths of the waits begun so far, in order (kInfinite: a wait only the event ends).
    std::vector<uint32_t> Waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    int InfiniteWaits() {
        const std::vector<uint32_t> all = Waits();
        return static_cast<int>(std::count(all.begin(), all.end(), kInfinite));
    }
    std::vector<uint32_t> Sleeps() {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    struct Waiter {
        TEvent* event;
        uint32_t end;
        bool timed;
        bool ranOut = false;
    };

    std::mutex mutex_;
    uint32_t now_ = 1000;
    bool late_ = false;
    uint32_t overshoot_ = 0;
    std::list<Waiter*> waiters_;
    std::vector<uint32_t> waits_;
    std::vector<uint32_t> sleeps_;
};

} // namespace vermaline::test
