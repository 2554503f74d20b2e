// The intake window (読み込み中): the candidate taken in last and how many have been taken in,
// a bar that only shows activity, since no one knows the total until the end, and 中止. It is
// made once, hidden, with the main window as its owner, and shown for each intake.
#pragma once

#include <functional>
#include <string>

#include "progress_dlg_base.h"

namespace hushtail::win32 {

class IntakeDlg : public ProgressDlgBase {
  public:
    // onAbort: what 中止 does, at once.
    explicit IntakeDlg(std::function<void()> onAbort);

    // Without the last intake's texts, the bar running.
    void Show() override;
    void Hide() override;
    // The candidate taken in last (UTF-8) and how many so far.
    void ShowFound(const std::string& path, int found) const;

  protected:
    void OnAbort() override { onAbort_(); }

  private:
    std::function<void()> onAbort_;
};

}  // namespace hushtail::win32
