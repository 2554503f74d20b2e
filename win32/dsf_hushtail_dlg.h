// The main window (DSF_Hushtail): the file list, the four run and delete buttons, and the
// output folder row. It draws the core's rows and forwards what the user does to the core:
// drops to the intake controller, the buttons to the file list and the run controller.
#pragma once

// <windows.h> before the shell's header, which needs it.
#include "windows_api.h"

#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialog_base.h"
#include "file_list.h"
#include "intake_controller.h"
#include "intake_dlg.h"
#include "main_controls.h"
#include "main_layout.h"
#include "progress_dlg.h"
#include "run_controller.h"
#include "settings_store.h"
#include "user_dialogs.h"

namespace hushtail::win32 {

class FileListView;
class WindowMenu;

class CDSF_HushtailDlg : public DialogBase {
  public:
    // Posted to the window: the core's wake-up from the worker, and the start-up items.
    static constexpr UINT kWakeMessage = WM_APP + 1;
    static constexpr UINT kListStartupItems = WM_APP + 2;
    // The window's timer that brings the intake's ticks.
    static constexpr UINT_PTR kIntakeTimer = 1;

    // startupItems: files and folders to list as if dropped once the window is up.
    explicit CDSF_HushtailDlg(UserDialogs& dialogs,
                              std::vector<std::filesystem::path> startupItems = {});
    // Stops a run still going after the file in hand, then closes the window.
    ~CDSF_HushtailDlg() override;

    // Makes the window, visible and modeless; false when it could not be made.
    bool Create();
    bool IsRunning() const;
    // Dropped or named items are still being taken in.
    bool IsTakingIn() const;

  protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    class IntakeHost;
    class RunHost;

    void OnInitDialog();
    void SetIcons();
    void OnSize(int width, int height) const;
    void OnDropFiles(HDROP drop);
    bool OnSysCommand(WPARAM command);
    void OnCommand(int id);
    INT_PTR OnNotify(const NMHDR& header, LPARAM lParam);

    void OnBnClickedRunAll();
    void OnBnClickedRun();
    void OnBnClickedDelete();
    void OnBnClickedDeleteAll();
    void OnBnClickedBrowse();
    void OnShowTailPlot();
    RunController::Choices RunChoices() const;
    void CloseOrStop();

    // The dialog item of a control, and the control that has the focus, if one has.
    HWND ControlOf(MainControl control) const;
    std::optional<MainControl> FocusedControl() const;

    // What a run changes about the window (dsf_hushtail_dlg_run.cpp).
    void ConnectRunHost();
    void BeginBusy();
    void EndBusy();
    // The five buttons and drops, as a run and an intake allow them.
    void EnableControls() const;
    // The system menu's picture item, as the selection, a run and an intake allow it.
    void EnableTailPlotItem() const;
    WindowActivity Activity() const;

    // What an intake changes about the window (dsf_hushtail_dlg_intake.cpp).
    void BeginIntake();
    void EndIntake();

    UserDialogs& m_dialogs;
    std::vector<std::filesystem::path> m_startupItems;
    SettingsStore m_settings;
    FileList m_fileList;
    std::unique_ptr<FileListView> m_listView;
    std::unique_ptr<WindowMenu> m_systemMenu;
    ProgressDlg m_progressDlg;
    IntakeDlg m_intakeDlg{[this] { m_intake->Stop(); }};
    std::wstring m_strOutputFolder;
    HICON m_hBigIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    // Last, so that they go first: the intake's threads end before the rows they feed go,
    // and a run still going is ended while everything it uses is there.
    std::unique_ptr<IntakeHost> m_intakeHost;
    std::unique_ptr<IntakeController> m_intake;
    std::unique_ptr<RunHost> m_runHost;
    std::unique_ptr<RunController> m_runs;
};

}  // namespace hushtail::win32
