// A track's end read on a worker, its outcome handed to the UI thread.
#include "tail_reading.h"

#include <system_error>
#include <utility>

namespace hushtail {

TailReading::TailReading(std::filesystem::path file, std::chrono::milliseconds before,
                         std::function<void()> wake, Done done)
    : handOver_(wake), wake_(std::move(wake)), done_(std::move(done)) {
    handOver_.WorkerStarted();
    try {
        worker_ = std::thread([this, file, before] {
            dsf::TailWaveformOutcome outcome = dsf::ReadTailWaveform(file, before);
            handOver_.Call([&] { Deliver(std::move(outcome)); });
            handOver_.WorkerFinished();
        });
    } catch (const std::system_error&) {
        handOver_.WorkerFinished();
        readHere_ = dsf::ReadTailWaveform(file, before);
        wake_();
    }
}

TailReading::~TailReading() {
    closing_ = true;
    if (worker_.joinable()) {
        handOver_.ServeUntilFinished();
        worker_.join();
    }
}

void TailReading::OnWake() {
    if (readHere_) {
        Deliver(*std::exchange(readHere_, std::nullopt));
        return;
    }
    handOver_.ServeQueued();
}

void TailReading::Deliver(dsf::TailWaveformOutcome outcome) {
    if (!closing_) {
        done_(std::move(outcome));
    }
}

}  // namespace hushtail
