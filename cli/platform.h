// What the command-line tool needs of the operating system beyond the standard library:
// the command line as UTF-8, terminals, and the system's words for an error as the tool gives
// them. All text in and out is UTF-8; on Windows it is converted at these edges, never through
// the ANSI code page.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace hushtail {

// The arguments, program name first, as UTF-8. On Windows they are read from the wide
// command line, since argv holds them in the ANSI code page and loses every character it
// lacks (a Japanese name on a Western system); elsewhere argv is taken as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Whether standard input, output or error is an interactive terminal (a console on Windows;
// the NUL device is not one, although the C library says so).
bool StdinIsTerminal();
bool StdoutIsTerminal();
bool StderrIsTerminal();

// The width of the terminal on standard error, 80 when it cannot be told.
std::size_t StderrColumns();

// What the terminal needs to erase the line the cursor is on and return to its start.
std::string EraseLineText();

// One line typed on the terminal, without its line end; empty at the end of input. On a
// Windows console it is read as UTF-16 and converted, so that "はい" arrives intact.
std::optional<std::string> ReadTerminalLine();

}  // namespace hushtail
