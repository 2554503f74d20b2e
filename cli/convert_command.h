// The "convert" subcommand: writes the converted copy of every accepted candidate, or
// repairs it in place.
#pragma once

#include "convert_options.h"

namespace hushtail {

// Exit status 0 when every candidate was converted, else 1.
int RunConvert(const ConvertOptions& options);

}  // namespace hushtail
