#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>

#include "dsf_writer.h"

extern char** environ;

namespace clitest {
namespace {

namespace fs = std::filesystem;

void Check(int error, const char* what) {
    if (error != 0) {
        throw std::system_error(error, std::generic_category(), what);
    }
}

// posix_spawn file actions, released at the end of the scope.
class FileActions {
  public:
    FileActions() { Check(posix_spawn_file_actions_init(&actions_), "file actions"); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void Open(int fd, const fs::path& path, int flags) {
        Check(posix_spawn_file_actions_addopen(&actions_, fd, path.c_str(), flags, 0600), "open");
    }
    void Duplicate(int from, int to) {
        Check(posix_spawn_file_actions_adddup2(&actions_, from, to), "dup2");
    }
    void ChangeDir(const fs::path& path) {
        Check(posix_spawn_file_actions_addchdir_np(&actions_, path.c_str()), "chdir");
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

std::string ReadText(const fs::path& path) {
    const dsftest::Bytes bytes = dsftest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A child that hangs (say, on a question nobody answers) is killed, so the test fails
// instead of hanging the whole run.
int WaitForExit(pid_t child) {
    constexpr auto kTimeout = std::chrono::seconds(60);
    const auto deadline = std::chrono::steady_clock::now() + kTimeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (done < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

RunResult RunCli(const std::vector<std::string>& args, const RunOptions& options) {
    // Output goes to files rather than pipes, so a chatty child can never block on a full
    // pipe while the test waits for it.
    dsftest::TempDir capture;
    const fs::path outFile = capture / "stdout";
    const fs::path errFile = capture / "stderr";
    dsftest::WriteFile(errFile, {});

    FileActions actions;
    if (!options.workingDir.empty()) {
        actions.ChangeDir(options.workingDir);
    }
    if (options.terminal == -1) {
        actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
        actions.Open(STDERR_FILENO, errFile, O_WRONLY | O_TRUNC);
    } else {
        actions.Duplicate(options.terminal, STDIN_FILENO);
        actions.Duplicate(options.terminal, STDERR_FILENO);
    }
    actions.Open(STDOUT_FILENO, outFile, O_WRONLY | O_CREAT | O_TRUNC);

    std::vector<std::string> argvText = {HUSHTAIL_CLI};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argvText) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    Check(posix_spawn(&child, HUSHTAIL_CLI, actions.get(), nullptr, argv.data(), environ),
          "posix_spawn");
    RunResult result;
    result.exitStatus = WaitForExit(child);
    result.out = ReadText(outFile);
    result.err = ReadText(errFile);
    return result;
}

}  // namespace clitest
