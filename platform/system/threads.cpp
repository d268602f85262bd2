#include "platform/system/threads.h"

#include <algorithm>
#include <cstdio>

#include "base/exceptions.h"

namespace vermaline {

uint32_t timeGetTime() {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void TEvent::SetEvent() {
    {
        std::lock_guard lock(mutex_);
        signaled_ = true;
    }
    signal_.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard lock(mutex_);
    signaled_ = false;
}

TEvent::TWaitResult TEvent::WaitFor(uint32_t timeout) {
    std::unique_lock lock(mutex_);
    if (timeout == kInfinite) {
        signal_.wait(lock, [&] { return signaled_; });
    } else if (!signal_.wait_for(lock, std::chrono::milliseconds(timeout), [&] { return signaled_; })) {
        return TWaitResult::wrTimeout;
    }
    signaled_ = false;
    return TWaitResult::wrSignaled;
}

namespace {

std::mutex displayMutex;
std::function<void(const std::string&)>& Display() {
    static std::function<void(const std::string&)> display;
    return display;
}

} // namespace

void SetErrorDisplay(std::function<void(const std::string& message)> display) {
    std::lock_guard lock(displayMutex);
    Display() = std::move(display);
}

void ShowError(const std::exception_ptr& error) {
    std::string message;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Erreur inconnue";
    }
    std::function<void(const std::string&)> display;
    {
        std::lock_guard lock(displayMutex);
        display = Display();
    }
    if (display)
        display(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

// A call handed to the user-interface thread; the queue and a waiting thread share it.
struct TSynchronizer::Call {
    std::function<void()> queued;
    const std::function<void()>* method = nullptr;
    const void* owner = nullptr;
    bool synchronous = false;
    std::exception_ptr error;
    bool done = false;
    bool withdrawn = false;
    std::mutex mutex;
    std::condition_variable finished;

    void Complete(bool wasWithdrawn) {
        {
            std::lock_guard lock(mutex);
            done = true;
            withdrawn = wasWithdrawn;
        }
        finished.notify_one();
    }
};

TSynchronizer::TSynchronizer() : mainThread_(std::this_thread::get_id()) {}

TSynchronizer& TSynchronizer::Instance() {
    static TSynchronizer instance;
    return instance;
}

void TSynchronizer::SetMainThread() { mainThread_ = std::this_thread::get_id(); }

bool TSynchronizer::IsMainThread() const { return std::this_thread::get_id() == mainThread_.load(); }

bool TSynchronizer::Enqueue(std::shared_ptr<Call> call) {
    std::function<void()> notify;
    {
        std::lock_guard lock(mutex_);
        if (call->owner && closed_.count(call->owner)) return false;
        pending_.push_back(std::move(call));
        notify = notifier_;
    }
    arrived_.notify_all();
    if (notify) notify();
    return true;
}

bool TSynchronizer::Synchronize(const std::function<void()>& method, const void* owner) {
    if (IsMainThread()) {
        method();
        return true;
    }
    auto call = std::make_shared<Call>();
    call->method = &method;
    call->owner = owner;
    call->synchronous = true;
    if (!Enqueue(call)) return false;
    std::exception_ptr error;
    {
        std::unique_lock lock(call->mutex);
        call->finished.wait(lock, [&] { return call->done; });
        if (call->withdrawn) return false;
        // Taken out, so the error is released by this thread alone, not by the queue's copy.
        error = std::move(call->error);
    }
    if (error) std::rethrow_exception(error);
    return true;
}

void TSynchronizer::SetArrivalNotifier(std::function<void()> notify) {
    std::lock_guard lock(mutex_);
    notifier_ = std::move(notify);
}

void TSynchronizer::Queue(std::function<void()> method, const void* owner) {
    auto call = std::make_shared<Call>();
    call->queued = std::move(method);
    call->owner = owner;
    Enqueue(std::move(call));
}

void TSynchronizer::Close(const void* owner) {
    std::vector<std::shared_ptr<Call>> withdrawn;
    {
        std::lock_guard lock(mutex_);
        closed_.insert(owner);
        auto keep = std::stable_partition(pending_.begin(), pending_.end(), [&](const std::shared_ptr<Call>& c) { return c->owner != owner; });
        withdrawn.assign(std::make_move_iterator(keep), std::make_move_iterator(pending_.end()));
        pending_.erase(keep, pending_.end());
    }
    for (const std::shared_ptr<Call>& call : withdrawn)
        if (call->synchronous) call->Complete(true);
}

void TSynchronizer::Reopen(const void* owner) {
    std::lock_guard lock(mutex_);
    closed_.erase(owner);
}

bool TSynchronizer::RunNextCall() {
    // The calls belong to the user-interface thread; another thread leaves them where they are.
    if (!IsMainThread()) return false;
    // One call at a time: a call may withdraw or destroy the calls queued behind it.
    std::shared_ptr<Call> call;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        call = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    if (call->synchronous) {
        try {
            (*call->method)();
        } catch (...) {
            call->error = std::current_exception();
        }
        call->Complete(false);
    } else {
        try {
            call->queued();
        } catch (...) {
            ShowError(std::current_exception());
        }
    }
    return true;
}

bool TSynchronizer::CheckSynchronize() {
    bool ran = false;
    while (RunNextCall()) ran = true;
    return ran;
}

bool TSynchronizer::RunCallsUntil(const std::function<bool()>& done) {
    // The condition is checked after each call: a worker whose calls follow each other closely
    // keeps the queue busy, and the state the caller waits for (a painter's first frame) may only
    // last until the next call.
    if (done()) return true;
    while (RunNextCall())
        if (done()) return true;
    return false;
}

bool TSynchronizer::WaitUntil(const std::function<bool()>& done, uint32_t timeout) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    // Another thread does not run the calls, so they do not wake it either.
    const bool runsCalls = IsMainThread();
    for (;;) {
        uint64_t wakes;
        {
            std::lock_guard lock(mutex_);
            wakes = wakeCount_;  // read first: a Wake after this point ends the wait below
        }
        if (RunCallsUntil(done)) return true;
        std::unique_lock lock(mutex_);
        auto ready = [&] { return (runsCalls && !pending_.empty()) || wakeCount_ != wakes; };
        if (timeout == kInfinite) {
            arrived_.wait(lock, ready);
        } else if (!arrived_.wait_until(lock, deadline, ready)) {
            lock.unlock();
            return RunCallsUntil(done);
        }
    }
}

void TSynchronizer::Wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakeCount_;
    }
    arrived_.notify_all();
}

TThread::TThread(std::function<void()> execute) : execute_(std::move(execute)) {}

TThread::~TThread() {
    StopAndJoin();
    TSynchronizer::Instance().Reopen(this);
    // A termination call still queued would reach a destroyed object.
    TSynchronizer& sync = TSynchronizer::Instance();
    sync.Close(&terminationKey_);
    sync.Reopen(&terminationKey_);
}

void TThread::StopAndJoin() {
    Terminate();
    TSynchronizer& sync = TSynchronizer::Instance();
    sync.Close(this);
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();  // a body that destroys its own thread object: nothing left to wait for
        else
            thread_.join();
    }
}

void TThread::Start() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
    std::exception_ptr error;
    try {
        execute_();
    } catch (...) {
        error = std::current_exception();
    }
    // Nobody waits for a thread's failure: it goes to the error display. Handed over only once
    // the handler has ended and moved, never copied, so this thread has let go of the exception
    // before the user-interface thread reads and frees it (ThreadSanitizer saw the handler's end
    // free it while the error display read it).
    if (error) TSynchronizer::Instance().Queue([error = std::move(error)] { ShowError(error); });
    // Tagged apart from the synchronised calls: cancelling those does not withdraw it, only
    // destroying the thread does.
    if (OnTerminate) TSynchronizer::Instance().Queue(OnTerminate, &terminationKey_);
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    finishedSignal_.notify_all();
    TSynchronizer::Instance().Wake();
}

void TThread::WaitFor() {
    if (!started_) return;
    TSynchronizer& sync = TSynchronizer::Instance();
    if (sync.IsMainThread()) {
        sync.WaitUntil([this] { return finished_.load(); });
    } else {
        std::unique_lock lock(mutex_);
        finishedSignal_.wait(lock, [this] { return finished_.load(); });
    }
    if (thread_.joinable()) thread_.join();
}

} // namespace vermaline
