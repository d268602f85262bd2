#pragma once
// Threads, events and the queue of calls that worker threads hand to the user-interface thread.
//
// A worker never touches what belongs to the user-interface thread: it hands calls to the queue
// (Synchronize waits for the call, Queue does not), and the user-interface thread runs them from
// its event loop or while it waits (WaitUntil, TThread::WaitFor). Calls are tagged with the thread
// that made them, so a thread being destroyed can withdraw its pending calls and refuse new ones:
// its destructor never waits for a call the user-interface thread will not run.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vermaline {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Milliseconds since an arbitrary start, like the multimedia clock.
uint32_t timeGetTime();
void Sleep(uint32_t milliseconds);

// An auto-reset event: one SetEvent releases one wait.
class TEvent {
public:
    enum class TWaitResult : uint8_t { wrSignaled, wrTimeout };
    void SetEvent();
    void ResetEvent();
    // Waits at most timeout milliseconds (kInfinite: no limit).
    TWaitResult WaitFor(uint32_t timeout);
    static constexpr uint32_t kInfinite = vermaline::kInfinite;

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool signaled_ = false;
};

// The application's error display for errors that no caller is waiting for: failures of queued
// calls and of thread bodies, and errors that worker threads capture. The GUI shows a message
// box; without a display the message goes to standard error. The silent abort is not shown.
void SetErrorDisplay(std::function<void(const std::string& message)> display);
// Shows error (on the calling thread, which should be the user-interface thread).
void ShowError(const std::exception_ptr& error);

class TSynchronizer {
public:
    static TSynchronizer& Instance();
    // Marks the calling thread as the user-interface thread.
    void SetMainThread();
    bool IsMainThread() const;

    // Runs method on the user-interface thread and waits for it; on that thread itself it runs at
    // once. Exceptions of the method are passed back. Returns false, without running method,
    // when the call was withdrawn (Close) before the user-interface thread ran it.
    bool Synchronize(const std::function<void()>& method, const void* owner = nullptr);
    // Hands method to the user-interface thread without waiting. Its errors go to ShowError.
    void Queue(std::function<void()> method, const void* owner = nullptr);
    // Withdraws the pending calls of owner (their Synchronize returns false) and refuses its
    // later calls until Reopen.
    void Close(const void* owner);
    void Reopen(const void* owner);

    // Called on the calling thread each time a call arrives, so an event loop can schedule
    // CheckSynchronize instead of polling.
    void SetArrivalNotifier(std::function<void()> notify);

    // Runs the pending calls (on the user-interface thread only); returns whether any ran.
    bool CheckSynchronize();
    // Runs pending calls (on the user-interface thread) until done() holds or timeout
    // milliseconds have passed. done() is checked after each call, so no call runs once it holds;
    // between checks it sleeps until a call arrives (user-interface thread) or Wake is called.
    // Returns done().
    bool WaitUntil(const std::function<bool()>& done, uint32_t timeout = kInfinite);
    // Wakes WaitUntil so it checks its condition again.
    void Wake();

private:
    struct Call;
    TSynchronizer();
    bool Enqueue(std::shared_ptr<Call> call);
    // Runs the oldest pending call (user-interface thread only); false when there was none.
    bool RunNextCall();
    // Runs pending calls one by one until done() holds (true) or none is left (false).
    bool RunCallsUntil(const std::function<bool()>& done);
    std::atomic<std::thread::id> mainThread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::shared_ptr<Call>> pending_;
    std::set<const void*> closed_;
    std::function<void()> notifier_;
    uint64_t wakeCount_ = 0;
};

// A thread whose body is a callable, created suspended. The object that owns the thread declares
// it after everything the body uses, so the thread is stopped and joined before those members go:
// destroying the thread terminates it, withdraws its synchronised calls and joins it.
class TThread {
public:
    explicit TThread(std::function<void()> execute);
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    ~TThread();

    void Start();
    bool Started() const { return started_; }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }
    // Waits for the body to end; on the user-interface thread it runs synchronised calls meanwhile.
    void WaitFor();
    // Terminates, withdraws the pending synchronised call (refusing later ones) and joins.
    void StopAndJoin();

    // From the body: runs method on the user-interface thread; false when withdrawn or refused.
    bool Synchronize(const std::function<void()>& method) { return TSynchronizer::Instance().Synchronize(method, this); }
    // Withdraws the pending synchronised call and refuses later ones.
    void CancelSynchronize() { TSynchronizer::Instance().Close(this); }

    // Queued to the user-interface thread once the body has ended, also after CancelSynchronize;
    // it may destroy the thread object (free on terminate). Not run when the thread is destroyed
    // first.
    std::function<void()> OnTerminate;

private:
    void Run();
    std::function<void()> execute_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable finishedSignal_;
    char terminationKey_ = 0;  // tags the termination call, apart from the synchronised calls
    std::thread thread_;
};

} // namespace vermaline
