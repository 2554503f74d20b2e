// Starting, ending and closing around batch runs.
#include "run_controller.h"

#include <algorithm>
#include <utility>

#include "window_texts.h"

namespace hushtail {

RunController::RunController(FileList& list, Window& window, const IntakeController* intake)
    : list_(list),
      window_(window),
      intake_(intake),
      handOver_([&window] { window.WakeUiThread(); }) {}

RunController::~RunController() {
    if (run_ != nullptr) {
        closePending_ = true;
        window_.RequestStop();
        run_->StopAndWait();
        run_.reset();
    }
}

void RunController::RunAll(const Choices& choices) {
    runMode_ = hushtail::RunMode::kAll;
    std::vector<RowId> rows;
    rows.reserve(static_cast<std::size_t>(list_.Count()));
    for (int row = 0; row < list_.Count(); ++row) {
        rows.push_back(list_.IdOf(row));
    }
    if (!rows.empty()) {
        Start(std::move(rows), choices);
    }
}

void RunController::RunSelected(std::vector<int> selectedRows, const Choices& choices) {
    runMode_ = hushtail::RunMode::kSelected;
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    std::vector<RowId> rows;
    for (const int row : selectedRows) {
        if (row >= 0 && row < list_.Count()) {
            rows.push_back(list_.IdOf(row));
        }
    }
    if (!rows.empty()) {
        Start(std::move(rows), choices);
    }
}

// The window is busy before the click returns, so no second click, deletion, browse or drop
// can slip in before the worker starts.
void RunController::Start(std::vector<RowId> rows, const Choices& choices) {
    if (IsRunning() || (intake_ != nullptr && intake_->IsTakingIn())) {
        return;
    }
    // The files themselves are changed only when the user says so, once for the whole run,
    // and a bare Enter says no.
    const bool inPlace = choices.RepairsInPlace();
    if (inPlace &&
        !window_.Ask(texts::InPlaceQuestion(static_cast<int>(rows.size()), choices.JoinsAlbums()),
                     std::string(texts::kInPlaceCaption), AskStyle::kCautious)) {
        return;
    }
    BeginBusy();
    BatchRun::Settings settings;
    settings.rows = std::move(rows);
    settings.allRows = runMode_ == hushtail::RunMode::kAll;
    settings.outputFolder = choices.outputFolder;
    settings.mode = choices.mode;
    settings.inPlace = inPlace;
    settings.gapless = choices.JoinsAlbums();
    // The end of a run passes through the controller (idle state, report) before the
    // window hears of it.
    run_ = std::make_unique<BatchRun>(
        list_, window_, [this](const BatchRun::Summary& summary) { OnRunEnded(summary); },
        handOver_, std::move(settings));
    if (!run_->Start([this] { window_.WakeUiThread(); })) {
        // No thread, no run: the click has no effect.
        run_.reset();
        EndBusy();
    }
}

// The focus is taken before the clicked button is switched off, which hands it on.
void RunController::BeginBusy() {
    focusBeforeRun_ = window_.FocusedControl();
    busy_ = true;
    window_.BeginBusy();
}

void RunController::EndBusy() {
    busy_ = false;
    window_.EndBusy();
    if (focusBeforeRun_) {
        window_.FocusControl(*focusBeforeRun_);
    }
    focusBeforeRun_.reset();
}

// The worker waits while this runs: the window goes idle, and then the count is reported
// with the albums not joined and the joins cut short it settled, unless the window is closing.
void RunController::OnRunEnded(const BatchRun::Summary& summary) {
    EndBusy();
    if (summary.report && !closePending_) {
        window_.Inform(
            texts::RunReportText(summary.converted, summary.notJoined, summary.settledJoins),
            std::string(texts::kDoneCaption));
    }
}

void RunController::OnWake() {
    handOver_.ServeQueued();
    if (run_ == nullptr || !run_->WorkerEnded()) {
        return;
    }
    run_->Join();
    run_.reset();
    window_.RunFinished();
    if (closePending_) {
        closePending_ = false;
        window_.CloseNow();
    }
}

// Closing during a run acts as "中止", and the window closes once the run has ended.
bool RunController::RequestClose() {
    if (!IsRunning()) {
        return true;
    }
    closePending_ = true;
    window_.RequestStop();
    return false;
}

}  // namespace hushtail
