// The window with the picture of a track's end (末尾の波形), modal over the main window: the
// picture of the file at the window's size, or the words in its place while the file is read
// or when it has no picture, and 閉じる. What it shows comes from the core's controller.
#pragma once

#include <filesystem>
#include <memory>

#include "dialog_base.h"
#include "tail_window.h"

namespace hushtail::win32 {

class TailPlotCanvas;

class TailPlotDlg : public DialogBase {
  public:
    // Posted to the window: the core's wake-up from the reading's worker.
    static constexpr UINT kWakeMessage = WM_APP + 1;

    // path: a row's path, as the intake found it.
    explicit TailPlotDlg(std::filesystem::path path);
    ~TailPlotDlg() override;

    // Reads the file and shows its picture, modal over owner and centred on it, until
    // 閉じる, Enter, Escape or its close box.
    void DoModal(HWND owner);

  protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    class TailWindowHost;

    void OnInitDialog();
    void OnSize(int width, int height) const;
    void ShowReading();

    std::filesystem::path m_filePath;
    std::unique_ptr<TailPlotCanvas> m_picture;
    std::unique_ptr<TailWindowHost> m_tailHost;
    // Last, so that it goes first: the reading ends before what it reports to.
    std::unique_ptr<TailWindowController> m_tail;
};

}  // namespace hushtail::win32
