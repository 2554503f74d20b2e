// How the tool's output reaches files and pipes. A terminal gets every line as it is written,
// for the person watching it; a file or a pipe gets the lines in blocks, as other command-line
// tools write to them, since a system call per line would cost a library's run more than
// reading the files' headers does.
#pragma once

#include <streambuf>

namespace hushtail {

// For its lifetime, standard error is buffered when it is not a terminal, as standard output
// already is. When both lead to the same file or pipe (2>&1), standard error writes into
// standard output's buffer, so that the lines keep their order. An interruption (Ctrl+C,
// a hang-up, a request to end) still ends the tool as before, once what was written so far
// has gone out. Made first thing in main: before anything is written, and before any other
// thread starts, since the threads take over which signals are held for the one that waits.
class OutputStreams {
  public:
    OutputStreams();
    ~OutputStreams();
    OutputStreams(const OutputStreams&) = delete;
    OutputStreams& operator=(const OutputStreams&) = delete;

  private:
    std::streambuf* savedErr_ = nullptr;
};

}  // namespace hushtail
