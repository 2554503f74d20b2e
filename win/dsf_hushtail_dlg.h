// The main window (DSF_Hushtail): the file list, the four run and delete buttons, and the
// output folder row. It draws the core's rows and forwards what the user does to the core:
// drops to the intake, the buttons to the file list and the run controller.
#pragma once

// <windows.h> before the shell's header, which needs it.
#include "windows_api.h"

#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialog_base.h"
#include "file_list.h"
#include "intake.h"
#include "progress_dlg.h"
#include "run_controller.h"
#include "settings_store.h"
#include "user_dialogs.h"

namespace hushtail::win {

class FileListView;
class WindowMenu;

class CDSF_HushtailDlg : public DialogBase {
  public:
    // Posted to the window: the core's wake-up from the worker, and the start-up items.
    static constexpr UINT kWakeMessage = WM_APP + 1;
    static constexpr UINT kListStartupItems = WM_APP + 2;

    // startupItems: files and folders to list as if dropped once the window is up.
    explicit CDSF_HushtailDlg(UserDialogs& dialogs,
                              std::vector<std::filesystem::path> startupItems = {});
    // Stops a run still going after the file in hand, then closes the window.
    ~CDSF_HushtailDlg() override;

    // Makes the window, visible and modeless; false when it could not be made.
    bool Create();
    bool IsRunning() const;

  protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    class RunWindow;

    void OnInitDialog();
    void SetIcons();
    void OnSize(int width, int height) const;
    void OnDropFiles(HDROP drop);
    void AddItems(const std::vector<std::filesystem::path>& items);
    bool OnSysCommand(WPARAM command);
    void OnCommand(int id);
    INT_PTR OnNotify(const NMHDR& header, LPARAM lParam);

    void OnBnClickedRunAll();
    void OnBnClickedRun();
    void OnBnClickedDelete();
    void OnBnClickedDeleteAll();
    void OnBnClickedBrowse();
    RunController::Choices RunChoices() const;
    void CloseOrStop();

    // What a run changes about the window (dsf_hushtail_dlg_run.cpp).
    void ConnectRunWindow();
    void BeginBusy();
    void EndBusy();
    void EnableIdleControls(bool enable) const;

    UserDialogs& m_dialogs;
    std::vector<std::filesystem::path> m_startupItems;
    SettingsStore m_settings;
    FileList m_fileList;
    dsf::FileIntake m_intake{m_fileList};
    std::unique_ptr<FileListView> m_listView;
    std::unique_ptr<WindowMenu> m_systemMenu;
    ProgressDlg m_progressDlg;
    std::wstring m_strOutputFolder;
    HWND m_focusBeforeRun = nullptr;
    HICON m_hBigIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    // Last, so that they go first: a run still going is ended while everything it uses is
    // there.
    std::unique_ptr<RunWindow> m_runWindow;
    std::unique_ptr<RunController> m_controller;
};

}  // namespace hushtail::win
