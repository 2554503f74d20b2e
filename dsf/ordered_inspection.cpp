// Ordered inspection on a few threads of its own, fed while the candidates are still being
// found.
#include "ordered_inspection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iterator>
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

// So many slow inspections in a row, and a thread gives back the rest of its run: a lone slow
// one is as often a thread the processor was taken from, on a busy machine.
constexpr int kSlowInARowToGiveBack = 2;

// How many paths one thread takes up at once, and when its reads wait on the disk. From the
// page cache an inspection costs a few microseconds, less than waking a thread to hand it
// over: a thread takes up a run of paths, twice as many after each run read quickly. Once its
// reads wait, each path is worth a thread of its own: it takes them up one by one, and what
// it still holds of its run goes back for the others.
class Pace {
  public:
    // The longest run: short enough that a finish, which waits for every path taken up, comes
    // soon, and that a run met by a cold region of the disk is soon given back.
    static constexpr std::size_t kMostInRun = 32;

    std::size_t RunSize() const { return runSize_; }
    // Whether the last inspection was slow: its result is worth handing over at once.
    bool Waited() const { return slowInARow_ > 0; }
    // Whether the reads wait on the disk: the rest of the run is worth giving back.
    bool WaitsOnTheDisk() const { return slowInARow_ >= kSlowInARowToGiveBack; }

    // Notes how long an inspection took; true just when it made the run of slow ones long
    // enough to take the reads to wait on the disk.
    bool Note(std::chrono::steady_clock::duration took) {
        slowInARow_ = took > kSlowInspection ? slowInARow_ + 1 : 0;
        slowInRun_ = slowInRun_ || slowInARow_ > 0;
        if (WaitsOnTheDisk()) {
            runSize_ = 1;
        }
        return slowInARow_ == kSlowInARowToGrow;
    }
    // A run is done: the next may be longer if this one read quickly.
    void RunEnded() {
        if (!slowInRun_) {
            runSize_ = std::min(2 * runSize_, kMostInRun);
        }
        slowInRun_ = false;
    }

  private:
    int slowInARow_ = 0;
    bool slowInRun_ = false;
    // One at first, whatever the disk: a thread that waits on its first read holds no other.
    std::size_t runSize_ = 1;
};

// Consecutive paths taken up together, numbered from first.
struct Run {
    std::size_t first = 0;
    std::vector<FoundPath> paths;
};

// Inspections done, by number, for the delivery.
using Done = std::vector<std::pair<std::size_t, Inspection>>;

// What the delivering thread does next.
struct Step {
    std::vector<Inspection> ready;  // the next inspections in order, to deliver
    Run toInspect;                  // or paths to inspect itself
    bool grow = false;              // or start the remaining inspectors
};

// The candidates as they are found, and their inspections as they are done. A slot is
// emptied once delivered, so a long list holds only what waits for an earlier result. Paths
// come in runs and go out in runs, and results come back in runs, so that from the page
// cache the threads meet at this lock, and wake one another, once for many files.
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

    // Whether the reads were seen to wait on the disk: from then on the search hands each
    // path over as it finds it, since each is worth a thread of its own.
    bool ReadsWait() const { return readsWait_.load(std::memory_order_relaxed); }

    // Finding side: the paths found since the last call, in order, which it empties. It waits
    // while the search runs too far ahead of the delivery, until the delivery has taken half
    // of what was found.
    void Add(std::vector<FoundPath>& found) {
        bool inspectorIdle = false;
        {
            std::unique_lock lock(mutex_);
            toFind_.wait(lock, [this] {
                return !searchBounded_ || paths_.size() < kMostFound || stopped_ || finishing_;
            });
            if (!stopped_ && !finishing_) {
                for (FoundPath& path : found) {
                    paths_.push_back(std::move(path));
                    results_.emplace_back();
                }
            }
            inspectorIdle = idleInspectors_ > 0;
        }
        found.clear();
        // One thread for the run: an idle inspector, else the delivering thread, which
        // inspects too while it waits. The one that takes it wakes the next if any is left.
        if (inspectorIdle) {
            toInspect_.notify_one();
        } else {
            toDeliver_.notify_one();
        }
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

    // Inspecting side: the next paths to inspect, at most the given number; none once all
    // are taken. It waits while the inspections run too far ahead of the delivery.
    Run NextToInspect(std::size_t most) {
        std::unique_lock lock(mutex_);
        ++idleInspectors_;
        toInspect_.wait(lock, [this] {
            heldBack_ = heldBack_ || (next_ < Found() && !HasRoom());
            return CanTake() || (findingDone_ && next_ == Found() && returned_.empty()) ||
                   stopped_ || (finishing_ && returned_.empty());
        });
        --idleInspectors_;
        if (!CanTake() || stopped_) {
            return {};
        }
        return Take(most, lock);
    }
    // Inspections done, which it empties.
    void Inspected(Done& done) {
        if (done.empty()) {
            return;
        }
        bool frontDone = false;
        {
            const std::lock_guard lock(mutex_);
            for (auto& [index, inspection] : done) {
                results_[index - delivered_] = std::move(inspection);
                frontDone = frontDone || index == delivered_;
            }
        }
        done.clear();
        // The delivery waits only for the first result it has not delivered.
        if (frontDone) {
            toDeliver_.notify_one();
        }
    }
    // Paths taken up and not inspected, from the given one on, for other threads to take:
    // their taker's reads wait on the disk, and they would wait behind them. Taken up, they
    // are inspected even once the run finishes.
    void GiveBack(Run& run, std::size_t from) {
        if (from >= run.paths.size()) {
            return;
        }
        Run rest{run.first + from, {}};
        std::move(run.paths.begin() + static_cast<std::ptrdiff_t>(from), run.paths.end(),
                  std::back_inserter(rest.paths));
        run.paths.erase(run.paths.begin() + static_cast<std::ptrdiff_t>(from), run.paths.end());
        {
            const std::lock_guard lock(mutex_);
            // The earliest first, since the delivery waits for it.
            const auto later = std::find_if(returned_.begin(), returned_.end(),
                                            [&rest](const Run& r) { return r.first > rest.first; });
            returned_.insert(later, std::move(rest));
        }
        toInspect_.notify_one();
        toDeliver_.notify_one();
    }
    // The reads wait on the disk: more inspectors would hide that.
    void WantMoreInspectors() {
        {
            const std::lock_guard lock(mutex_);
            growWanted_ = true;
            readsWait_ = true;
        }
        toDeliver_.notify_one();
    }

    // Delivering side: the next inspections in order that are done, else paths to inspect
    // while waiting for them, at most the given number, else a request to start more
    // inspectors; nothing once all are delivered.
    std::optional<Step> NextStep(std::size_t most) {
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
            step.ready = TakeReady(lock);
        } else if (CanTake()) {
            step.toInspect = Take(most, lock);
        } else {
            return std::nullopt;
        }
        return step;
    }

  private:
    // Paths found so far, delivered or not.
    std::size_t Found() const { return delivered_ + paths_.size(); }
    bool HasRoom() const { return next_ - delivered_ < kMostAhead; }
    bool CanTakeNew() const { return next_ < Found() && HasRoom() && !finishing_; }
    bool CanTake() const { return !returned_.empty() || CanTakeNew(); }
    // Finishing, with nothing taken up that is still to be delivered.
    bool AllTakenDelivered() const { return finishing_ && delivered_ == next_; }
    bool FrontDone() const { return !results_.empty() && results_.front().has_value(); }

    // Paths given back first, the earliest of them; then the next found. Whatever is left
    // wakes an idle inspector, which wakes the next in its turn: runs spread over as many
    // threads as they need, with one wake-up each.
    Run Take(std::size_t most, std::unique_lock<std::mutex>& lock) {
        Run run;
        if (!returned_.empty()) {
            Run& front = returned_.front();
            run.first = front.first;
            const std::size_t count = std::min(most, front.paths.size());
            std::move(front.paths.begin(), front.paths.begin() + static_cast<std::ptrdiff_t>(count),
                      std::back_inserter(run.paths));
            front.paths.erase(front.paths.begin(),
                              front.paths.begin() + static_cast<std::ptrdiff_t>(count));
            front.first += count;
            if (front.paths.empty()) {
                returned_.pop_front();
            }
        } else {
            const std::size_t count =
                std::min({most, Found() - next_, kMostAhead - (next_ - delivered_)});
            run.first = next_;
            for (std::size_t i = 0; i < count; ++i, ++next_) {
                // The path goes to its inspection; the slot stays, to keep the count.
                run.paths.push_back(std::move(paths_[next_ - delivered_]));
            }
        }
        const bool wakeNext = CanTake() && idleInspectors_ > 0;
        lock.unlock();
        if (wakeNext) {
            toInspect_.notify_one();
        }
        return run;
    }

    // Delivers every result done from the first on, and wakes whoever waited for the room
    // they leave.
    std::vector<Inspection> TakeReady(std::unique_lock<std::mutex>& lock) {
        std::vector<Inspection> ready;
        const std::size_t foundBefore = paths_.size();
        while (FrontDone()) {
            ready.push_back(std::move(*results_.front()));
            results_.pop_front();
            paths_.pop_front();
            ++delivered_;
        }
        // Every inspector waits on the same condition: all are woken, once half the room is
        // free, so that they all go on.
        const bool inspectorsGoOn = heldBack_ && next_ - delivered_ <= kMostAhead / 2;
        heldBack_ = heldBack_ && !inspectorsGoOn;
        const bool finderGoesOn = foundBefore > kMostFound / 2 && paths_.size() <= kMostFound / 2;
        lock.unlock();
        if (inspectorsGoOn) {
            toInspect_.notify_all();
        }
        if (finderGoesOn) {
            toFind_.notify_one();
        }
        return ready;
    }

    std::mutex mutex_;
    // Room for a path found, paths to inspect, and the first result to deliver.
    std::condition_variable toFind_;
    std::condition_variable toInspect_;
    std::condition_variable toDeliver_;
    // From the first path not yet delivered on; numbers count from the first path found.
    std::deque<FoundPath> paths_;
    std::deque<std::optional<Inspection>> results_;
    // Paths taken up and given back, the earliest first.
    std::deque<Run> returned_;
    std::size_t delivered_ = 0;
    std::size_t next_ = 0;  // the number of the next path to inspect
    int idleInspectors_ = 0;
    bool searchBounded_ = true;
    bool findingDone_ = false;
    bool stopped_ = false;
    bool finishing_ = false;
    bool heldBack_ = false;  // an inspector waits for room
    bool growWanted_ = false;
    bool grown_ = false;
    std::atomic<bool> readsWait_ = false;
};

// The paths a search finds, handed to the pipeline a run at a time, or at once when the
// search is about to wait (SearchWillWait).
class FoundRun {
  public:
    explicit FoundRun(Pipeline& pipeline) : pipeline_(pipeline), outer_(onThisThread_) {
        onThisThread_ = this;
    }
    ~FoundRun() { onThisThread_ = outer_; }
    FoundRun(const FoundRun&) = delete;
    FoundRun& operator=(const FoundRun&) = delete;

    void Add(FoundPath path) {
        found_.push_back(std::move(path));
        if (found_.size() >= (pipeline_.ReadsWait() ? 1 : Pace::kMostInRun)) {
            HandOver();
        }
    }
    void HandOver() {
        if (!found_.empty()) {
            pipeline_.Add(found_);
        }
    }
    // The search of this thread, if it runs under InspectInOrder.
    static FoundRun* OnThisThread() { return onThisThread_; }

  private:
    Pipeline& pipeline_;
    FoundRun* const outer_;
    std::vector<FoundPath> found_;
    static thread_local FoundRun* onThisThread_;
};

thread_local FoundRun* FoundRun::onThisThread_ = nullptr;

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
        FoundRun run(pipeline);
        find([&run](FoundPath found) { run.Add(std::move(found)); });
        run.HandOver();
        pipeline.FindingDone();
    };
    // Every path of the run unless a stop comes, or until the reads wait on the disk, when the
    // rest is given back; the results go to the delivery at the run's end, or at once after a
    // slow one.
    const auto inspectRun = [&](Run& run, Pace& pace) {
        Done done;
        for (std::size_t i = 0; i < run.paths.size() && !options.stop.stop_requested(); ++i) {
            FoundPath& next = run.paths[i];
            const auto start = std::chrono::steady_clock::now();
            Inspection inspection =
                next.unsearched ? UnsearchedFolder(std::move(next))
                                : inspectOne(std::move(next.path), options.stop, options.diagnose);
            if (pace.Note(std::chrono::steady_clock::now() - start)) {
                pipeline.WantMoreInspectors();
            }
            done.emplace_back(run.first + i, std::move(inspection));
            if (pace.Waited()) {
                pipeline.Inspected(done);
            }
            if (pace.WaitsOnTheDisk()) {
                pipeline.GiveBack(run, i + 1);
            }
        }
        pace.RunEnded();
        pipeline.Inspected(done);
    };
    const auto inspectAll = [&] {
        giveWay();
        Pace pace;
        for (Run run = pipeline.NextToInspect(pace.RunSize()); !run.paths.empty();
             run = pipeline.NextToInspect(pace.RunSize())) {
            inspectRun(run, pace);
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
    Pace pace;
    while (auto step = pipeline.NextStep(pace.RunSize())) {
        if (!step->ready.empty()) {
            for (const Inspection& inspection : step->ready) {
                // A stop, asked for by the receiver itself or from elsewhere, ends the
                // delivery at once, not at the end of what was ready.
                if (options.stop.stop_requested()) {
                    break;
                }
                deliver(inspection);
            }
        } else if (!step->toInspect.paths.empty()) {
            inspectRun(step->toInspect, pace);
        } else {
            startInspectors(most - first);
        }
    }
}

void SearchWillWait() {
    if (FoundRun* const run = FoundRun::OnThisThread()) {
        run->HandOver();
    }
}

void InspectInOrder(const FindPaths& find, const std::function<void(const Inspection&)>& deliver,
                    const InspectionOptions& options) {
    const bool dff = options.dff;
    InspectInOrder(find, deliver, options,
                   [dff](fs::path path, std::stop_token stop, bool diagnose) {
                       return dff ? InspectCandidate(std::move(path), std::move(stop), diagnose)
                                  : InspectDsf(std::move(path), std::move(stop), diagnose);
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
