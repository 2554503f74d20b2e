// The window's remembered choices live under the program's own name. Earlier versions kept
// them under the organisation name that the program's Windows start-up text gave, a folder
// in ~/.config that nobody would look for; they are carried over from there once.
#pragma once

#include <QString>

namespace hushtail::qt {

// The organisation name the choices were once kept under.
QString EarlierOrganizationName();

// Moves the choices kept under organization (with the application's own name) to the
// application's settings, unless those hold choices already, and removes the old file and
// its folder when that leaves them empty. False when there was nothing to carry over.
bool CarryOverSettingsFrom(const QString& organization);

}  // namespace hushtail::qt
