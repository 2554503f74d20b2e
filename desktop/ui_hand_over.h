// The hand-over from a worker thread to the UI thread: the worker asks the UI thread to run
// a function and waits until it has. Everything a batch run does to rows, windows and boxes
// passes through here. The window supplies the wake-up (a queued signal, a posted message)
// that brings a request to its event loop.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

namespace hushtail {

// Why it cannot deadlock: the worker waits only for the UI thread, one request at a time,
// and the UI thread never waits for the worker while the event loop runs. The one place
// that must wait, ServeUntilFinished (a window going away during a run), serves the
// worker's requests itself while it waits, without needing the event loop.
class UiHandOver {
  public:
    // Made on the UI thread. wake is called on the worker after a request is handed over;
    // it must see to it that the UI thread calls ServeQueued soon, and must not wait.
    explicit UiHandOver(std::function<void()> wake);

    // Runs f on the UI thread and waits for its result. On the UI thread it just runs f.
    template <typename F>
    auto Call(F f) -> decltype(f());

    // Worker side, before a run and at its very end.
    void WorkerStarted();
    void WorkerFinished();

    // UI side, on a wake-up: runs the waiting request, if nobody has taken it up yet.
    void ServeQueued();
    // UI side: carries out the worker's requests until WorkerFinished.
    void ServeUntilFinished();

  private:
    void CallOnUiThread(const std::function<void()>& task);
    bool ServePending(std::unique_lock<std::mutex>& lock);

    const std::thread::id uiThread_;
    const std::function<void()> wake_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The request waiting for the UI thread, and whether the UI thread has taken it up. A
    // request is taken once: a second wake-up for it, delivered by a nested event loop (a
    // message box runs one) while it runs, finds it taken and does nothing.
    const std::function<void()>* pending_ = nullptr;
    bool taken_ = false;
    bool workerFinished_ = true;
};

template <typename F>
auto UiHandOver::Call(F f) -> decltype(f()) {
    if (std::this_thread::get_id() == uiThread_) {
        return f();
    }
    using Result = decltype(f());
    if constexpr (std::is_void_v<Result>) {
        CallOnUiThread(f);
    } else {
        Result result{};
        CallOnUiThread([&] { result = f(); });
        return result;
    }
}

}  // namespace hushtail
