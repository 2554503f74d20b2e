// The window's choices carried over once from where earlier versions kept them.
#include <QDir>
#include <QFile>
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
        // A test may leave a folder where the settings file goes.
        QDir(QSettings().fileName()).removeRecursively();
        QSettings().clear();
        QSettings(Earlier(), QCoreApplication::applicationName()).clear();
    }
    void cleanup() { init(); }

    // The repair in place among them stays behind and goes with the old file.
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
        // The repair in place is no longer remembered: it is not carried over.
        QVERIFY(!QSettings().contains("convert/inPlace"));
        QVERIFY2(!QFileInfo::exists(oldFile), qPrintable(oldFile));
        QVERIFY2(!QFileInfo::exists(QFileInfo(oldFile).path()), qPrintable(oldFile));
        // A second start finds nothing there any more.
        QVERIFY(!CarryOverSettingsFrom(Earlier()));
    }

    // The old file is the only copy of the choices until the new one is written: a write that
    // fails leaves it, and a later start carries them over.
    void choicesStayWhereTheyWereWhenTheNewFileCannotBeWritten() {
        QString oldFile;
        {
            QSettings earlier(Earlier(), QCoreApplication::applicationName());
            earlier.setValue("convert/paddingOnly", true);
            oldFile = earlier.fileName();
        }
        const QString newFile = QSettings().fileName();
        QFile::remove(newFile);
        QVERIFY(QDir().mkpath(newFile));

        QVERIFY(!CarryOverSettingsFrom(Earlier()));
        QVERIFY2(QFileInfo(oldFile).isFile(), qPrintable(oldFile));
        QCOMPARE(QSettings(Earlier(), QCoreApplication::applicationName())
                     .value("convert/paddingOnly")
                     .toBool(),
                 true);

        QVERIFY(QDir(newFile).removeRecursively());
        QVERIFY(CarryOverSettingsFrom(Earlier()));
        QCOMPARE(QSettings().value("convert/paddingOnly").toBool(), true);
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
