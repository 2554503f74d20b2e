#include "window_menu.h"

#include <QAction>
#include <QSettings>

namespace {

const char kPaddingOnlyItem[] = "各チャンネルのパディングのみ変換(&P)";
const char kPaddingOnlySetting[] = "convert/paddingOnly";

}  // namespace

WindowMenu::WindowMenu(const QString& aboutText, QWidget* parent) : QMenu(parent) {
    setObjectName(QStringLiteral("m_systemMenu"));
    m_paddingOnlyAction = addAction(QString::fromUtf8(kPaddingOnlyItem));
    m_paddingOnlyAction->setObjectName(QStringLiteral("m_paddingOnlyAction"));
    m_paddingOnlyAction->setCheckable(true);
    m_paddingOnlyAction->setChecked(QSettings().value(kPaddingOnlySetting, false).toBool());
    connect(m_paddingOnlyAction, &QAction::toggled, this,
            [](bool checked) { QSettings().setValue(kPaddingOnlySetting, checked); });
#ifndef Q_OS_WIN
    if (!aboutText.isEmpty()) {
        addSeparator();
        m_aboutAction = addAction(aboutText, this, &WindowMenu::aboutRequested);
        m_aboutAction->setObjectName(QStringLiteral("m_aboutAction"));
    }
#else
    Q_UNUSED(aboutText);
#endif
}

bool WindowMenu::PaddingOnly() const {
    return m_paddingOnlyAction->isChecked();
}
