#include "progress_line.h"

#include <iostream>

#include "dsf_inspect.h"
#include "platform.h"
#include "terminal_text.h"

namespace hushtail {

ProgressLine::ProgressLine() : enabled_(StderrIsTerminal()) {}

void ProgressLine::Show(std::size_t number, std::size_t total, const std::filesystem::path& file) {
    if (!enabled_) {
        return;
    }
    // Built by appending: g++ 12 takes "[" + std::string for an overlapping copy and warns.
    std::string counter = "[";
    counter += std::to_string(number);
    if (total > 0) {
        counter += '/';
        counter += std::to_string(total);
    }
    counter += "] ";
    // One column stays free: writing into the last one makes some terminals wrap.
    const std::size_t columns = StderrColumns() - 1;
    const std::size_t counterWidth = DisplayWidth(counter);
    const std::size_t room = columns > counterWidth ? columns - counterWidth : 0;
    std::cerr << EraseLineText() << counter
              << TailWithinWidth(VisibleText(dsf::PathText(file)), room) << std::flush;
    shown_ = true;
}

void ProgressLine::Clear() {
    if (shown_) {
        std::cerr << EraseLineText() << std::flush;
        shown_ = false;
    }
}

}  // namespace hushtail
