// How the Qt window answers while it takes in a large drop: drops FOLDER on the real main
// window and, until the intake has ended, right-clicks the file list every 10 ms from
// another thread, timing each click from the moment it is posted to the moment the list
// receives it. Prints the intake's time and rows, the answer times, and the process's
// resident memory without rows and with them. With --idle it clicks for two seconds with no
// intake at all, to show what the machine itself adds:
//   intake_window_bench FOLDER | --idle
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "dsf_hushtail_dlg.h"
#include "file_list_model.h"
#include "user_dialogs.h"

using namespace hushtail::qt;

namespace {

using Clock = std::chrono::steady_clock;

// Boxes that never wait for anyone: refusals are counted, not shown.
class QuietDialogs : public UserDialogs {
  public:
    QString ChooseFolder(QWidget*, const QString&) override { return {}; }
    void Inform(QWidget*, const QString&, const QString&) override {}
    bool Ask(QWidget*, const QString&, const QString&, hushtail::AskStyle) override {
        return false;
    }
};

// A field of /proc/self/status in MiB (VmRSS, VmHWM).
double MemoryMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<int>(qstrlen(field)) + 1)
                       .trimmed()
                       .split(' ')[0]
                       .toDouble() /
                   1024.0;
        }
    }
    return 0;
}

// Takes the right clicks on the list: notes when each arrives and keeps the menu shut.
class ClickCatcher : public QObject {
  public:
    std::atomic<bool> answered{true};

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) {
            answered = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Right-clicks target every 10 ms, one click at a time, until told to end; the answer times
// in milliseconds.
std::vector<double> ClickUntil(QWidget* target, ClickCatcher& catcher,
                               const std::atomic<bool>& ended) {
    std::vector<double> answers;
    while (!ended) {
        catcher.answered = false;
        const Clock::time_point posted = Clock::now();
        QCoreApplication::postEvent(target, new QContextMenuEvent(QContextMenuEvent::Mouse,
                                                                  QPoint(20, 20), QPoint(20, 20)));
        while (!catcher.answered && !ended) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (catcher.answered) {
            answers.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return answers;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: intake_window_bench FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    CDSF_HushtailDlg window(std::make_shared<QuietDialogs>());
    window.show();
    QApplication::processEvents();
    auto* list = window.findChild<QTreeView*>(QStringLiteral("m_listFiles"));
    ClickCatcher catcher;
    list->viewport()->installEventFilter(&catcher);
    const double idleMiB = MemoryMiB("VmRSS:");

    std::atomic<bool> ended{false};
    std::vector<double> answers;
    QElapsedTimer intakeTime;
    QObject::connect(&window, &CDSF_HushtailDlg::intakeFinished, &app, [&] {
        ended = true;
        QCoreApplication::quit();
    });
    std::thread clicker([&] { answers = ClickUntil(list->viewport(), catcher, ended); });
    intakeTime.start();
    if (folder == "--idle") {
        QTimer::singleShot(2000, &app, [&] {
            ended = true;
            QCoreApplication::quit();
        });
    } else {
        window.AddDroppedItems({folder});
    }
    QApplication::exec();
    const double seconds = static_cast<double>(intakeTime.elapsed()) / 1000.0;
    clicker.join();

    const int rows = qobject_cast<FileListModel*>(list->model())->rowCount();
    std::printf("intake: %d rows in %.2f s\n", rows, seconds);
    std::printf(
        "right clicks during the intake: %zu, answered in median %.1f ms, "
        "99th percentile %.1f ms, worst %.1f ms\n",
        answers.size(), Percentile(answers, 0.5), Percentile(answers, 0.99),
        Percentile(answers, 1.0));
    std::printf("resident memory: %.1f MiB without rows, %.1f MiB with %d rows (peak %.1f MiB)\n",
                idleMiB, MemoryMiB("VmRSS:"), rows, MemoryMiB("VmHWM:"));
    return 0;
}
