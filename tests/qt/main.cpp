// Runs every test class of the Qt desktop program in one executable.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

QObject* NewMainWindowTest();
QObject* NewDlgRunTest();
QObject* NewQueuedWakeTest();
QObject* NewIntakeWindowTest();
QObject* NewAboutDlgTest();
QObject* NewSettingsMigrationTest();
QObject* NewTailPlotDlgTest();
QObject* NewUserDialogsTest();

int main(int argc, char** argv) {
    // The window's remembered choices go to a folder of the run's own, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("hushtail-tests"));
    QApplication::setApplicationName(QStringLiteral("qt_tests"));
    int failures = 0;
    for (auto* make : {NewMainWindowTest, NewIntakeWindowTest, NewDlgRunTest, NewQueuedWakeTest,
                       NewSettingsMigrationTest, NewTailPlotDlgTest, NewUserDialogsTest,
                       // Last: it installs Qt's Japanese translations in the application.
                       NewAboutDlgTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
