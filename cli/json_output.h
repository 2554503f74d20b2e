// JSON for the reports on standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace hushtail {

// The JSON texts of single values. File names need not be valid UTF-8; such bytes are
// written as U+FFFD rather than failing the whole report.
std::string JsonString(std::string_view text);
std::string JsonNumber(std::uint64_t number);
// The bytes in Base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);
std::string_view JsonBoolean(bool value);
inline constexpr std::string_view kJsonNull = "null";

template <typename Value>
std::string JsonOrNull(const std::optional<Value>& value) {
    if (!value) {
        return std::string(kJsonNull);
    }
    if constexpr (std::is_same_v<Value, bool>) {
        return std::string(JsonBoolean(*value));
    } else if constexpr (std::is_convertible_v<const Value&, std::string_view>) {
        return JsonString(*value);
    } else {
        return JsonNumber(*value);
    }
}

// An array of objects written one object at a time, indented by two spaces a level: a
// report on a large library begins at once and is never held whole in memory.
class JsonArrayWriter {
  public:
    explicit JsonArrayWriter(std::ostream& out) : out_(out) {}
    JsonArrayWriter(const JsonArrayWriter&) = delete;
    JsonArrayWriter& operator=(const JsonArrayWriter&) = delete;

    void BeginObject();
    // A member whose value is the JSON text given.
    void Member(std::string_view key, std::string_view valueText);
    // A member whose value is an array of strings.
    void Member(std::string_view key, const std::vector<std::string>& strings);
    // A member whose value is a path as text; a path that is not valid UTF-8, which the text
    // cannot give exactly, also gets its bytes in Base64 under key + "Base64", so that a script
    // can name the file again. Members come by key: this one's Base64 comes right after it.
    void PathMember(std::string_view key, std::string_view path);
    void EndObject();
    // Closes the array; an array without objects is written as [].
    void End();

  private:
    void BeginMember(std::string_view key);

    std::ostream& out_;
    std::string text_;  // the object being written
    bool anyObject_ = false;
    bool anyMember_ = false;
};

}  // namespace hushtail
