#include "json_output.h"

#include <algorithm>
#include <cstdint>

#include "terminal_text.h"

namespace hushtail {
namespace {

constexpr int kIndent = 2;
// An element stands one step into the array.
constexpr std::string_view kElementIndent = "  ";

}  // namespace

std::string Base64(std::string_view bytes) {
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto byte = i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u;
            group = (group << 8) | byte;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            text += i <= count ? kDigits[(group >> (18 - 6 * i)) & 0x3f] : '=';
        }
    }
    return text;
}

void AddPath(JsonObject& object, std::string_view key, std::string_view path) {
    object[std::string(key)] = std::string(path);
    if (!IsValidUtf8(path)) {
        object[std::string(key) + "Base64"] = Base64(path);
    }
}

std::string JsonText(const JsonObject& value) {
    // Invalid UTF-8 in a name becomes U+FFFD; the text is written as UTF-8, not escaped.
    return value.dump(kIndent, ' ', false, JsonObject::error_handler_t::replace);
}

void JsonArrayWriter::Write(const JsonObject& object) {
    std::string text = anyObject_ ? ",\n" : "[\n";
    text += kElementIndent;
    // A line break in the text is the layout's: one inside a string is written as \n.
    for (const char c : JsonText(object)) {
        text += c;
        if (c == '\n') {
            text += kElementIndent;
        }
    }
    anyObject_ = true;
    out_ << text;
}

void JsonArrayWriter::End() {
    out_ << (anyObject_ ? "\n]\n" : "[]\n");
}

}  // namespace hushtail
