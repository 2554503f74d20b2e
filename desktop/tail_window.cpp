// The window with the picture of a track's end: its reading, its words and its layout.
#include "tail_window.h"

#include <algorithm>
#include <utility>

#include "file_list.h"
#include "window_texts.h"

namespace hushtail {
namespace {

constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 22;
constexpr int kButtonStrip = kButtonHeight + 2 * kMargin;

// The picture's own title names the file, since the caption is the same for every file.
plot::PlotTexts TextsFor(const std::filesystem::path& path) {
    return {ShownPath(path.filename()), std::string(texts::kBeforeRepair),
            std::string(texts::kAfterRepair)};
}

}  // namespace

TailWindowController::TailWindowController(const std::filesystem::path& path, Window& window)
    : window_(window), texts_(TextsFor(path)), words_(texts::kTailPlotReading) {
    reading_ = std::make_unique<TailReading>(
        path, kBefore, [this] { window_.WakeUiThread(); },
        [this](dsf::TailWaveformOutcome read) { Take(std::move(read)); });
}

void TailWindowController::OnWake() {
    reading_->OnWake();
}

void TailWindowController::Take(dsf::TailWaveformOutcome read) {
    waveform_ = std::move(read.waveform);
    words_ = waveform_ ? std::string() : ValidUtf8(texts::NoTailPlotText(read));
    window_.ReadingEnded();
}

plot::TailPlot TailWindowController::LayOut(double width, double height) const {
    if (!waveform_) {
        plot::TailPlot empty;
        empty.width = width;
        empty.height = height;
        return empty;
    }
    return plot::LayOutTailPlot(*waveform_, texts_, width, height);
}

TailWindowLayout LayOutTailWindow(int clientWidth, int clientHeight) {
    const int pictureHeight = std::max(0, clientHeight - kButtonStrip);
    TailWindowLayout layout;
    layout.picture = {0, 0, clientWidth, pictureHeight};
    layout.words = {kMargin, pictureHeight / 3, std::max(0, clientWidth - 2 * kMargin),
                    std::max(0, pictureHeight - pictureHeight / 3)};
    layout.close = {clientWidth - kMargin - kButtonWidth, clientHeight - kMargin - kButtonHeight,
                    kButtonWidth, kButtonHeight};
    return layout;
}

}  // namespace hushtail
