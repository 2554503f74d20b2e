// Ordered inspection on a few threads of its own, fed while the candidates are still being
// found.
#include "ordered_inspection.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <sys/resource.h>
#endif

namespace dsf {
namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)
// Far enough below the usual 0 that a waking UI thread runs at once.
constexpr int kBackgroundNice = 10;
#endif

// The candidates as they are found, and their inspections as they are done. A slot is
// emptied once delivered, so a long list holds only what waits for an earlier result.
class Pipeline {
  public:
    // How many inspections may be done or in hand before the next one is delivered: enough
    // to keep every inspector busy, and a bound on what waits in memory.
    static constexpr std::size_t kMostAhead = 1024;

    // How many paths may be found before the next inspection is delivered: the search stays
    // ahead of the inspectors, but a large tree's paths do not all wait in memory at once.
    static constexpr std::size_t kMostFound = 2 * kMostAhead;

    // The search runs on the delivering thread: waiting for the delivery, it would wait for
    // itself.
    void LetTheSearchRunAhead() {
        const std::lock_guard lock(mutex_);
        searchBounded_ = false;
    }

    // Finding side: it waits while the search runs too far ahead of the delivery.
    void Add(fs::path path) {
        {
            std::unique_lock lock(mutex_);
            toFind_.wait(
                lock, [this] { return !searchBounded_ || paths_.size() < kMostFound || stopped_; });
            if (stopped_) {
                return;
            }
            paths_.push_back(std::move(path));
            results_.emplace_back();
        }
        // One path for one inspector; the inspectors all wait for the same thing.
        toInspect_.notify_one();
    }
    // Nothing more is inspected or delivered; whoever waits goes on.
    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        toFind_.notify_all();
        toInspect_.notify_all();
        toDeliver_.notify_all();
    }
    void FindingDone() {
        {
            const std::lock_guard lock(mutex_);
            findingDone_ = true;
        }
        toInspect_.notify_all();
        toDeliver_.notify_all();
    }

    // Inspecting side: the next path to inspect and its number; nothing once all are taken.
    // It waits while the inspections run too far ahead of the delivery.
    std::optional<std::pair<std::size_t, fs::path>> NextToInspect() {
        std::unique_lock lock(mutex_);
        toInspect_.wait(lock, [this] {
            return (next_ < Found() && next_ - delivered_ < kMostAhead) ||
                   (findingDone_ && next_ == Found()) || stopped_;
        });
        if (next_ == Found() || stopped_) {
            return std::nullopt;
        }
        const std::size_t index = next_++;
        return std::pair{index, paths_[index - delivered_]};
    }
    void Inspected(std::size_t index, Inspection inspection) {
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            results_[index - delivered_] = std::move(inspection);
            first = index == delivered_;
        }
        // The delivery waits only for the first result it has not delivered.
        if (first) {
            toDeliver_.notify_one();
        }
    }

    // Delivering side: the next inspection in order; nothing once all are delivered.
    std::optional<Inspection> NextInOrder() {
        std::unique_lock lock(mutex_);
        toDeliver_.wait(lock, [this] {
            return (!results_.empty() && results_.front().has_value()) ||
                   (findingDone_ && results_.empty()) || stopped_;
        });
        if (results_.empty() || stopped_) {
            return std::nullopt;
        }
        Inspection inspection = std::move(*results_.front());
        results_.pop_front();
        paths_.pop_front();
        const bool inspectorsWait = next_ - delivered_ >= kMostAhead;
        const bool finderWaits = paths_.size() + 1 == kMostFound;
        ++delivered_;
        lock.unlock();
        if (inspectorsWait) {
            toInspect_.notify_all();
        }
        if (finderWaits) {
            toFind_.notify_one();
        }
        return inspection;
    }

  private:
    // Paths found so far, delivered or not.
    std::size_t Found() const { return delivered_ + paths_.size(); }

    std::mutex mutex_;
    // Room for a path found, paths to inspect, and the first result to deliver.
    std::condition_variable toFind_;
    std::condition_variable toInspect_;
    std::condition_variable toDeliver_;
    // From the first path not yet delivered on; numbers count from the first path found.
    std::deque<fs::path> paths_;
    std::deque<std::optional<Inspection>> results_;
    std::size_t delivered_ = 0;
    std::size_t next_ = 0;  // the number of the next path to inspect
    bool searchBounded_ = true;
    bool findingDone_ = false;
    bool stopped_ = false;
};

// Threads joined however the delivery ends.
class Joining {
  public:
    ~Joining() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    bool Start(const std::function<void()>& work) {
        try {
            threads_.emplace_back(work);
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

  private:
    std::vector<std::thread> threads_;
};

}  // namespace

void InspectInOrder(const FindPaths& find, const std::function<void(const Inspection&)>& deliver,
                    const InspectionOptions& options) {
    Pipeline pipeline;
    // Declared after the pipeline and before the threads: it is gone before the pipeline,
    // and the threads are joined before it goes.
    const std::stop_callback onStop(options.stop, [&pipeline] { pipeline.Stop(); });
    const auto giveWay = [&options] {
        if (options.background) {
            GiveWayToOtherThreads();
        }
    };
    const auto findAll = [&] {
        giveWay();
        find([&](fs::path path) { pipeline.Add(std::move(path)); });
        pipeline.FindingDone();
    };
    const auto inspect = [&] {
        giveWay();
        while (const auto next = pipeline.NextToInspect()) {
            pipeline.Inspected(next->first,
                               InspectDsf(next->second, options.stop, options.diagnose));
        }
    };
    // Without inspectors of its own, it inspects here, one at a time, each delivered before
    // the next starts: nothing runs ahead for the delivery to hold back.
    const auto inspectHere = [&] {
        while (const auto next = pipeline.NextToInspect()) {
            pipeline.Inspected(next->first,
                               InspectDsf(next->second, options.stop, options.diagnose));
            if (const auto inspection = pipeline.NextInOrder()) {
                deliver(*inspection);
            }
        }
    };
    Joining joining;
    if (!joining.Start(findAll)) {
        // Nor a thread for the search: it finds everything first.
        pipeline.LetTheSearchRunAhead();
        findAll();
        inspectHere();
    } else {
        unsigned inspecting = 0;
        while (inspecting < std::max(options.parallel, 1u) && joining.Start(inspect)) {
            ++inspecting;
        }
        if (inspecting == 0) {
            inspectHere();
        }
    }
    while (const auto inspection = pipeline.NextInOrder()) {
        deliver(*inspection);
    }
}

#if defined(_WIN32)

void GiveWayToOtherThreads() {
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

#else

// On Linux the nice value belongs to the thread that sets it.
void GiveWayToOtherThreads() {
    ::setpriority(PRIO_PROCESS, 0, kBackgroundNice);
}

#endif

}  // namespace dsf
