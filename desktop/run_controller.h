// What a main window does about batch runs, the same in every window: starting a run from
// the run buttons, the busy and idle states around it, the report at its end, and closing
// the window while it goes. The window draws and answers; the rules live here.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch_run.h"
#include "file_list.h"
#include "intake_controller.h"
#include "ui_hand_over.h"

namespace hushtail {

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
    };

    struct Choices {
        std::filesystem::path outputFolder;  // empty: the default folder rule
        dsf::SilenceMode mode = dsf::SilenceMode::kTail;
        // Repair the files themselves; only with the padding-only mode, and only after the
        // user said yes to changing them.
        bool inPlace = false;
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
    // "All" or "One": what the last click on a run button asked for.
    const std::string& RunMode() const { return runMode_; }
    bool IsRunning() const { return run_ != nullptr; }

    // The window's answer to WakeUiThread.
    void OnWake();
    // The close box, Escape or Enter. True when the window may close now; during a run it
    // stops the run, and CloseNow follows once the run has ended.
    bool RequestClose();
    bool IsClosePending() const { return closePending_; }

  private:
    void Start(std::vector<RowId> rows, const Choices& choices);
    void OnRunEnded(int converted, bool report);

    FileList& list_;
    Window& window_;
    const IntakeController* intake_;
    UiHandOver handOver_;
    std::string runMode_;
    std::unique_ptr<BatchRun> run_;
    bool closePending_ = false;
};

}  // namespace hushtail
