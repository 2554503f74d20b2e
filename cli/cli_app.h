// Argument parsing and dispatch of the command-line tool.
#pragma once

namespace hushtail {

inline constexpr const char* kProgramName = "dsf-hushtail-cli";

inline constexpr int kExitSuccess = 0;
// Some candidate was refused or not converted, or an unexpected error stopped the run.
inline constexpr int kExitIncomplete = 1;
inline constexpr int kExitUsage = 2;

// Parses the arguments, runs the chosen subcommand and gives the exit status.
int RunCli(int argc, char** argv);

}  // namespace hushtail
