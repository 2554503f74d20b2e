// JSON on standard output.
#pragma once

#include <nlohmann/json.hpp>

namespace hushtail {

// Writes value indented, followed by a newline. File names need not be valid UTF-8; such
// bytes are written as U+FFFD rather than failing the whole report.
void PrintJson(const nlohmann::json& value);

}  // namespace hushtail
