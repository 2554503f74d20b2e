// The line on a terminal's standard error that tells which file is being converted.
#pragma once

#include <cstddef>
#include <filesystem>

namespace hushtail {

// Does nothing unless standard error is a terminal, so logs and pipes get no control
// characters.
class ProgressLine {
  public:
    ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { Clear(); }

    // Replaces the line with "[number/total] path", the path made visible (VisibleText) and
    // cut to the terminal's width; "[number] path" when total is 0, not known yet.
    void Show(std::size_t number, std::size_t total, const std::filesystem::path& file);
    // Erases the line, so that other output starts on a clean line.
    void Clear();

  private:
    bool enabled_;
    bool shown_ = false;
};

}  // namespace hushtail
