// A pseudo terminal for tests of what the tool does when a user sits at a terminal.
#pragma once

#include <string>

namespace clitest {

class PseudoTerminal {
  public:
    // A terminal of the given width; throws when the system has no pseudo terminals.
    explicit PseudoTerminal(unsigned short columns = 200);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The side a child process uses as its terminal.
    int Device() const { return device_; }
    // Types text, as if on the keyboard; it waits in the terminal until read.
    void Type(const std::string& text);
    // Everything written to the terminal so far (and the echo of typed text).
    std::string Screen();

  private:
    void Open(unsigned short columns);
    void Close();

    int controller_ = -1;
    int device_ = -1;
};

}  // namespace clitest
