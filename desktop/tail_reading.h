// The levels of a track's end read on a thread of their own: a cold read of a file on a slow
// disk takes longer than a window may stop answering. The outcome comes back to the UI thread
// through a UiHandOver, so the worker never touches a window.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "tail_waveform.h"
#include "ui_hand_over.h"

namespace hushtail {

class TailReading {
  public:
    using Done = std::function<void(dsf::TailWaveformOutcome)>;

    // Made on the UI thread; starts reading file at once. wake is called on the worker and
    // must see to it that the UI thread calls OnWake soon, without waiting. done is called on
    // the UI thread, once, with the outcome, and never once the destructor has begun.
    TailReading(std::filesystem::path file, std::chrono::milliseconds before,
                std::function<void()> wake, Done done);
    // Nothing cuts a read short: this waits for it, serving its hand-over meanwhile.
    ~TailReading();
    TailReading(const TailReading&) = delete;
    TailReading& operator=(const TailReading&) = delete;

    // The window's answer to wake.
    void OnWake();

  private:
    void Deliver(dsf::TailWaveformOutcome outcome);

    UiHandOver handOver_;
    const std::function<void()> wake_;
    const Done done_;
    bool closing_ = false;
    // Read on the UI thread when no thread could be started, handed over on the next wake.
    std::optional<dsf::TailWaveformOutcome> readHere_;
    std::thread worker_;
};

}  // namespace hushtail
