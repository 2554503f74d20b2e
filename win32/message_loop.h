// The program's message loop, and the one step of it that tests repeat themselves.
#pragma once

#include "dialog_base.h"
#include "windows_api.h"

namespace hushtail::win32 {

// Dispatches one message; keys for a dialog window (Tab, Enter, Escape) go to the dialog
// manager of the dialog they were typed in.
void DispatchDialogMessage(MSG& message);
// Runs until window is gone (or WM_QUIT); returns WM_QUIT's code, else 0.
int RunMessageLoop(const DialogBase& window);

}  // namespace hushtail::win32
