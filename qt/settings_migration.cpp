#include "settings_migration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace hushtail::qt {

QString EarlierOrganizationName() {
    return QString::fromUtf8("アプリケーション ウィザードで生成されたローカル アプリケーション");
}

void ForgetInPlaceChoice() {
    QSettings().remove(QLatin1String(kEarlierInPlaceKey));
}

bool CarryOverSettingsFrom(const QString& organization) {
    QSettings earlier(organization, QCoreApplication::applicationName());
    QSettings current;
    const QStringList keys = earlier.allKeys();
    if (keys.isEmpty() || !current.allKeys().isEmpty()) {
        return false;
    }
    for (const QString& key : keys) {
        if (key != QLatin1String(kEarlierInPlaceKey)) {
            current.setValue(key, earlier.value(key));
        }
    }
    current.sync();
    if (current.status() != QSettings::NoError) {
        return false;
    }
    earlier.clear();
    earlier.sync();
    const QFileInfo file(earlier.fileName());
    QFile::remove(file.filePath());
    // Only an empty folder goes: rmdir leaves one that holds anything else.
    QDir().rmdir(file.path());
    return true;
}

}  // namespace hushtail::qt
