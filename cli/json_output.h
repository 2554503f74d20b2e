// JSON for the reports on standard output, written by nlohmann::json: each object is built
// whole, its members in the order they are put in, and written as soon as it is done.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace hushtail {

// Members keep the order they were added in: every object the tool prints has its members by
// key, and scripts that compare the text see them so.
using JsonObject = nlohmann::ordered_json;

// The value, or null without one; texts as JSON strings.
template <typename Value>
JsonObject JsonOrNull(const std::optional<Value>& value) {
    if (!value) {
        return nullptr;
    }
    if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
        return std::string(std::string_view(*value));
    } else {
        return *value;
    }
}

// The bytes in Base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

// Puts a path as text under key. File names need not be valid UTF-8: such bytes are written
// as U+FFFD rather than failing the whole report, and the path also gets its bytes in Base64
// under key + "Base64", right after it, so that a script can name the file again.
void AddPath(JsonObject& object, std::string_view key, std::string_view path);

// The JSON text of one value, indented by two spaces a level, as the reports write it.
std::string JsonText(const JsonObject& value);

// An array of objects written one object at a time, indented by two spaces a level: a
// report on a large library begins at once and is never held whole in memory.
class JsonArrayWriter {
  public:
    explicit JsonArrayWriter(std::ostream& out) : out_(out) {}
    JsonArrayWriter(const JsonArrayWriter&) = delete;
    JsonArrayWriter& operator=(const JsonArrayWriter&) = delete;

    // The object as the array's next element, in one write.
    void Write(const JsonObject& object);
    // Closes the array; an array without objects is written as [].
    void End();

  private:
    std::ostream& out_;
    bool anyObject_ = false;
};

}  // namespace hushtail
