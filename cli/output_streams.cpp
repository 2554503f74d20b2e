#include "output_streams.h"

#include <cstdio>
#include <iostream>

#include "platform.h"

#if defined(_WIN32)

#include <cstring>

#include "windows_api.h"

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

// Called on a thread of its own; returning FALSE lets the next handler, the system's, end
// the process.
BOOL WINAPI FlushOnInterruption(DWORD /*event*/) {
    std::fflush(stdout);
    std::fflush(stderr);
    return FALSE;
}

void WatchForInterruption() {
    ::SetConsoleCtrlHandler(FlushOnInterruption, TRUE);
}

}  // namespace
}  // namespace hushtail

#else  // POSIX

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <system_error>
#include <thread>

namespace hushtail {
namespace {

bool OutputAndErrorAreOneFile() {
    struct stat out {};
    struct stat err {};
    return ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
           out.st_dev == err.st_dev && out.st_ino == err.st_ino;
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
    std::fflush(stdout);
    std::fflush(stderr);
    std::raise(signal);
}

// Output is flushed on a thread that waits for the signal, since a signal handler may not
// touch the C library's streams. The signal is then raised again with the system's own
// action, so the tool ends as it did before and its parent sees which signal ended it; the
// same signal sent again while the flush waits ends it at once.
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

OutputStreams::OutputStreams() {
    const bool errorIsTerminal = StderrIsTerminal();
    if (errorIsTerminal && StdoutIsTerminal()) {
        return;
    }
    if (!errorIsTerminal) {
        if (OutputAndErrorAreOneFile()) {
            savedErr_ = std::cerr.rdbuf(std::cout.rdbuf());
        } else {
            std::setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);
        }
        std::cerr.unsetf(std::ios::unitbuf);
    }
    // Each write to std::cerr would flush standard output first, a write per line.
    std::cerr.tie(nullptr);
    WatchForInterruption();
}

OutputStreams::~OutputStreams() {
    std::cerr.flush();
    if (savedErr_ != nullptr) {
        std::cerr.rdbuf(savedErr_);
    }
}

}  // namespace hushtail
