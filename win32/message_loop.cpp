// A message loop for modeless dialogs.
#include "message_loop.h"

namespace hushtail::win32 {

namespace {

// The class atom of dialog windows ("#32770").
constexpr ULONG_PTR kDialogClassAtom = 32770;

}  // namespace

void DispatchDialogMessage(MSG& message) {
    const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && ::GetClassLongPtrW(root, GCW_ATOM) == kDialogClassAtom &&
        ::IsDialogMessageW(root, &message)) {
        return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

// The window is destroyed while one of the messages this loop took is dispatched, so the
// loop sees it gone right after that message.
int RunMessageLoop(const DialogBase& window) {
    MSG message{};
    while (window.Handle() != nullptr) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            return static_cast<int>(message.wParam);
        }
        if (got < 0) {
            break;
        }
        DispatchDialogMessage(message);
    }
    return 0;
}

}  // namespace hushtail::win32
