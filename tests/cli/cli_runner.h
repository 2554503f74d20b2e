// Runs the built dsf-hushtail-cli in a child process and captures what it did.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsf_writer.h"

namespace clitest {

struct RunResult {
    int exitStatus = -1;  // 128 + signal number when the child was killed
    std::string out;
    std::string err;
};

struct RunOptions {
    std::filesystem::path workingDir;  // empty: the test's own
    // When not -1, stdin and stderr of the child are this terminal (err stays empty);
    // otherwise stdin is /dev/null and stderr a file, so neither is a terminal.
    int terminal = -1;
    // When set (and not on a terminal), stderr is the same file as stdout, as after 2>&1:
    // out holds both, err stays empty.
    bool errorToOutput = false;
    // When not -1 (and not on a terminal), stderr is this descriptor, say a pipe the test
    // reads; err stays empty.
    int errorDescriptor = -1;
    // A standard output or error that is not the capture file (its text stays empty): closed
    // as by >&-, the full device, or for output the descriptor below, say a pipe whose
    // reader the test has closed. Not with a file size limit.
    enum class Stream { kCaptured, kClosed, kFull, kDescriptor };
    Stream output = Stream::kCaptured;
    int outputDescriptor = -1;         // with kDescriptor
    Stream error = Stream::kCaptured;  // kCaptured, kClosed or kFull
    // When set, the child can write no file beyond this many bytes: its RLIMIT_FSIZE is set
    // between fork and exec, and SIGXFSZ ignored, so a write past it fails with EFBIG, as a
    // write to a full disk fails with ENOSPC.
    std::optional<std::uint64_t> fileSizeLimit;
    // The child's LC_ALL; none when empty. The locale variables of the test's own environment
    // (LANGUAGE, LANG, LC_*) are left out, so that a developer's language never changes what
    // it says.
    std::string locale = "C.UTF-8";
    // More of the child's locale variables, as NAME=value ("LANG=C",
    // "LC_MESSAGES=ja_JP.UTF-8"); LC_ALL outranks them all, so they count without it.
    std::vector<std::string> localeVariables;
    // The child's LANGUAGE, which chooses the language in front of the locale's; none when
    // empty.
    std::string language;
};

inline RunOptions InFolder(const std::filesystem::path& workingDir) {
    RunOptions options;
    options.workingDir = workingDir;
    return options;
}

inline RunOptions OnTerminal(int terminal) {
    RunOptions options;
    options.terminal = terminal;
    return options;
}

inline RunOptions ErrorToOutput() {
    RunOptions options;
    options.errorToOutput = true;
    return options;
}

inline RunOptions WithFileSizeLimit(std::uint64_t bytes) {
    RunOptions options;
    options.fileSizeLimit = bytes;
    return options;
}

inline RunOptions InLocale(const std::string& locale,
                           const std::filesystem::path& workingDir = {}) {
    RunOptions options;
    options.locale = locale;
    options.workingDir = workingDir;
    return options;
}

// The locale from variables such as LANG and LC_MESSAGES alone, without LC_ALL.
inline RunOptions WithLocaleVariables(std::vector<std::string> variables) {
    RunOptions options;
    options.locale.clear();
    options.localeVariables = std::move(variables);
    return options;
}

RunResult RunCli(const std::vector<std::string>& args, const RunOptions& options = {});

// A run of the tool that the test can watch, and stop before it ends.
class RunningCli {
  public:
    RunningCli(const std::vector<std::string>& args, const RunOptions& options = {});
    // A child still running is killed and reaped.
    ~RunningCli();
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // False once the child has ended; it is reaped then, and its status kept.
    bool Running();
    // Sends the signal, unless the child has already ended.
    void Signal(int signal);
    // Waits for the end (a child that hangs is killed after a minute) and collects its output.
    RunResult Wait();

  private:
    dsftest::TempDir capture_;
    pid_t child_ = -1;
    std::optional<int> exitStatus_;
};

}  // namespace clitest
