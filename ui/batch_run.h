// A batch run: rows of the file list converted one after another on a worker thread that the
// run owns. It takes everything it needs when it is made, talks to the UI thread only through
// its hand-over and its signals, and knows nothing of the window that starts it.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "tail_silencer.h"
#include "ui_call_bridge.h"

class FileListModel;
class QWidget;
class UserDialogs;

class BatchRun : public QObject {
    Q_OBJECT
  public:
    struct Settings {
        // The rows to convert in list order, fixed at the start and followed wherever
        // earlier removals move them.
        std::vector<QPersistentModelIndex> rows;
        // A run of all rows reports its end whenever it took up a file; a run of selected
        // rows only when it converted one.
        bool allRows = true;
        std::filesystem::path outputFolder;  // empty: the default folder rule
        dsf::SilenceMode mode = dsf::SilenceMode::kTailWindow;
    };

    // rows, dialogs and boxOwner are used on the UI thread only; shouldContinue is asked on
    // the worker after each file and must be safe to call there.
    BatchRun(FileListModel& rows, UserDialogs& dialogs, QWidget* boxOwner,
             std::function<bool()> shouldContinue, Settings settings, QObject* parent = nullptr);
    // Waits for the worker as StopAndWait does.
    ~BatchRun() override;

    // Starts the worker; false when no thread could be made.
    bool Start();
    // For a run that must end now: the caller has asked it to stop (shouldContinue turns
    // false), and this carries out the worker's remaining requests until it has ended.
    void StopAndWait();

  signals:
    // Emitted on the UI thread while the worker waits.
    // The file in hand: k is the number converted so far plus one.
    void stepStarted(const QString& path, int k, int total);
    // The run is over: converted files, and whether the user should be told so.
    void ended(int converted, bool report);
    // Emitted once the worker thread has been joined; the run may be deleted then.
    void finished();
    // The worker's last word, queued to the UI thread through a connection made once.
    void workerEnded(QPrivateSignal);

  private:
    class Prompts;
    struct Tally {
        int handled = 0;    // files taken up, converted or not
        int converted = 0;  // files converted
    };

    void Work();
    Tally RunRows();
    void ConvertFile(const std::string& path, const QPersistentModelIndex& row, int total,
                     Tally& tally);
    void OnWorkerEnded();

    FileListModel& rows_;
    UserDialogs& dialogs_;
    QWidget* boxOwner_;
    std::function<bool()> shouldContinue_;
    const Settings settings_;
    UiCallBridge bridge_;
    std::thread worker_;
};
