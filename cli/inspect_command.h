// The "inspect" subcommand: what the file list would show for each candidate.
#pragma once

#include <string>
#include <vector>

namespace hushtail {

struct InspectOptions {
    std::vector<std::string> paths;
    bool json = false;
};

// Exit status 0 when every candidate was accepted, else 1.
int RunInspect(const InspectOptions& options);

}  // namespace hushtail
