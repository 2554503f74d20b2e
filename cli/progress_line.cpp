#include "progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "display_width.h"

namespace hushtail {
namespace {

// Back to column 0, then erase to the end of the line.
constexpr std::string_view kEraseLine = "\r\x1b[K";

std::size_t TerminalColumns() {
    constexpr std::size_t kFallback = 80;
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
        return kFallback;
    }
    return size.ws_col;
}

}  // namespace

ProgressLine::ProgressLine() : enabled_(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Show(std::size_t number, std::size_t total, const std::string& text) {
    if (!enabled_) {
        return;
    }
    const std::string counter = "[" + std::to_string(number) + "/" + std::to_string(total) + "] ";
    // One column stays free: writing into the last one makes some terminals wrap.
    const std::size_t columns = TerminalColumns() - 1;
    const std::size_t counterWidth = DisplayWidth(counter);
    const std::size_t room = columns > counterWidth ? columns - counterWidth : 0;
    std::cerr << kEraseLine << counter << TailWithinWidth(text, room) << std::flush;
    shown_ = true;
}

void ProgressLine::Clear() {
    if (shown_) {
        std::cerr << kEraseLine << std::flush;
        shown_ = false;
    }
}

}  // namespace hushtail
