// How the tool's output reaches terminals, files and pipes, and what it does when they will
// not take it. A terminal gets every line as it is written, for the person watching it; a
// file or a pipe gets the lines in blocks, as other command-line tools write to them, since
// a system call per line would cost a library's run more than reading the files' headers
// does. A write that fails is never passed over: the run takes no new file, and the tool
// says so and ends with a failure, since a report that lost lines no longer names every
// file the run changed.
#pragma once

namespace hushtail {

// For its lifetime, std::cout and std::cerr write through buffers of the tool's own, which
// keep the first error of each output. Standard error is buffered when it is not a
// terminal, as standard output is; when both lead to the same file or pipe (2>&1), standard
// error writes into standard output's buffer, so that the lines keep their order. On a
// Windows console the text is written as UTF-16, which no code page can garble. A reader
// that goes away is a failed write (SIGPIPE is ignored), and an interruption (Ctrl+C, a
// hang-up, a request to end) still ends the tool as before, once what was written so far
// has gone out. Made first thing in main after dsf::OpenStandardStreams: before anything
// is written, and before any other thread starts, since the threads take over which signals are
// held for the one that waits.
class OutputStreams {
  public:
    OutputStreams();
    ~OutputStreams();
    OutputStreams(const OutputStreams&) = delete;
    OutputStreams& operator=(const OutputStreams&) = delete;

    // Sends out what is buffered and gives the exit status: status, or a failure when either
    // output lost something. A failure of standard output is told on standard error.
    int Finish(int status);
};

// Whether a write to standard output or error has failed: a run then takes no new file.
bool OutputFailed();

}  // namespace hushtail
