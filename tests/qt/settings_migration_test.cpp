// The window's choices carried over once from where earlier versions kept them.
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

#include "settings_migration.h"

using namespace hushtail::qt;

class SettingsMigrationTest : public QObject {
    Q_OBJECT

  private:
    static QString Earlier() { return QStringLiteral("hushtail-tests-earlier"); }

  private slots:
    void init() {
        QSettings().clear();
        QSettings(Earlier(), QCoreApplication::applicationName()).clear();
    }
    void cleanup() { init(); }

    void choicesMoveOnceAndTheOldFileGoes() {
        QString oldFile;
        {
            QSettings earlier(Earlier(), QCoreApplication::applicationName());
            earlier.setValue("convert/paddingOnly", true);
            earlier.setValue("convert/inPlace", true);
            oldFile = earlier.fileName();
        }
        QVERIFY(CarryOverSettingsFrom(Earlier()));
        QCOMPARE(QSettings().value("convert/paddingOnly").toBool(), true);
        QCOMPARE(QSettings().value("convert/inPlace").toBool(), true);
        QVERIFY2(!QFileInfo::exists(oldFile), qPrintable(oldFile));
        QVERIFY2(!QFileInfo::exists(QFileInfo(oldFile).path()), qPrintable(oldFile));
        // A second start finds nothing there any more.
        QVERIFY(!CarryOverSettingsFrom(Earlier()));
    }

    void choicesMadeSinceAreNotOverwritten() {
        QSettings().setValue("convert/paddingOnly", false);
        QSettings(Earlier(), QCoreApplication::applicationName())
            .setValue("convert/paddingOnly", true);
        QVERIFY(!CarryOverSettingsFrom(Earlier()));
        QCOMPARE(QSettings().value("convert/paddingOnly").toBool(), false);
    }
};

QObject* NewSettingsMigrationTest() {
    return new SettingsMigrationTest;
}

#include "settings_migration_test.moc"
