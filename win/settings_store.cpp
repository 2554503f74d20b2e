// The remembered choices as DWORD values.
#include "settings_store.h"

#include "windows_api.h"

namespace hushtail::win {

// Keeps one on/off choice as a DWORD in the current user's registry: a value that is absent, of
// another type or unreadable reads as off, and any nonzero number as on.
bool SettingsStore::PaddingOnly() const {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kKey, kPaddingOnlyValue,
                                          RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value != 0;
}

void SettingsStore::SetPaddingOnly(bool on) const {
    const DWORD value = on ? 1 : 0;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, kKey, kPaddingOnlyValue, REG_DWORD, &value, sizeof(value));
}

}  // namespace hushtail::win
