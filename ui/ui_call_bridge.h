// The hand-over from a worker thread to the UI thread: the worker asks the UI thread to run
// a function and waits until it has. Everything a batch run does to widgets, rows and boxes
// passes through here.
#pragma once

#include <QObject>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <type_traits>

// Why it cannot deadlock: the worker waits only for the UI thread, one request at a time,
// and the UI thread never waits for the worker while the event loop runs. The one place
// that must wait, ServeUntilFinished (a window going away during a run), serves the
// worker's requests itself while it waits, without needing the event loop.
//
// A standard mutex and condition variable carry the requests, so thread checkers see the
// hand-over; the queued wake-up that brings a request to the event loop carries no data.
class UiCallBridge : public QObject {
    Q_OBJECT
  public:
    // Lives on the thread that creates it: that is the UI thread.
    explicit UiCallBridge(QObject* parent = nullptr);

    // Runs f on the UI thread and waits for its result. On the UI thread it just runs f.
    template <typename F>
    auto Call(F f) -> decltype(f());

    // Worker side, before a run and at its very end.
    void WorkerStarted();
    void WorkerFinished();

    // UI side: carries out the worker's requests until WorkerFinished.
    void ServeUntilFinished();

  signals:
    // The worker's wake-up for the UI thread, queued through a connection made once: the
    // connection owns what the queued call needs, so nothing is handed from thread to
    // thread but the event itself.
    void requestPending(QPrivateSignal);

  private:
    void CallOnUiThread(const std::function<void()>& task);
    void ServeQueued();
    bool ServePending(std::unique_lock<std::mutex>& lock);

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
auto UiCallBridge::Call(F f) -> decltype(f()) {
    if (QThread::currentThread() == thread()) {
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
