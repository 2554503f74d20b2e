// What a main window does about batch runs, the same in every window: starting a run from
// the run buttons, the busy and idle states around it, the report at its end, and closing
// the window while it goes. The window draws and answers; the rules live here.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "batch_run.h"
#include "file_list.h"
#include "intake_controller.h"
#include "main_layout.h"
#include "ui_hand_over.h"

namespace hushtail {

// What the last click on a run button asked for: every row ("全て実行") or the selected
// ones ("実行").
enum class RunMode { kAll, kSelected };

// The repair in place writes padding only, so only the padding-only mode offers it: the
// windows' menus grey the item out in the other mode, and a run there passes it over.
constexpr bool InPlaceAllowed(dsf::SilenceMode mode) {
    return mode == dsf::SilenceMode::kPaddingOnly;
}
// Whether a run repairs the files themselves: the in-place item checked, in a mode that
// allows it.
constexpr bool RepairsInPlace(dsf::SilenceMode mode, bool inPlaceChecked) {
    return inPlaceChecked && InPlaceAllowed(mode);
}
// The join of albums moves no byte but the padding, which it silences as the padding-only mode
// does, and an album it cannot join gets that mode's copies: only that mode offers it.
constexpr bool GaplessAllowed(dsf::SilenceMode mode) {
    return mode == dsf::SilenceMode::kPaddingOnly;
}
// Whether a run joins each folder's tracks: the gapless item checked, in a mode that allows it.
constexpr bool JoinsAlbums(dsf::SilenceMode mode, bool gaplessChecked) {
    return gaplessChecked && GaplessAllowed(mode);
}
// The mode the menus' padding-only item chooses.
constexpr dsf::SilenceMode SilenceModeOf(bool paddingOnly) {
    return paddingOnly ? dsf::SilenceMode::kPaddingOnly : dsf::SilenceMode::kTail;
}

class RunController {
  public:
    // What the controller asks of its window, on the UI thread unless said otherwise: what
    // a run shows and asks (the report at the end too), and the window's states around it.
    class Window : public RunView {
      public:
        // Progress window shown, the five buttons and drops off; and back.
        virtual void BeginBusy() = 0;
        // Also sets the abort flag back, for the next run.
        virtual void EndBusy() = 0;
        // As "中止" does: the run stops after the file in hand.
        virtual void RequestStop() = 0;
        // From any thread, without waiting: the UI thread is to call OnWake soon.
        virtual void WakeUiThread() = 0;
        // A close that waited for the run: the window closes now.
        virtual void CloseNow() = 0;
        // The run has ended and its worker is gone; the window is idle again.
        virtual void RunFinished() {}
        // The main window's control that has the keyboard focus, if one has; and giving it
        // the focus. A run gives the focus back at its end to the control that had it at
        // its start, which switching the clicked button off took it from.
        virtual std::optional<MainControl> FocusedControl() const = 0;
        virtual void FocusControl(MainControl control) = 0;
    };

    struct Choices {
        std::filesystem::path outputFolder;  // empty: the default folder rule
        dsf::SilenceMode mode = dsf::SilenceMode::kTail;
        // Repair the files themselves, as the menu's item says; only where InPlaceAllowed,
        // and only after the user said yes to changing them.
        bool inPlace = false;
        // Join the tracks of each folder, as the menu's item says; only where GaplessAllowed.
        bool gapless = false;

        bool RepairsInPlace() const { return hushtail::RepairsInPlace(mode, inPlace); }
        bool JoinsAlbums() const { return hushtail::JoinsAlbums(mode, gapless); }
    };

    // No run starts while the intake, if given, is taking items in.
    RunController(FileList& list, Window& window, const IntakeController* intake = nullptr);
    // The window never goes while a worker still uses it: the run is stopped after the file
    // in hand, and the requests it waits on are carried out here until it has ended.
    ~RunController();

    // "全て実行": every row, if there is one.
    void RunAll(const Choices& choices);
    // "実行": the selected rows (numbers in any order), taken now in list order.
    void RunSelected(std::vector<int> selectedRows, const Choices& choices);
    hushtail::RunMode RunMode() const { return runMode_; }
    bool IsRunning() const { return run_ != nullptr; }
    // Between the window's BeginBusy and EndBusy: what the window's controls follow.
    bool IsBusy() const { return busy_; }

    // The window's answer to WakeUiThread.
    void OnWake();
    // The close box, Escape or Enter. True when the window may close now; during a run it
    // stops the run, and CloseNow follows once the run has ended.
    bool RequestClose();
    bool IsClosePending() const { return closePending_; }

  private:
    void Start(std::vector<RowId> rows, const Choices& choices);
    void BeginBusy();
    void EndBusy();
    void OnRunEnded(const BatchRun::Summary& summary);

    FileList& list_;
    Window& window_;
    const IntakeController* intake_;
    UiHandOver handOver_;
    hushtail::RunMode runMode_ = hushtail::RunMode::kAll;
    std::unique_ptr<BatchRun> run_;
    bool busy_ = false;
    std::optional<MainControl> focusBeforeRun_;
    bool closePending_ = false;
};

}  // namespace hushtail
