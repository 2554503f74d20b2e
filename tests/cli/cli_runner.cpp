#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void Close(int fd) { Check(posix_spawn_file_actions_addclose(&actions_, fd), "close"); }
    void ChangeDir(const fs::path& path) {
        Check(posix_spawn_file_actions_addchdir_np(&actions_, path.c_str()), "chdir");
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// The signals that end a program do so in the child, as for a command a shell starts in the
// foreground, even when the tests run where they are ignored (a job in the background).
class SpawnAttributes {
  public:
    SpawnAttributes() {
        Check(posix_spawnattr_init(&attributes_), "spawn attributes");
        sigset_t ending;
        sigemptyset(&ending);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            sigaddset(&ending, signal);
        }
        sigset_t none;
        sigemptyset(&none);
        Check(posix_spawnattr_setsigdefault(&attributes_, &ending), "signal defaults");
        Check(posix_spawnattr_setsigmask(&attributes_, &none), "signal mask");
        Check(
            posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK),
            "spawn flags");
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

std::string ReadText(const fs::path& path) {
    const dsftest::Bytes bytes = dsftest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

int ExitStatusOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
            return ExitStatusOf(status);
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

struct Capture {
    fs::path out;
    fs::path err;
};

// The test's own environment without its locale variables, and those the options give.
std::vector<std::string> EnvironmentOf(const RunOptions& options) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with("LC_") && !variable.starts_with("LANG=") &&
            !variable.starts_with("LANGUAGE=")) {
            environment.emplace_back(variable);
        }
    }
    if (!options.locale.empty()) {
        environment.push_back("LC_ALL=" + options.locale);
    }
    environment.insert(environment.end(), options.localeVariables.begin(),
                       options.localeVariables.end());
    if (!options.language.empty()) {
        environment.push_back("LANGUAGE=" + options.language);
    }
    return environment;
}

// The argument or environment vector of the tool, pointing into text, which must outlive it.
std::vector<char*> ArgumentVector(std::vector<std::string>& text) {
    std::vector<char*> argv;
    for (std::string& arg : text) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    return argv;
}

pid_t Spawn(char* const* argv, char* const* envp, const RunOptions& options,
            const Capture& capture) {
    FileActions actions;
    if (!options.workingDir.empty()) {
        actions.ChangeDir(options.workingDir);
    }
    using Stream = RunOptions::Stream;
    const bool errorToOutput = options.terminal == -1 && options.errorToOutput;
    if (options.terminal == -1) {
        actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
        if (options.error == Stream::kClosed) {
            actions.Close(STDERR_FILENO);
        } else if (options.error == Stream::kFull) {
            actions.Open(STDERR_FILENO, "/dev/full", O_WRONLY);
        } else if (options.errorDescriptor != -1) {
            actions.Duplicate(options.errorDescriptor, STDERR_FILENO);
        } else if (!errorToOutput) {
            actions.Open(STDERR_FILENO, capture.err, O_WRONLY | O_TRUNC);
        }
    } else {
        actions.Duplicate(options.terminal, STDIN_FILENO);
        actions.Duplicate(options.terminal, STDERR_FILENO);
    }
    switch (options.output) {
        case Stream::kClosed:
            actions.Close(STDOUT_FILENO);
            break;
        case Stream::kFull:
            actions.Open(STDOUT_FILENO, "/dev/full", O_WRONLY);
            break;
        case Stream::kDescriptor:
            actions.Duplicate(options.outputDescriptor, STDOUT_FILENO);
            break;
        case Stream::kCaptured:
            actions.Open(STDOUT_FILENO, capture.out, O_WRONLY | O_CREAT | O_TRUNC);
            break;
    }
    if (errorToOutput) {
        actions.Duplicate(STDOUT_FILENO, STDERR_FILENO);
    }

    pid_t child = 0;
    const SpawnAttributes attributes;
    Check(posix_spawn(&child, HUSHTAIL_CLI, actions.get(), attributes.get(), argv, envp),
          "posix_spawn");
    return child;
}

// Only async-signal-safe calls between fork and exec; a failure there exits with 127.
[[noreturn]] void ExecInChild(char* const* argv, char* const* envp, const RunOptions& options,
                              const char* workingDir, const char* outFile, const char* errFile,
                              rlim_t fileSizeLimit) {
    const auto redirect = [](const char* path, int flags, int fd) {
        const int opened = open(path, flags, 0600);
        if (opened < 0 || dup2(opened, fd) < 0) {
            _exit(127);
        }
        close(opened);
    };
    if (workingDir != nullptr && chdir(workingDir) != 0) {
        _exit(127);
    }
    const bool errorToOutput = options.terminal == -1 && options.errorToOutput;
    if (options.terminal == -1) {
        redirect("/dev/null", O_RDONLY, STDIN_FILENO);
        if (options.errorDescriptor != -1) {
            if (dup2(options.errorDescriptor, STDERR_FILENO) < 0) {
                _exit(127);
            }
        } else if (!errorToOutput) {
            redirect(errFile, O_WRONLY | O_TRUNC, STDERR_FILENO);
        }
    } else if (dup2(options.terminal, STDIN_FILENO) < 0 ||
               dup2(options.terminal, STDERR_FILENO) < 0) {
        _exit(127);
    }
    redirect(outFile, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    if (errorToOutput && dup2(STDOUT_FILENO, STDERR_FILENO) < 0) {
        _exit(127);
    }
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        _exit(127);
    }
    // An ignored signal stays ignored across exec.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (sigaction(SIGXFSZ, &ignore, nullptr) != 0) {
        _exit(127);
    }
    execve(HUSHTAIL_CLI, argv, envp);
    _exit(127);
}

pid_t ForkWithFileSizeLimit(char* const* argv, char* const* envp, const RunOptions& options,
                            const Capture& capture) {
    // Everything the child needs is made before the fork: it must not allocate.
    const std::string workingDir = options.workingDir.string();
    const std::string outFile = capture.out.string();
    const std::string errFile = capture.err.string();
    const auto limit = static_cast<rlim_t>(*options.fileSizeLimit);
    const pid_t child = fork();
    if (child < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (child == 0) {
        ExecInChild(argv, envp, options, workingDir.empty() ? nullptr : workingDir.c_str(),
                    outFile.c_str(), errFile.c_str(), limit);
    }
    return child;
}

pid_t Start(const std::vector<std::string>& args, const RunOptions& options,
            const Capture& capture) {
    dsftest::WriteFile(capture.err, {});
    dsftest::WriteFile(capture.out, {});
    std::vector<std::string> argvText = {HUSHTAIL_CLI};
    argvText.insert(argvText.end(), args.begin(), args.end());
    const std::vector<char*> argv = ArgumentVector(argvText);
    std::vector<std::string> environmentText = EnvironmentOf(options);
    const std::vector<char*> envp = ArgumentVector(environmentText);
    return options.fileSizeLimit ? ForkWithFileSizeLimit(argv.data(), envp.data(), options, capture)
                                 : Spawn(argv.data(), envp.data(), options, capture);
}

}  // namespace

RunResult RunCli(const std::vector<std::string>& args, const RunOptions& options) {
    return RunningCli(args, options).Wait();
}

// Output goes to files rather than pipes, so a chatty child can never block on a full pipe
// while the test waits for it.
RunningCli::RunningCli(const std::vector<std::string>& args, const RunOptions& options)
    : child_(Start(args, options, {capture_ / "stdout", capture_ / "stderr"})) {}

RunningCli::~RunningCli() {
    if (!exitStatus_) {
        kill(child_, SIGKILL);
        int status = 0;
        while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

bool RunningCli::Running() {
    if (exitStatus_) {
        return false;
    }
    int status = 0;
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
        exitStatus_ = ExitStatusOf(status);
    } else if (done < 0 && errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    return !exitStatus_;
}

void RunningCli::Signal(int signal) {
    // A reaped child's process id may already belong to another process.
    if (!exitStatus_) {
        kill(child_, signal);
    }
}

RunResult RunningCli::Wait() {
    if (!exitStatus_) {
        exitStatus_ = WaitForExit(child_);
    }
    RunResult result;
    result.exitStatus = *exitStatus_;
    result.out = ReadText(capture_ / "stdout");
    result.err = ReadText(capture_ / "stderr");
    return result;
}

}  // namespace clitest
