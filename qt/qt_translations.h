// Qt's own texts in Japanese: the folder chooser, the buttons of the message boxes and the
// context menus of text fields speak the language of the window around them.
#pragma once

class QCoreApplication;

namespace hushtail::qt {

// Installs Qt's Japanese translations, whatever the system's language, since every text of
// the program is Japanese. False when they are not installed (Debian: qt6-translations-l10n);
// the standard dialogs then speak English.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace hushtail::qt
