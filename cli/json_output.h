// JSON on standard output.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace hushtail {

// A value where there is one, null where there is none.
template <typename Value>
nlohmann::json OrNull(const std::optional<Value>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Writes value indented, followed by a newline. File names need not be valid UTF-8; such
// bytes are written as U+FFFD rather than failing the whole report.
void PrintJson(const nlohmann::json& value);

}  // namespace hushtail
