// The main window's context menu and the one choice it remembers.
#include "window_menu.h"

#include <QAction>
#include <QSettings>

#include "native_path.h"
#include "window_texts.h"

namespace {

// Builds a menu with a checkable item whose state QSettings keeps under this key and, except on
// Windows, an about item when there is text for it. The constructor loads the stored state and
// each toggle writes it back, while PaddingOnly reads the action itself.
const char kPaddingOnlySetting[] = "convert/paddingOnly";

}  // namespace

WindowMenu::WindowMenu(const QString& aboutText, QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("m_systemMenu"));
    paddingOnlyAction_ = addAction(DisplayText(hushtail::texts::kPaddingOnlyItem));
    paddingOnlyAction_->setObjectName(QStringLiteral("paddingOnlyAction"));
    paddingOnlyAction_->setCheckable(true);
    // Set before toggled is connected, so loading the choice does not write it back. With nothing
    // stored, the item starts unchecked.
    paddingOnlyAction_->setChecked(QSettings().value(kPaddingOnlySetting, false).toBool());
    connect(paddingOnlyAction_, &QAction::toggled, this,
            [](bool checked) { QSettings().setValue(kPaddingOnlySetting, checked); });
#ifndef Q_OS_WIN
    if (!aboutText.isEmpty()) {
        addSeparator();
        aboutAction_ = addAction(aboutText, this, &WindowMenu::aboutRequested);
        aboutAction_->setObjectName(QStringLiteral("aboutAction"));
    }
#else
    Q_UNUSED(aboutText);
#endif
}

bool WindowMenu::PaddingOnly() const {
    return paddingOnlyAction_->isChecked();
}
