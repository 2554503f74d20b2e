// The choices the program remembers between runs, in the user's part of the registry.
#pragma once

#include <string>

namespace hushtail::win32 {

class SettingsStore {
  public:
    // HKEY_CURRENT_USER\<key>.
    static constexpr wchar_t kKey[] = L"Software\\DSF Hushtail";
    static constexpr wchar_t kPaddingOnlyValue[] = L"PaddingOnly";
    static constexpr wchar_t kInPlaceValue[] = L"InPlace";
    static constexpr wchar_t kGaplessValue[] = L"Gapless";

    // Off when nothing was stored yet, or the value cannot be read.
    bool PaddingOnly() const;
    // Best effort: a choice that cannot be stored is still in force until the window closes.
    void SetPaddingOnly(bool on) const;
    // As PaddingOnly: the repair in place, off when nothing was stored.
    bool InPlace() const;
    void SetInPlace(bool on) const;
    // As PaddingOnly: the join of albums, off when nothing was stored.
    bool Gapless() const;
    void SetGapless(bool on) const;
};

}  // namespace hushtail::win32
