// The tool's name as it calls itself in its messages, and the exit statuses it ends with:
// what every command and the output streams report in, below the dispatch that runs them.
#pragma once

namespace hushtail {

inline constexpr const char* kProgramName = "dsf-hushtail-cli";

inline constexpr int kExitSuccess = 0;
// Some candidate was refused or not converted, or an unexpected error stopped the run.
inline constexpr int kExitIncomplete = 1;
inline constexpr int kExitUsage = 2;

}  // namespace hushtail
