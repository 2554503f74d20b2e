// The choices the program remembers between runs, in the user's part of the registry: the
// padding-only mode and the join of albums, not the repair in place.
#pragma once

#include <string>

namespace hushtail::win32 {

class SettingsStore {
  public:
    // HKEY_CURRENT_USER\<key>.
    static constexpr wchar_t kKey[] = L"Software\\DSF Hushtail";
    static constexpr wchar_t kPaddingOnlyValue[] = L"PaddingOnly";
    static constexpr wchar_t kGaplessValue[] = L"Gapless";
    // Where versions before this one remembered the repair in place. It is off at every start
    // now: remembered, it went on writing into the files themselves long after the choice was
    // made, with nothing in the main window to show it.
    static constexpr wchar_t kEarlierInPlaceValue[] = L"InPlace";

    // Off when nothing was stored yet, or the value cannot be read.
    bool PaddingOnly() const;
    // Best effort: a choice that cannot be stored is still in force until the window closes.
    void SetPaddingOnly(bool on) const;
    // Removes what an earlier version remembered of the repair in place, unread; best effort.
    void ForgetInPlace() const;
    // As PaddingOnly: the join of albums, off when nothing was stored.
    bool Gapless() const;
    void SetGapless(bool on) const;
};

}  // namespace hushtail::win32
