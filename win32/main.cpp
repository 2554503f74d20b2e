// Start-up of the Windows desktop program: COM for the folder chooser, the common controls,
// and the main window until it closes.
#include "windows_api.h"

#include <commctrl.h>
#include <objbase.h>

#include "command_line.h"
#include "dsf_hushtail_dlg.h"
#include "message_loop.h"
#include "user_dialogs.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    int result = 1;
    {
        hushtail::win32::SystemDialogs dialogs;
        hushtail::win32::CDSF_HushtailDlg dlg(dialogs, hushtail::win32::CommandLineItems());
        if (dlg.Create()) {
            result = hushtail::win32::RunMessageLoop(dlg);
        }
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return result;
}
