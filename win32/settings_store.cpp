// The remembered choices as DWORD values.
#include "settings_store.h"

#include "windows_api.h"

namespace hushtail::win32 {

namespace {

// A missing key or value, or a value of another type than DWORD, makes the call fail and reads as
// off; any number but 0 reads as on.
bool ReadChoice(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, SettingsStore::kKey, name,
                                          RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS && value != 0;
}

// Creates the key if it is not there yet. The status is dropped, so a caller cannot tell whether
// the choice was stored.
void WriteChoice(const wchar_t* name, bool on) {
    const DWORD value = on ? 1 : 0;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, SettingsStore::kKey, name, REG_DWORD, &value,
                      sizeof(value));
}

}  // namespace

bool SettingsStore::PaddingOnly() const {
    return ReadChoice(kPaddingOnlyValue);
}

void SettingsStore::SetPaddingOnly(bool on) const {
    WriteChoice(kPaddingOnlyValue, on);
}

void SettingsStore::ForgetInPlace() const {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, kEarlierInPlaceValue);
}

bool SettingsStore::Gapless() const {
    return ReadChoice(kGaplessValue);
}

void SettingsStore::SetGapless(bool on) const {
    WriteChoice(kGaplessValue, on);
}

}  // namespace hushtail::win32
