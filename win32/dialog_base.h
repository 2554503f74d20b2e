// What every window of the program made from a dialog template shares: the template's
// procedure hands each message to the C++ object that made the window.
#pragma once

#include "windows_api.h"

namespace hushtail::win32 {

class DialogBase {
  public:
    DialogBase() = default;
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;

    HWND Handle() const { return m_hWnd; }

  protected:
    virtual ~DialogBase() = default;

    // A modeless window from template id, owned by owner; nullptr when it could not be made.
    HWND CreateModeless(int id, HWND owner);
    // A modal box from template id over owner, until EndDialog; gives EndDialog's result.
    INT_PTR RunModal(int id, HWND owner);

    // Returns what a dialog procedure returns: TRUE when the message was handled (a result
    // other than that goes through SetResult).
    virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The result of a message whose value a dialog procedure cannot return (WM_NOTIFY).
    void SetResult(LRESULT result) const;
    // A box over the window it was asked from: a template's DS_CENTER would centre it on the
    // screen instead.
    void CenterOnOwner() const;

  private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
};

}  // namespace hushtail::win32
