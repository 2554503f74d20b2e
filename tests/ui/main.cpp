// Runs every test class of the desktop program's window in one executable.
#include <QApplication>
#include <QtTest>
#include <memory>

QObject* NewMainWindowTest();
QObject* NewBatchRunTest();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failures = 0;
    for (auto* make : {NewMainWindowTest, NewBatchRunTest}) {
        const std::unique_ptr<QObject> test(make());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
