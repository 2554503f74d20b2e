// Ordered inspection on a few threads of its own, fed while the candidates are still being
// found.
#include "ordered_inspection.h"

#include <algorithm>
#include <chrono>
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

// An inspection that takes longer than this waited on a disk or a network: from the page
// cache one takes a few microseconds.
constexpr std::chrono::microseconds kSlowInspection{100};

// So many slow inspections in a row on one thread, and the reads are taken to wait on the
// disk. A lone slow one may have waited for the processor, or for a thread's first memory.
constexpr int kSlowInARowToGrow = 8;

// Tells, from the inspections of one thread, when its reads wait on the disk.
class ReadWaits {
  public:
    // Notes how long an inspection took; true just when it made the run long enough.
    bool Note(std::chrono::steady_clock::duration took) {
        slowInARow_ = took > kSlowInspection ? slowInARow_ + 1 : 0;
        return slowInARow_ == kSlowInARowToGrow;
    }

  private:
    int slowInARow_ = 0;
};

// What the delivering thread does next.
struct Step {
    std::optional<Inspection> ready;  // the next inspection in order, to deliver
    std::optional<std::pair<std::size_t, FoundPath>> toInspect;  // or a path to inspect itself
    bool grow = false;  // or start the remaining inspectors
};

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

    // Finding side: it waits while the search runs too far ahead of the delivery, until the
    // delivery has taken half of what was found (one wake-up for many paths, not one each).
    void Add(FoundPath path) {
        {
            std::unique_lock lock(mutex_);
            toFind_.wait(lock, [this] {
                return !searchBounded_ || paths_.size() < kMostFound || stopped_ || finishing_;
            });
            if (stopped_ || finishing_) {
                return;
            }
            paths_.push_back(std::move(path));
            results_.emplace_back();
        }
        // One path for one inspector; the delivering thread inspects too while it waits.
        toInspect_.notify_one();
        toDeliver_.notify_one();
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
    // No path is taken up from now on; those taken are inspected and delivered.
    void Finish() {
        {
            const std::lock_guard lock(mutex_);
            finishing_ = true;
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
    std::optional<std::pair<std::size_t, FoundPath>> NextToInspect() {
        std::unique_lock lock(mutex_);
        toInspect_.wait(lock, [this] {
            heldBack_ = heldBack_ || (next_ < Found() && !HasRoom());
            return CanTake() || (findingDone_ && next_ == Found()) || stopped_ || finishing_;
        });
        if (!CanTake() || stopped_) {
            return std::nullopt;
        }
        return Take();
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
    // The reads wait on the disk: more inspectors would hide that.
    void WantMoreInspectors() {
        {
            const std::lock_guard lock(mutex_);
            growWanted_ = true;
        }
        toDeliver_.notify_one();
    }

    // Delivering side: the next inspection in order when it is done, else a path to inspect
    // while waiting for it, else a request to start more inspectors; nothing once all are
    // delivered.
    std::optional<Step> NextStep() {
        std::unique_lock lock(mutex_);
        toDeliver_.wait(lock, [this] {
            return FrontDone() || CanTake() || (growWanted_ && !grown_ && !finishing_) ||
                   (findingDone_ && results_.empty()) || stopped_ || AllTakenDelivered();
        });
        if (stopped_) {
            return std::nullopt;
        }
        Step step;
        if (growWanted_ && !grown_ && !finishing_) {
            grown_ = true;
            step.grow = true;
        } else if (FrontDone()) {
            step.ready = TakeFront(lock);
        } else if (CanTake()) {
            step.toInspect = Take();
        } else {
            return std::nullopt;
        }
        return step;
    }

  private:
    // Paths found so far, delivered or not.
    std::size_t Found() const { return delivered_ + paths_.size(); }
    bool HasRoom() const { return next_ - delivered_ < kMostAhead; }
    bool CanTake() const { return next_ < Found() && HasRoom() && !finishing_; }
    // Finishing, with nothing taken up that is still to be delivered.
    bool AllTakenDelivered() const { return finishing_ && delivered_ == next_; }
    bool FrontDone() const { return !results_.empty() && results_.front().has_value(); }

    std::pair<std::size_t, FoundPath> Take() {
        const std::size_t index = next_++;
        // The path goes to its inspection; the slot stays, to keep the count.
        return {index, std::move(paths_[index - delivered_])};
    }

    // Delivers the first result and wakes whoever waited for the room it leaves.
    Inspection TakeFront(std::unique_lock<std::mutex>& lock) {
        Inspection inspection = std::move(*results_.front());
        results_.pop_front();
        paths_.pop_front();
        ++delivered_;
        // Every inspector waits on the same condition: all are woken, once half the room is
        // free, so that they all go on.
        const bool inspectorsGoOn = heldBack_ && next_ - delivered_ <= kMostAhead / 2;
        heldBack_ = heldBack_ && !inspectorsGoOn;
        const bool finderGoesOn = paths_.size() == kMostFound / 2;
        lock.unlock();
        if (inspectorsGoOn) {
            toInspect_.notify_all();
        }
        if (finderGoesOn) {
            toFind_.notify_one();
        }
        return inspection;
    }

    std::mutex mutex_;
    // Room for a path found, paths to inspect, and the first result to deliver.
    std::condition_variable toFind_;
    std::condition_variable toInspect_;
    std::condition_variable toDeliver_;
    // From the first path not yet delivered on; numbers count from the first path found.
    std::deque<FoundPath> paths_;
    std::deque<std::optional<Inspection>> results_;
    std::size_t delivered_ = 0;
    std::size_t next_ = 0;  // the number of the next path to inspect
    bool searchBounded_ = true;
    bool findingDone_ = false;
    bool stopped_ = false;
    bool finishing_ = false;
    bool heldBack_ = false;  // an inspector waits for room
    bool growWanted_ = false;
    bool grown_ = false;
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

// How many inspections run at once before the reads are seen to wait: one for each
// processor, since from the page cache more would only take turns on them.
unsigned FirstInspectors(unsigned most) {
    return std::clamp(std::thread::hardware_concurrency(), 1u, std::max(most, 1u));
}

// A folder the search could not enter has nothing to inspect: it is refused in its turn, so
// that whoever takes the refusals tells of it where its files would have come.
Inspection UnsearchedFolder(FoundPath folder) {
    Inspection inspection;
    inspection.path = std::move(folder.path);
    inspection.rejection = RejectReason::kFolderUnsearched;
    inspection.error = folder.error;
    return inspection;
}

}  // namespace

void InspectInOrder(const FindPaths& find, const std::function<void(const Inspection&)>& deliver,
                    const InspectionOptions& options, const InspectOne& inspectOne) {
    Pipeline pipeline;
    // Declared after the pipeline and before the threads: it is gone before the pipeline,
    // and the threads are joined before it goes.
    const std::stop_callback onStop(options.stop, [&pipeline] { pipeline.Stop(); });
    const std::stop_callback onFinish(options.finish, [&pipeline] { pipeline.Finish(); });
    const auto giveWay = [&options] {
        if (options.background) {
            GiveWayToOtherThreads();
        }
    };
    const auto findAll = [&] {
        giveWay();
        find([&](FoundPath found) { pipeline.Add(std::move(found)); });
        pipeline.FindingDone();
    };
    const auto inspect = [&](std::pair<std::size_t, FoundPath>& next, ReadWaits& waits) {
        const auto start = std::chrono::steady_clock::now();
        Inspection inspection = next.second.unsearched ? UnsearchedFolder(std::move(next.second))
                                                       : inspectOne(std::move(next.second.path),
                                                                    options.stop, options.diagnose);
        if (waits.Note(std::chrono::steady_clock::now() - start)) {
            pipeline.WantMoreInspectors();
        }
        pipeline.Inspected(next.first, std::move(inspection));
    };
    const auto inspectAll = [&] {
        giveWay();
        ReadWaits waits;
        while (auto next = pipeline.NextToInspect()) {
            inspect(*next, waits);
        }
    };
    Joining joining;
    const auto startInspectors = [&](unsigned count) {
        for (unsigned i = 0; i < count && joining.Start(inspectAll); ++i) {
        }
    };
    if (!joining.Start(findAll)) {
        // Nor a thread for the search: it finds everything first.
        pipeline.LetTheSearchRunAhead();
        findAll();
    }
    // This thread inspects too, while it waits for the next result in order.
    const unsigned most = std::max(options.parallel, 1u);
    const unsigned first = FirstInspectors(most);
    startInspectors(first - 1);
    ReadWaits waits;
    while (auto step = pipeline.NextStep()) {
        if (step->ready) {
            deliver(*step->ready);
        } else if (step->toInspect) {
            inspect(*step->toInspect, waits);
        } else {
            startInspectors(most - first);
        }
    }
}

void InspectInOrder(const FindPaths& find, const std::function<void(const Inspection&)>& deliver,
                    const InspectionOptions& options) {
    InspectInOrder(find, deliver, options, [](fs::path path, std::stop_token stop, bool diagnose) {
        return InspectDsf(std::move(path), std::move(stop), diagnose);
    });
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
