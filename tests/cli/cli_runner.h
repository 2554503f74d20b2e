// Runs the built dsf-hushtail-cli in a child process and captures what it did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

RunResult RunCli(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace clitest
