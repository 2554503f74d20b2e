// What the window with the picture of a track's end does, the same in both windows: it reads
// the file on a thread of its own, shows a word meanwhile, then the picture at the window's
// size, or why the file has none; and where the picture and its 閉じる button stand.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "main_layout.h"
#include "tail_picture.h"
#include "tail_reading.h"

namespace hushtail {

class TailWindowController {
  public:
    // What the controller asks of its window.
    class Window {
      public:
        virtual ~Window() = default;
        // From the reading's worker, without waiting: the UI thread is to call OnWake soon.
        virtual void WakeUiThread() = 0;
        // On the UI thread: the reading is over, and the picture or the words are to be shown.
        virtual void ReadingEnded() = 0;
    };

    // The stretch before the sample count the picture shows, as the command-line tool's plot
    // shows it by default.
    static constexpr std::chrono::milliseconds kBefore{20};

    // Starts reading the file at path (a row's path, as the intake found it).
    TailWindowController(const std::filesystem::path& path, Window& window);
    // Narrow text would be made a path in the system's code page on Windows, not as UTF-8.
    TailWindowController(const std::string&, Window&) = delete;

    // The window's answer to WakeUiThread.
    void OnWake();
    bool HasPicture() const { return waveform_.has_value(); }
    // What stands in the picture's place (UTF-8): a word while the file is read, or why it has
    // no picture; empty once there is a picture.
    const std::string& Words() const { return words_; }
    // The picture at width by height pixels; empty but for its size without a picture.
    plot::TailPlot LayOut(double width, double height) const;

  private:
    void Take(dsf::TailWaveformOutcome read);

    Window& window_;
    plot::PlotTexts texts_;
    std::optional<dsf::TailWaveform> waveform_;
    std::string words_;
    // Last, so that it goes first: the reading ends before what it reports to.
    std::unique_ptr<TailReading> reading_;
};

// Where the picture, the words in its place and the button stand for a client size, in
// pixels: the picture fills all but a strip along the bottom that holds the button at its
// right end; the words take the picture's width from a third of its height down.
struct TailWindowLayout {
    ControlRect picture;
    ControlRect words;
    ControlRect close;
};
TailWindowLayout LayOutTailWindow(int clientWidth, int clientHeight);

}  // namespace hushtail
