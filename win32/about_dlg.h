// The About box (バージョン情報): the program's icon, version and what it does.
#pragma once

#include "dialog_base.h"

namespace hushtail::win32 {

class CAboutDlg : public DialogBase {
  public:
    // Modal over owner, centred on it, until OK, Escape or its close box.
    void DoModal(HWND owner);

  protected:
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace hushtail::win32
