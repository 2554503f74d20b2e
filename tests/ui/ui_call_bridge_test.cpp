// The worker-to-UI hand-over on its own, without a window.
#include <QCoreApplication>
#include <QtTest>
#include <atomic>
#include <thread>

#include "ui_call_bridge.h"

class UiCallBridgeTest : public QObject {
    Q_OBJECT

  private slots:
    // The usual way: the request reaches the UI thread through the event loop and its
    // result reaches the worker.
    void callRunsOnTheUiThreadAndReturnsItsResult() {
        UiCallBridge bridge;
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
        UiCallBridge bridge;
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

QObject* NewUiCallBridgeTest() {
    return new UiCallBridgeTest;
}

#include "ui_call_bridge_test.moc"
