// What the "convert" subcommand is asked to do, as its options give it; below both the command
// and its report.
#pragma once

#include <string>
#include <vector>

#include "conversion_outcome.h"
#include "overwrite_answer.h"

namespace hushtail {

struct ConvertOptions {
    std::vector<std::string> paths;
    std::string outputDir;  // empty: the library's default folder rule
    OverwriteAnswer overwrite = OverwriteAnswer::kAsk;
    bool json = false;
    dsf::SilenceMode mode = dsf::SilenceMode::kTail;
    // Repair each file where it stands (always the padding-only mode), with no copy.
    bool inPlace = false;
    bool keepModificationTime = false;  // in place only
    // Put the format's 0x00 fill back in the padding instead of silencing it (in place only).
    bool restore = false;
    // Also set right the header fields the writer got wrong (padding-only mode only).
    bool fixHeader = false;
    // Join the tracks of each folder at their blocks, as copies (always the padding-only mode
    // for an album that is not joined).
    bool gapless = false;
};

}  // namespace hushtail
