// Dropped items taken in off the UI thread, a drop at a time, rows in the order found.
#include "intake_controller.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "intake.h"
#include "system_error_text.h"
#include "window_texts.h"

namespace hushtail {

namespace fs = std::filesystem;

// One drop being taken in: its search and inspections run on a thread of its own, and what
// they have inspected waits here, in order, for the UI thread to take it.
class IntakeController::Drop {
  public:
    Drop(std::vector<fs::path> items, unsigned parallelInspections)
        : items_(std::move(items)), parallelInspections_(parallelInspections) {
        try {
            thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
        } catch (const std::system_error&) {
            // Without a thread of its own the drop is taken in here, all at once.
            Run({});
        }
    }

    // The next inspections in order, at most the given number.
    std::vector<dsf::Inspection> Take(std::size_t most) {
        std::vector<dsf::Inspection> taken;
        {
            const std::lock_guard lock(mutex_);
            while (!arrived_.empty() && taken.size() < most) {
                taken.push_back(std::move(arrived_.front()));
                arrived_.pop_front();
            }
        }
        taken_.notify_all();
        return taken;
    }
    // Every candidate inspected and taken.
    bool Done() const {
        const std::lock_guard lock(mutex_);
        return ended_ && arrived_.empty();
    }

  private:
    void Run(std::stop_token stop) {
        dsf::GiveWayToOtherThreads();
        dsf::InspectInOrder(
            [this, &stop](const dsf::FoundCandidate& found) {
                dsf::FindCandidates(items_, found, stop);
            },
            [this, &stop](const dsf::Inspection& inspection) {
                std::unique_lock lock(mutex_);
                // No further ahead of the list than two ticks take: the inspections wait
                // for the window instead of holding the processor and memory it needs.
                taken_.wait(lock, stop, [this] { return arrived_.size() < kAhead; });
                arrived_.push_back(inspection);
            },
            // The list shows the five texts only: no diagnosis.
            {.parallel = parallelInspections_,
             .stop = stop,
             .background = true,
             .diagnose = false});
        const std::lock_guard lock(mutex_);
        ended_ = true;
    }

    static constexpr std::size_t kAhead = 2 * kRowsPerTick;

    const std::vector<fs::path> items_;
    const unsigned parallelInspections_;
    mutable std::mutex mutex_;
    std::condition_variable_any taken_;
    std::deque<dsf::Inspection> arrived_;
    bool ended_ = false;
    // Last: going away, it stops the search and waits for the inspections in hand before the
    // members above go.
    std::jthread thread_;
};

IntakeController::IntakeController(FileList& list, Window& window, unsigned parallelInspections)
    : list_(list), window_(window), parallelInspections_(parallelInspections) {}

IntakeController::~IntakeController() = default;

void IntakeController::Add(const std::vector<fs::path>& items) {
    if (items.empty()) {
        return;
    }
    std::vector<fs::path> fullPaths;
    fullPaths.reserve(items.size());
    for (const fs::path& item : items) {
        fullPaths.push_back(dsf::FullPathOf(item));
    }
    waiting_.push_back(std::move(fullPaths));
    if (current_ == nullptr) {
        found_ = 0;
        unshown_.reset();
        nextShowAt_ = {};
        StartNext();
        window_.BeginIntake();
    }
}

void IntakeController::StartNext() {
    if (waiting_.empty()) {
        current_.reset();
        window_.EndIntake();
        return;
    }
    std::vector<fs::path> items = std::move(waiting_.front());
    waiting_.pop_front();
    current_ = std::make_unique<Drop>(std::move(items), parallelInspections_);
}

void IntakeController::OnTick() {
    if (inTick_ || current_ == nullptr) {
        return;
    }
    inTick_ = true;
    TakeIn(current_->Take(kRowsPerTick));
    const bool dropDone = current_->Done();
    ShowProgress(dropDone);
    if (dropDone) {
        EndDrop();
    }
    inTick_ = false;
}

void IntakeController::ShowProgress(bool dropDone) {
    const auto now = std::chrono::steady_clock::now();
    if (!unshown_ || (now < nextShowAt_ && !dropDone)) {
        return;
    }
    window_.ShowIntake(ShownPath(*unshown_), found_);
    unshown_.reset();
    nextShowAt_ = now + kShowInterval;
}

// Accepted files become rows (duplicates are passed over in silence); refusals are kept for
// the message at the drop's end. A folder that could not be searched is no file found.
void IntakeController::TakeIn(const std::vector<dsf::Inspection>& inspections) {
    if (inspections.empty()) {
        return;
    }
    std::vector<ListedFile> accepted;
    for (const dsf::Inspection& inspection : inspections) {
        if (inspection.IsAccepted()) {
            accepted.push_back(ListedFileOf(inspection));
        } else {
            NoteRefusal(inspection);
        }
        if (inspection.rejection != dsf::RejectReason::kFolderUnsearched) {
            ++found_;
            unshown_ = inspection.path;
        }
    }
    list_.AppendUnlisted(accepted);
}

void IntakeController::NoteRefusal(const dsf::Inspection& inspection) {
    std::string path = ShownPath(inspection.path);
    if (inspection.rejection == dsf::RejectReason::kFolderUnsearched) {
        if (refusals_.folders.size() < texts::kRefusalsNamed) {
            refusals_.folders.push_back(
                {std::move(path), ValidUtf8(SystemErrorText(inspection.error))});
        }
        ++refusals_.folderCount;
    } else {
        if (refusals_.files.size() < texts::kRefusalsNamed) {
            refusals_.files.push_back(std::move(path));
        }
        ++refusals_.fileCount;
    }
}

// The next drop goes on while the user reads of this one's refusals.
void IntakeController::EndDrop() {
    const texts::DropRefusals refusals = std::exchange(refusals_, {});
    StartNext();
    if (refusals.fileCount > 0 || refusals.folderCount > 0) {
        window_.Inform(texts::DropRefusalsText(refusals), std::string(texts::kNotDsfCaption));
    }
}

void IntakeController::Stop() {
    if (current_ == nullptr) {
        return;
    }
    waiting_.clear();
    // Going, the drop stops its search and waits for the few inspections in hand.
    current_.reset();
    EndDrop();
}

void IntakeController::Abandon() {
    refusals_ = {};
    Stop();
}

}  // namespace hushtail
