// Threads, the auto-reset event and the queue of calls handed to the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/exceptions.h"
#include "platform/system/threads.h"

namespace vermaline {
namespace {

// The fixture marks the test thread as the main thread, so synchronised calls run here, and it
// collects error-display messages in shown. TearDown drains pending calls before removing the
// display, so no queued call outlives the test's variables.
class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        TSynchronizer::Instance().SetMainThread();
        SetErrorDisplay([this](const std::string& m) { shown.push_back(m); });
    }
    void TearDown() override {
        TSynchronizer::Instance().CheckSynchronize();
        SetErrorDisplay(nullptr);
    }
    std::vector<std::string> shown;
};

TEST_F(Threads, StartTerminateWaitFor) {
    std::atomic<int> rounds{0};
    // self is set after construction because the body needs its own thread object; the body runs
    // only after Start, so it sees self already set.
    TThread* self = nullptr;
    TThread thread([&] {
        while (!self->Terminated()) {
            ++rounds;
            std::this_thread::yield();
        }
    });
    self = &thread;
    EXPECT_FALSE(thread.Started());
    thread.Start();
    while (rounds == 0) std::this_thread::yield();
    // Terminate only sets the flag the body polls; WaitFor then joins, after which Finished is
    // true.
    thread.Terminate();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
}

TEST_F(Threads, ANeverStartedThreadNeverRunsItsBody) {
    bool ran = false;
    { TThread thread([&] { ran = true; }); }
    // Destroying a thread that was never started must not run its body.
    EXPECT_FALSE(ran);
}

// The thread is the owner's last member: destroying the owner stops and joins the body before
// the members it uses go (ASan and TSan see the body touch freed memory otherwise).
struct Owner {
    std::vector<int> data;
    std::atomic<bool> running{false};
    TThread thread{[this] {
        running = true;
        while (!thread.Terminated()) {
            data.push_back(1);
            if (data.size() > 1000) data.clear();
        }
    }};
};

TEST_F(Threads, DestroyingTheOwnerJoinsBeforeItsMembersGo) {
    auto owner = std::make_unique<Owner>();
    owner->thread.Start();
    while (!owner->running) std::this_thread::yield();
    // reset runs the TThread destructor first, and it must terminate and join before data is
    // destroyed.
    owner.reset();
    SUCCEED();
}

// Synchronize blocks the worker until the main thread runs the call. Here the main thread sits in
// WaitFor, so WaitFor itself has to run queued calls, or both threads would wait forever.
TEST_F(Threads, SynchronisedCallsRunOnTheMainThreadWhileItWaits) {
    std::vector<std::thread::id> ranOn;
    bool failed = false;
    TThread* self = nullptr;
    TThread thread([&] {
        // Synchronize returns true once the call has run on the main thread.
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(self->Synchronize([&] { ranOn.push_back(std::this_thread::get_id()); }));
        try {
            // An exception thrown by the call is thrown again in the worker that asked for it.
            self->Synchronize([] { throw EInvalidGraphic("x"); });
        } catch (const EInvalidGraphic& e) {
            failed = std::string(e.what()) == "x";
        }
    });
    self = &thread;
    thread.Start();
    thread.WaitFor();
    ASSERT_EQ(ranOn.size(), 3u);
    for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_TRUE(failed) << "the method's error is passed back to the thread that asked";
}

TEST_F(Threads, APendingSynchronisedCallIsWithdrawnWhenTheThreadGoes) {
    std::atomic<bool> asked{false};
    std::atomic<int> result{-1};
    bool ran = false;
    {
        TThread* self = nullptr;
        TThread thread([&] {
            asked = true;
            // The main thread never pumps, so this call is withdrawn when the thread is destroyed,
            // and Synchronize returns false.
            result = self->Synchronize([&] { ran = true; }) ? 1 : 0;
            // Refused at once from now on: the thread cannot block its own destruction.
            if (self->Synchronize([&] { ran = true; })) result = 2;
        });
        self = &thread;
        thread.Start();
        while (!asked) std::this_thread::yield();
        // The main thread does not pump: destroying the thread must not wait for the call.
    }
    EXPECT_EQ(result, 0);
    // The queue is empty afterwards: CheckSynchronize returns false when it ran nothing.
    EXPECT_FALSE(TSynchronizer::Instance().CheckSynchronize());
    EXPECT_FALSE(ran);
}

TEST_F(Threads, CancelSynchronizeRefusesLaterCallsButNotTheTerminationCall) {
    std::atomic<bool> cancelled{false};
    std::atomic<int> refused{0};
    TThread* self = nullptr;
    TThread thread([&] {
        while (!cancelled) std::this_thread::yield();
        for (int i = 0; i < 2; ++i) refused += self->Synchronize([] {}) ? 0 : 1;
    });
    self = &thread;
    bool terminated = false;
    thread.OnTerminate = [&] { terminated = true; };
    thread.Start();
    // The cancel comes before the body leaves its spin, so both of its Synchronize calls come
    // after it and are refused.
    thread.CancelSynchronize();
    cancelled = true;
    thread.WaitFor();
    EXPECT_EQ(refused, 2);
    // OnTerminate was still queued despite the cancel, and it runs here.
    TSynchronizer::Instance().CheckSynchronize();
    EXPECT_TRUE(terminated) << "the termination call is not a synchronised call";
}

// OnTerminate runs on the main thread and may destroy the thread; WaitUntil runs queued calls
// until the pointer is null or 10000 ms have passed.
TEST_F(Threads, FreeOnTerminateDestroysTheThreadOnTheMainThread) {
    auto thread = std::make_unique<TThread>([] {});
    std::thread::id terminatedOn;
    thread->OnTerminate = [&] {
        terminatedOn = std::this_thread::get_id();
        thread.reset();  // joins a thread whose body has ended
    };
    thread->Start();
    EXPECT_TRUE(TSynchronizer::Instance().WaitUntil([&] { return thread == nullptr; }, 10000));
    EXPECT_EQ(terminatedOn, std::this_thread::get_id());
}

TEST_F(Threads, OnTerminateIsNotRunAfterTheThreadWasDestroyed) {
    bool ran = false;
    {
        TThread thread([] {});
        thread.OnTerminate = [&] { ran = true; };
        thread.Start();
        while (!thread.Finished()) std::this_thread::yield();
    }
    // The thread finished before it was destroyed, so OnTerminate was queued, but destroying the
    // thread withdrew it.
    TSynchronizer::Instance().CheckSynchronize();
    EXPECT_FALSE(ran);
}

// A body exception that nobody waits for goes to the error display, and so do exceptions from
// queued calls; EAbort is silent. The body's message comes first.
TEST_F(Threads, FailuresNobodyWaitsForGoToTheErrorDisplay) {
    TThread thread([] { throw EInvalidGraphic("corps"); });
    thread.Start();
    thread.WaitFor();
    TSynchronizer::Instance().Queue([] { throw EAbort(); });
    TSynchronizer::Instance().Queue([] { throw EConvertError("appel"); });
    TSynchronizer::Instance().CheckSynchronize();
    EXPECT_EQ(shown, (std::vector<std::string>{"corps", "appel"})) << "the silent abort is not shown";
}

TEST_F(Threads, OnlyTheUserInterfaceThreadRunsTheCalls) {
    bool ran = false;
    TSynchronizer::Instance().Queue([&] { ran = true; });
    // CheckSynchronize on another thread runs nothing and returns false; on the main thread it
    // runs the call and returns true.
    std::thread other([] { EXPECT_FALSE(TSynchronizer::Instance().CheckSynchronize()); });
    other.join();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(TSynchronizer::Instance().CheckSynchronize());
    EXPECT_TRUE(ran);
}

TEST_F(Threads, WaitUntilWakesOnCallsAndOnWake) {
    std::atomic<bool> flag{false};
    int calls = 0;
    std::thread worker([&] {
        TSynchronizer::Instance().Queue([&] { ++calls; });
        flag = true;
        // Setting the flag queues nothing, so Wake is what lets a waiting WaitUntil check its
        // condition again.
        TSynchronizer::Instance().Wake();
    });
    EXPECT_TRUE(TSynchronizer::Instance().WaitUntil([&] { return flag.load() && calls == 1; }));
    worker.join();
    // With a condition that never holds, WaitUntil returns false after the 20 ms time-out.
    EXPECT_FALSE(TSynchronizer::Instance().WaitUntil([] { return false; }, 20)) << "gives up after the time-out";
}

// What a waiter waits for may hold only until the next call (a painter's first frame before the
// second is painted over it), so no call runs once the condition holds.
TEST_F(Threads, WaitUntilChecksItsConditionAfterEachCall) {
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i) TSynchronizer::Instance().Queue([&ran, i] { ran.push_back(i); });
    // The condition is checked after each call, so waiting stops after call 0 while 1 and 2 stay
    // queued.
    EXPECT_TRUE(TSynchronizer::Instance().WaitUntil([&] { return !ran.empty(); }, 10000));
    EXPECT_EQ(ran, std::vector<int>{0});
    // Even with a time-out of 0, queued calls still run one at a time with a check after each, so
    // waiting stops after call 1.
    EXPECT_TRUE(TSynchronizer::Instance().WaitUntil([&] { return ran.size() == 2; }, 0)) << "also once the time is up";
    EXPECT_EQ(ran, (std::vector<int>{0, 1}));

    TSynchronizer::Instance().CheckSynchronize();
    EXPECT_EQ(ran.size(), 3u);
}

TEST(Events, AutoResetAndTimeouts) {
    TEvent event;
    EXPECT_EQ(event.WaitFor(1), TEvent::TWaitResult::wrTimeout);
    event.SetEvent();
    event.SetEvent();
    // The event is auto-reset: two SetEvent calls before a wait release only one wait.
    EXPECT_EQ(event.WaitFor(0), TEvent::TWaitResult::wrSignaled);
    EXPECT_EQ(event.WaitFor(0), TEvent::TWaitResult::wrTimeout) << "one signal releases one wait";
    event.SetEvent();
    event.ResetEvent();
    // ResetEvent clears a pending signal.
    EXPECT_EQ(event.WaitFor(0), TEvent::TWaitResult::wrTimeout);

    const uint32_t start = timeGetTime();
    EXPECT_EQ(event.WaitFor(30), TEvent::TWaitResult::wrTimeout);
    // A 25 ms floor for a 30 ms wait allows for timer granularity.
    EXPECT_GE(timeGetTime() - start, 25u);

    std::thread setter([&] { event.SetEvent(); });
    // With kInfinite the wait lasts until the other thread signals.
    EXPECT_EQ(event.WaitFor(kInfinite), TEvent::TWaitResult::wrSignaled);
    setter.join();
}

} // namespace
} // namespace vermaline
