#include "output_streams.h"

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "exit_codes.h"
#include "fact_words.h"
#include "platform.h"
#include "terminal_text.h"
#include "translation.h"

namespace hushtail {
namespace {

// Where a buffer's bytes go: a file, a pipe or a terminal.
class Sink {
  public:
    virtual ~Sink() = default;
    // Writes the bytes out and takes what went out off their front; a console may keep back
    // the first bytes of a character whose last bytes are still to come. An error stops it.
    virtual std::error_code WriteOut(std::string& bytes) = 0;
};

std::atomic<bool> outputFailed{false};

// The bytes of one output on their way out. Every write goes through the lock, since the
// thread that waits for an interruption flushes the buffer too. The first error is kept,
// and from then on the output takes nothing more: what follows a lost block would read as
// if nothing were missing.
class OutputBuffer final : public std::streambuf {
  public:
    // lineAtATime: each line goes out as soon as it is whole, for a person at a terminal.
    OutputBuffer(std::unique_ptr<Sink> sink, bool lineAtATime)
        : sink_(std::move(sink)), lineAtATime_(lineAtATime) {
        held_.reserve(kBlock);
    }

    void Flush() {
        const std::lock_guard lock(mutex_);
        WriteHeld();
    }
    std::optional<std::error_code> Error() const {
        const std::lock_guard lock(mutex_);
        return error_;
    }

  protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        const std::lock_guard lock(mutex_);
        Append({data, static_cast<std::size_t>(size)});
        return size;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char byte = traits_type::to_char_type(c);
            const std::lock_guard lock(mutex_);
            Append({&byte, 1});
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        Flush();
        return 0;
    }

  private:
    // As much as the C library holds back for a file or a pipe.
    static constexpr std::size_t kBlock = 8192;

    void Append(std::string_view bytes) {
        if (error_) {
            return;
        }
        held_ += bytes;
        if (held_.size() >= kBlock ||
            (lineAtATime_ && bytes.find('\n') != std::string_view::npos)) {
            WriteHeld();
        }
    }
    void WriteHeld() {
        if (error_ || held_.empty()) {
            return;
        }
        if (const std::error_code error = sink_->WriteOut(held_)) {
            error_ = error;
            held_.clear();
            outputFailed = true;
        }
    }

    const std::unique_ptr<Sink> sink_;
    const bool lineAtATime_;
    mutable std::mutex mutex_;
    std::string held_;
    std::optional<std::error_code> error_;
};

// Made once and never freed: the thread that waits for an interruption may flush them until
// the process is gone.
OutputBuffer* outBuffer = nullptr;
OutputBuffer* errBuffer = nullptr;  // null while standard error writes into outBuffer

void FlushBoth() {
    if (outBuffer != nullptr) {
        outBuffer->Flush();
    }
    if (errBuffer != nullptr) {
        errBuffer->Flush();
    }
}

}  // namespace
}  // namespace hushtail

#if defined(_WIN32)

#include <algorithm>
#include <cstring>

#include "windows_api.h"
#include "windows_text.h"

namespace hushtail {
namespace {

// The same handle, or two handles of one disk file (the same volume and file identifier).
// Pipes and devices are told apart by their handles only. GetFileInformationByHandle, asked
// for the file index instead, fails on the handles of a redirected file under Wine.
bool OutputAndErrorAreOneFile() {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (out == err) {
        return true;
    }
    if (::GetFileType(out) != FILE_TYPE_DISK || ::GetFileType(err) != FILE_TYPE_DISK) {
        return false;
    }
    FILE_ID_INFO outId{};
    FILE_ID_INFO errId{};
    return ::GetFileInformationByHandleEx(out, FileIdInfo, &outId, sizeof outId) &&
           ::GetFileInformationByHandleEx(err, FileIdInfo, &errId, sizeof errId) &&
           outId.VolumeSerialNumber == errId.VolumeSerialNumber &&
           std::memcmp(&outId.FileId, &errId.FileId, sizeof outId.FileId) == 0;
}

std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// WriteFile takes at most a DWORD at once.
constexpr std::size_t kMostAtOnce = 1u << 30;

// Lines end in CR LF in a Windows text file, as the C library's text mode has always written
// them for this tool.
std::string WithWindowsLineEnds(std::string_view text) {
    std::string converted;
    converted.reserve(text.size() +
                      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

// A file or a pipe: the bytes as they are, but for the line ends.
class HandleSink final : public Sink {
  public:
    explicit HandleSink(HANDLE handle) : handle_(handle) {}

    std::error_code WriteOut(std::string& bytes) override {
        const std::string text = WithWindowsLineEnds(bytes);
        for (std::size_t done = 0; done < text.size();) {
            DWORD put = 0;
            const auto asked = static_cast<DWORD>(std::min(text.size() - done, kMostAtOnce));
            if (!::WriteFile(handle_, text.data() + done, asked, &put, nullptr)) {
                return LastError();
            }
            if (put == 0) {
                return std::make_error_code(std::errc::io_error);
            }
            done += put;
        }
        bytes.clear();
        return {};
    }

  private:
    HANDLE handle_;
};

// A console: UTF-8 written as UTF-16 (WriteConsoleW), so that no code page garbles it, and
// the console's code page is left alone for whatever runs in it next. Bytes that are not
// UTF-8 show as U+FFFD.
class ConsoleSink final : public Sink {
  public:
    explicit ConsoleSink(HANDLE console) : console_(console) {}

    std::error_code WriteOut(std::string& bytes) override {
        const std::size_t complete = CompleteUtf8Length(bytes);
        const std::wstring wide = dsf::WideFromUtf8(std::string_view(bytes).substr(0, complete));
        for (std::size_t at = 0; at < wide.size();) {
            DWORD count = 0;
            if (!::WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(wide.size() - at),
                                 &count, nullptr)) {
                return LastError();
            }
            if (count == 0) {
                return std::make_error_code(std::errc::io_error);
            }
            at += count;
        }
        bytes.erase(0, complete);
        return {};
    }

  private:
    HANDLE console_;
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

std::unique_ptr<Sink> SinkFor(DWORD standardHandle) {
    const HANDLE handle = ::GetStdHandle(standardHandle);
    if (IsConsole(handle)) {
        return std::make_unique<ConsoleSink>(handle);
    }
    return std::make_unique<HandleSink>(handle);
}

std::unique_ptr<Sink> OutputSink() {
    return SinkFor(STD_OUTPUT_HANDLE);
}

std::unique_ptr<Sink> ErrorSink() {
    return SinkFor(STD_ERROR_HANDLE);
}

// Pipes to nobody are reported by the write itself (ERROR_NO_DATA); nothing to ignore.
void IgnoreBrokenPipes() {}

// Called on a thread of its own; returning FALSE lets the next handler, the system's, end
// the process.
BOOL WINAPI FlushOnInterruption(DWORD /*event*/) {
    FlushBoth();
    return FALSE;
}

void WatchForInterruption() {
    ::SetConsoleCtrlHandler(FlushOnInterruption, TRUE);
}

}  // namespace
}  // namespace hushtail

#else  // POSIX

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace hushtail {
namespace {

bool IsWritable(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

// A standard error that was closed at the start is the null device opened for reading: its
// writes must fail, not go to a standard output that is the null device too.
bool OutputAndErrorAreOneFile() {
    struct stat out {};
    struct stat err {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           out.st_dev == err.st_dev && out.st_ino == err.st_ino && IsWritable(STDERR_FILENO);
}

// A descriptor the tool was started with may have been left non-blocking by whoever shares
// it; a full pipe then refuses a write instead of waiting for its reader, as a blocking one
// would.
void WaitUntilWritable(int fd) {
    pollfd wanted{fd, POLLOUT, 0};
    while (::poll(&wanted, 1, -1) < 0 && errno == EINTR) {
    }
}

class DescriptorSink final : public Sink {
  public:
    explicit DescriptorSink(int fd) : fd_(fd) {}

    std::error_code WriteOut(std::string& bytes) override {
        std::size_t done = 0;
        std::error_code error;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
            } else if (put < 0 && errno == EINTR) {
                continue;
            } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                WaitUntilWritable(fd_);
            } else {
                error = put < 0 ? std::error_code(errno, std::generic_category())
                                : std::make_error_code(std::errc::io_error);
                break;
            }
        }
        bytes.erase(0, done);
        return error;
    }

  private:
    int fd_;
};

std::unique_ptr<Sink> OutputSink() {
    return std::make_unique<DescriptorSink>(STDOUT_FILENO);
}

std::unique_ptr<Sink> ErrorSink() {
    return std::make_unique<DescriptorSink>(STDERR_FILENO);
}

// A reader that goes away (| head -1) makes the write fail with EPIPE, which the run sees and
// answers by taking no new file, instead of the signal ending the tool between a repair and
// the line that reports it.
void IgnoreBrokenPipes() {
    std::signal(SIGPIPE, SIG_IGN);
}

// The signals that end the tool and that it waits for itself. One the tool was started
// ignoring (SIGINT for a job in the background, SIGHUP under nohup) stays ignored: held,
// it would be kept pending for the one that waits, not thrown away.
sigset_t InterruptionSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
            sigaddset(&signals, signal);
        }
    }
    return signals;
}

// A reader that takes nothing more (a pager left open on a full pipe) can hold up the last
// flush; the tool ends this long after the signal all the same.
constexpr std::chrono::seconds kMostFlushTime{1};

// From here on, the signal does on the calling thread what the system does by default.
void RestoreDefaultAction(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

// Flushes both outputs and ends the tool with the signal, within kMostFlushTime.
void FlushAndEndWith(int signal) {
    RestoreDefaultAction(signal);
    try {
        std::thread([signal] {
            std::this_thread::sleep_for(kMostFlushTime);
            std::raise(signal);
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread to spare, the flush goes unbounded.
    }
    FlushBoth();
    std::raise(signal);
}

// Output is flushed on a thread that waits for the signal, since a signal handler may not
// take the buffers' locks. The signal is then raised again with the system's own action, so
// the tool ends as it did before and its parent sees which signal ended it; the same signal
// sent again while the flush waits ends it at once.
void WatchForInterruption() {
    const sigset_t signals = InterruptionSignals();
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) {
        return;
    }
    try {
        std::thread([signals] {
            int received = 0;
            if (::sigwait(&signals, &received) == 0) {
                FlushAndEndWith(received);
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread can wait for the signals: they end the tool at once, as they did.
        ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }
}

}  // namespace
}  // namespace hushtail

#endif

namespace hushtail {

bool OutputFailed() {
    return outputFailed;
}

OutputStreams::OutputStreams() {
    IgnoreBrokenPipes();
    const bool outputIsTerminal = StdoutIsTerminal();
    const bool errorIsTerminal = StderrIsTerminal();
    outBuffer = new OutputBuffer(OutputSink(), outputIsTerminal);
    std::cout.rdbuf(outBuffer);
    if (!errorIsTerminal && OutputAndErrorAreOneFile()) {
        std::cerr.rdbuf(outBuffer);
    } else {
        errBuffer = new OutputBuffer(ErrorSink(), errorIsTerminal);
        std::cerr.rdbuf(errBuffer);
    }
    if (!errorIsTerminal) {
        std::cerr.unsetf(std::ios::unitbuf);
    }
    // Each write to std::cerr would flush standard output first, a write per line.
    std::cerr.tie(nullptr);
    // On two terminals, nothing waits in a buffer that an interruption could lose.
    if (!errorIsTerminal || !outputIsTerminal) {
        WatchForInterruption();
    }
}

// The buffers stay installed: whatever is written after main, they still take.
OutputStreams::~OutputStreams() {
    FlushBoth();
}

int OutputStreams::Finish(int status) {
    outBuffer->Flush();
    if (const std::optional<std::error_code> error = outBuffer->Error()) {
        WriteVisibleLine(std::cerr, std::string(kProgramName) + ": " +
                                        Format(Tr("standard output: %s"), {ErrorText(*error)}));
    }
    FlushBoth();
    return OutputFailed() && status == kExitSuccess ? kExitIncomplete : status;
}

}  // namespace hushtail
