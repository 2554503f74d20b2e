// The worker-to-UI hand-over on its own, without a window, woken through Qt's event loop
// as the window wakes it.
#include <QCoreApplication>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "queued_wake.h"
#include "ui_hand_over.h"

using namespace hushtail::qt;

namespace {

// A hand-over whose requests reach the UI thread through a queued wake-up.
struct QueuedHandOver {
    QueuedHandOver()
        : wake([this] { handOver.ServeQueued(); }), handOver([this] { wake.Wake(); }) {}
    QueuedWake wake;
    hushtail::UiHandOver handOver;
};

}  // namespace

class QueuedWakeTest : public QObject {
    Q_OBJECT

  private slots:
    // The usual way: the request reaches the UI thread through the event loop and its
    // result reaches the worker.
    void callRunsOnTheUiThreadAndReturnsItsResult() {
        QueuedHandOver queued;
        hushtail::UiHandOver& bridge = queued.handOver;
        std::atomic<bool> onUiThread = false;
        std::atomic<int> result = 0;
        bridge.WorkerStarted();
        std::thread worker([&] {
            result = bridge.Call([&] {
                onUiThread = QThread::currentThread() == qApp->thread();
                return 42;
            });
            bridge.WorkerFinished();
        });
        QTRY_COMPARE(result.load(), 42);
        worker.join();
        QVERIFY(onUiThread);
    }

    // A window going away serves the request itself. While the request runs, a nested event
    // loop (a message box runs one) delivers the request's own queued wake-up: the request
    // must not run a second time.
    void requestServedDirectlyRunsOnceThoughItsWakeUpComesDuringIt() {
        QueuedHandOver queued;
        hushtail::UiHandOver& bridge = queued.handOver;
        int runs = 0;
        bridge.WorkerStarted();
        std::thread worker([&] {
            bridge.Call([&] {
                ++runs;
                QTest::qWait(100);  // the nested loop; the wake-up is posted meanwhile
            });
            bridge.WorkerFinished();
        });
        bridge.ServeUntilFinished();
        worker.join();
        QCOMPARE(runs, 1);
        QCoreApplication::processEvents();  // a wake-up still queued finds nothing to do
        QCOMPARE(runs, 1);
    }
};

QObject* NewQueuedWakeTest() {
    return new QueuedWakeTest;
}

#include "queued_wake_test.moc"
