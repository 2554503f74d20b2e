/*
 * Opens a linked pair of terminal descriptors: the test plays keyboard and display on the
 * controller, and a child process can use the device. Both are opened during construction and stay
 * open until destruction. Typed text is written to the controller, and output is drained from it
 * without waiting.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace clitest {
namespace {

void ThrowIf(bool failed, const char* what) {
    if (failed) {
        throw std::system_error(errno, std::generic_category(), what);
    }
}

}  // namespace

PseudoTerminal::PseudoTerminal(unsigned short columns) {
    try {
        Open(columns);
    } catch (...) {
        // The destructor does not run when a constructor throws, so descriptors already opened are
        // closed here.
        Close();
        throw;
    }
}

void PseudoTerminal::Open(unsigned short columns) {
    controller_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ThrowIf(controller_ < 0, "posix_openpt");
    ThrowIf(grantpt(controller_) != 0 || unlockpt(controller_) != 0, "unlockpt");
    device_ = open(ptsname(controller_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ThrowIf(device_ < 0, "open terminal");
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    ThrowIf(ioctl(device_, TIOCSWINSZ, &size) != 0, "TIOCSWINSZ");
    // Screen() reads only what is there; the device side stays open here, so the reads
    // see buffered output rather than an end-of-file error once the child has gone.
    const int flags = fcntl(controller_, F_GETFL);
    ThrowIf(fcntl(controller_, F_SETFL, flags | O_NONBLOCK) != 0, "O_NONBLOCK");
}

PseudoTerminal::~PseudoTerminal() {
    Close();
}

void PseudoTerminal::Close() {
    // Still -1 if opening failed before this descriptor was obtained.
    if (device_ >= 0) {
        close(device_);
    }
    if (controller_ >= 0) {
        close(controller_);
    }
}

void PseudoTerminal::Type(const std::string& text) {
    ThrowIf(write(controller_, text.data(), text.size()) != static_cast<ssize_t>(text.size()),
            "write to terminal");
}

std::string PseudoTerminal::Screen() {
    std::string screen;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(controller_, buffer, sizeof buffer);
        // With nothing buffered, the non-blocking read gives -1, which ends the loop; output
        // returned once is not returned by a later call.
        if (count <= 0) {
            return screen;
        }
        screen.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace clitest
