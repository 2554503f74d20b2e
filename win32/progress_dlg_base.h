// What the progress window of a run and the intake window share: a window made from a
// template of the same four controls (中止, a bar and two lines of text), owned by the main
// window, hidden but while its work goes on, on which only 中止 acts.
#pragma once

#include <string>

#include "dialog_base.h"

namespace hushtail::win32 {

class ProgressDlgBase : public DialogBase {
  public:
    ~ProgressDlgBase() override;
    // Hidden and disabled until shown.
    bool Create(HWND owner);

    // Shown and enabled, or disabled and hidden.
    virtual void Show();
    virtual void Hide();

  protected:
    // showCommand: how Show shows it; SW_SHOWNOACTIVATE leaves the keyboard to the main window.
    ProgressDlgBase(int templateId, int showCommand)
        : templateId_(templateId), showCommand_(showCommand) {}

    // The two lines above the bar (UTF-8): the file in hand, and how far the work has got.
    void ShowLines(const std::string& file, const std::string& count) const;
    HWND Bar() const;
    // 中止 was clicked.
    virtual void OnAbort() = 0;

    // Enter and Escape (IDOK, IDCANCEL) and the close box do nothing: the work is stopped
    // only by 中止, or by closing the main window.
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) final;

  private:
    const int templateId_;
    const int showCommand_;
};

}  // namespace hushtail::win32
