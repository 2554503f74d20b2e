// The window's remembered choices live under the program's own name. Earlier versions kept
// them under the organisation name that the program's Windows start-up text gave, a folder
// in ~/.config that nobody would look for; they are carried over from there once.
#pragma once

#include <QString>

namespace hushtail::qt {

// The organisation name the choices were once kept under.
QString EarlierOrganizationName();

// Where versions before this one remembered the repair in place. It is off at every start
// now: remembered, it went on writing into the files themselves long after the choice was
// made, with nothing in the main window to show it.
inline constexpr char kEarlierInPlaceKey[] = "convert/inPlace";

// Removes what an earlier version remembered of the repair in place, unread.
void ForgetInPlaceChoice();

// Moves the choices kept under organization (with the application's own name) to the
// application's settings, unless those hold choices already, and removes the old file and
// its folder when that leaves them empty; the repair in place is not carried over. False when
// there was nothing to carry over.
bool CarryOverSettingsFrom(const QString& organization);

}  // namespace hushtail::qt
