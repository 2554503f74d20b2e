// Argument parsing and dispatch of the command-line tool.
#pragma once

#include "exit_codes.h"

namespace hushtail {

// Parses the arguments, runs the chosen subcommand and gives the exit status.
int RunCli(int argc, char** argv);

}  // namespace hushtail
