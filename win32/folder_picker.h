// The system's folder chooser.
#pragma once

#include <optional>
#include <string>

#include "windows_api.h"

namespace hushtail::win32 {

// A folder of the file system chosen in the system's file dialog, owned by owner and titled
// title; nothing when the user cancelled or no dialog could be shown. The calling thread
// has COM initialised as a single-threaded apartment.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& title);

}  // namespace hushtail::win32
