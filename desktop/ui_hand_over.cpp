// The worker-to-UI hand-over: requests under a mutex, woken by the window's own means.
#include "ui_hand_over.h"

#include <utility>

namespace hushtail {

UiHandOver::UiHandOver(std::function<void()> wake)
    : uiThread_(std::this_thread::get_id()), wake_(std::move(wake)) {}

void UiHandOver::WorkerStarted() {
    const std::lock_guard lock(mutex_);
    workerFinished_ = false;
}

void UiHandOver::WorkerFinished() {
    {
        const std::lock_guard lock(mutex_);
        workerFinished_ = true;
    }
    changed_.notify_all();
}

// Worker side: hands the task over, wakes the UI thread, and waits until the task has run.
void UiHandOver::CallOnUiThread(const std::function<void()>& task) {
    std::unique_lock lock(mutex_);
    pending_ = &task;
    taken_ = false;
    changed_.notify_all();
    lock.unlock();
    wake_();
    lock.lock();
    changed_.wait(lock, [&] { return pending_ != &task; });
}

void UiHandOver::ServeQueued() {
    std::unique_lock lock(mutex_);
    ServePending(lock);
}

// Runs the waiting request, if there is one that nobody has taken up yet, with the mutex
// released while it runs.
bool UiHandOver::ServePending(std::unique_lock<std::mutex>& lock) {
    if (pending_ == nullptr || taken_) {
        return false;
    }
    const std::function<void()>* task = pending_;
    taken_ = true;
    lock.unlock();
    (*task)();
    lock.lock();
    pending_ = nullptr;
    taken_ = false;
    changed_.notify_all();
    return true;
}

void UiHandOver::ServeUntilFinished() {
    std::unique_lock lock(mutex_);
    while (!workerFinished_) {
        changed_.wait(lock, [this] { return (pending_ != nullptr && !taken_) || workerFinished_; });
        ServePending(lock);
    }
}

}  // namespace hushtail
