// A batch run on its worker thread: the loops over the rows, one file at a time.
#include "batch_run.h"

#include <optional>
#include <string>
#include <system_error>

#include "dsf_inspect.h"
#include "file_list_model.h"
#include "native_path.h"
#include "user_dialogs.h"

// The silencer's questions and messages, shown on the UI thread while the worker waits.
class BatchRun::Prompts : public dsf::UserPrompts {
  public:
    explicit Prompts(BatchRun& run) : run_(run) {}
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        return run_.bridge_.Call([&] {
            return run_.dialogs_.Ask(run_.boxOwner_, DisplayText(text), DisplayText(caption));
        });
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        run_.bridge_.Call(
            [&] { run_.dialogs_.Inform(run_.boxOwner_, DisplayText(text), DisplayText(caption)); });
    }

  private:
    BatchRun& run_;
};

BatchRun::BatchRun(FileListModel& rows, UserDialogs& dialogs, QWidget* boxOwner,
                   std::function<bool()> shouldContinue, Settings settings, QObject* parent)
    : QObject(parent),
      rows_(rows),
      dialogs_(dialogs),
      boxOwner_(boxOwner),
      shouldContinue_(std::move(shouldContinue)),
      settings_(std::move(settings)) {
    connect(this, &BatchRun::workerEnded, this, &BatchRun::OnWorkerEnded, Qt::QueuedConnection);
}

BatchRun::~BatchRun() {
    StopAndWait();
}

bool BatchRun::Start() {
    bridge_.WorkerStarted();
    try {
        worker_ = std::thread([this] {
            Work();
            bridge_.WorkerFinished();
            emit workerEnded(QPrivateSignal());
        });
    } catch (const std::system_error&) {
        bridge_.WorkerFinished();
        return false;
    }
    return true;
}

void BatchRun::StopAndWait() {
    if (worker_.joinable()) {
        bridge_.ServeUntilFinished();
        worker_.join();
    }
}

void BatchRun::OnWorkerEnded() {
    if (!worker_.joinable()) {
        return;  // joined by StopAndWait already
    }
    worker_.join();
    emit finished();
}

void BatchRun::Work() {
    const Tally tally = RunRows();
    // An all-rows run reports whenever it took up a file; a selected-rows run only when it
    // converted one.
    const bool report = settings_.allRows ? tally.handled > 0 : tally.converted > 0;
    bridge_.Call([&] { emit ended(tally.converted, report); });
}

// Shows the file, converts it, and removes its row when that worked.
void BatchRun::ConvertFile(const std::string& path, const QPersistentModelIndex& row, int total,
                           Tally& tally) {
    bridge_.Call([&] { emit stepStarted(DisplayText(path), tally.converted + 1, total); });
    Prompts prompts(*this);
    const bool converted =
        dsf::SilenceTail(dsf::PathFromText(path), settings_.outputFolder, prompts, settings_.mode)
            .Converted();
    ++tally.handled;
    if (converted) {
        bridge_.Call([&] { rows_.RemoveRows({row.row()}); });
        ++tally.converted;
    }
}

// Persistent indexes live on the UI thread; the worker only names them by position.
BatchRun::Tally BatchRun::RunRows() {
    const int total = static_cast<int>(settings_.rows.size());
    Tally tally;
    for (int i = 0; i < total; ++i) {
        const QPersistentModelIndex& row = settings_.rows[static_cast<std::size_t>(i)];
        const auto path = bridge_.Call([&]() -> std::optional<std::string> {
            return row.isValid() ? std::optional(rows_.FilePath(row.row())) : std::nullopt;
        });
        if (!path) {
            continue;
        }
        ConvertFile(*path, row, total, tally);
        if (!shouldContinue_()) {
            break;
        }
    }
    return tally;
}
