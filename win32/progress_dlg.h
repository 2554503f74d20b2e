// The progress window of a run (実行中): the file in hand, a bar and a count, and 中止. It
// is made once, hidden, with the main window as its owner, and shown for each run.
#pragma once

#include <atomic>
#include <string>

#include "progress_dlg_base.h"

namespace hushtail::win32 {

class ProgressDlg : public ProgressDlgBase {
  public:
    ProgressDlg();

    // The file in hand (UTF-8) as k of total.
    void ShowStep(const std::string& path, int k, int total) const;

    // Read by the worker after each file; false once 中止 was pressed.
    bool ContinueRequested() const { return m_bContinue.load(); }
    void RequestStop() { m_bContinue = false; }
    void ResetStop() { m_bContinue = true; }

  protected:
    void OnAbort() override { RequestStop(); }

  private:
    std::atomic<bool> m_bContinue = true;
};

}  // namespace hushtail::win32
