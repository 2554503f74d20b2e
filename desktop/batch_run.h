// A batch run: rows of the file list converted one after another on a worker thread that
// the run owns, by the run engine, file by file or, in a run that joins albums, folder by
// folder; the run shows the engine's events in the window. The rows are fixed at its start,
// in list order, and followed wherever earlier removals move them; converted rows leave the
// list, failed rows stay.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "ask_style.h"
#include "file_list.h"
#include "run_events.h"
#include "tail_silencer.h"
#include "ui_hand_over.h"
#include "window_texts.h"

namespace hushtail {

// What a run shows and asks of the person at the window: on the UI thread while the worker
// waits, but for ContinueRequested.
class RunView {
  public:
    virtual ~RunView() = default;
    // The file in hand: k is the number converted so far plus one.
    virtual void ShowStep(const std::string& path, int k, int total) = 0;
    // The converter's question and messages, and the report at the end (UTF-8); a question
    // with its default button and icon as style asks.
    virtual bool Ask(const std::string& text, const std::string& caption, AskStyle style) = 0;
    virtual void Inform(const std::string& text, const std::string& caption) = 0;
    // Asked on the worker after each file: false once the user asked the run to stop.
    virtual bool ContinueRequested() const = 0;
};

class BatchRun {
  public:
    struct Settings {
        std::vector<RowId> rows;
        // A run of all rows reports its end whenever it took up a file; a run of selected
        // rows only when it converted one.
        bool allRows = true;
        std::filesystem::path outputFolder;  // empty: the default folder rule
        dsf::SilenceMode mode = dsf::SilenceMode::kTail;
        // Repair the files themselves (the padding only); no copy, no output folder.
        bool inPlace = false;
        // Join the tracks of each folder at their blocks (in the padding-only mode, which an
        // album not joined gets).
        bool gapless = false;
    };

    // What the run did, for its report.
    struct Summary {
        int converted = 0;
        // Whether the user should be told of the end.
        bool report = false;
        // In a run that joins albums, those it did not join, in the run's order.
        std::vector<texts::UnjoinedAlbum> notJoined;
        // In a run that joins albums in place, the folders whose join cut short before it
        // finished or undid.
        std::vector<texts::SettledJoin> settledJoins;
    };

    // The run is over. Called on the UI thread while the worker waits.
    using Ended = std::function<void(const Summary& summary)>;

    // list and view are used on the UI thread only, through handOver.
    BatchRun(FileList& list, RunView& view, Ended ended, UiHandOver& handOver, Settings settings);
    // Waits for the worker as StopAndWait does.
    ~BatchRun();
    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // Starts the worker; false when no thread could be made. workerEnded is called on the
    // worker as its very last act (to wake the UI thread, which then calls Join).
    bool Start(std::function<void()> workerEnded);
    // True once the worker has done its last act.
    bool WorkerEnded() const { return workerEnded_; }
    // UI side, once WorkerEnded: joins the worker.
    void Join();
    // For a run that must end now, after the window asked it to stop: carries out the
    // worker's remaining requests until it has ended, and joins it.
    void StopAndWait();

  private:
    class Sink;

    void Work();
    engine::RunRequest RequestOf();

    FileList& list_;
    RunView& view_;
    const Ended ended_;
    UiHandOver& handOver_;
    const Settings settings_;
    // Requested on the worker once the user asked the run to stop.
    std::stop_source stop_;
    std::atomic<bool> workerEnded_ = false;
    std::thread worker_;
};

}  // namespace hushtail
