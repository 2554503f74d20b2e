#include "json_output.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "utf8_text.h"

namespace hushtail {
namespace {

// Objects stand one step in, their members two steps, the members' array items three.
constexpr std::string_view kObjectIndent = "  ";
constexpr std::string_view kMemberIndent = "    ";
constexpr std::string_view kItemIndent = "      ";

std::string Dump(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Printable ASCII that JSON takes as it is: no escape, no check of the UTF-8.
bool IsPlainText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
}

}  // namespace

std::string JsonString(std::string_view text) {
    if (IsPlainText(text)) {
        std::string quoted;
        quoted.reserve(text.size() + 2);
        quoted += '"';
        quoted += text;
        quoted += '"';
        return quoted;
    }
    return Dump(nlohmann::json(std::string(text)), -1);
}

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

std::string JsonNumber(std::uint64_t number) {
    return std::to_string(number);
}

std::string_view JsonBoolean(bool value) {
    return value ? "true" : "false";
}

void JsonArrayWriter::BeginObject() {
    text_ = anyObject_ ? ",\n" : "[\n";
    text_ += kObjectIndent;
    text_ += '{';
    anyObject_ = true;
    anyMember_ = false;
}

void JsonArrayWriter::BeginMember(std::string_view key) {
    text_ += anyMember_ ? ",\n" : "\n";
    text_ += kMemberIndent;
    text_ += JsonString(key);
    text_ += ": ";
    anyMember_ = true;
}

void JsonArrayWriter::Member(std::string_view key, std::string_view valueText) {
    BeginMember(key);
    text_ += valueText;
}

void JsonArrayWriter::Member(std::string_view key, const std::vector<std::string>& strings) {
    BeginMember(key);
    if (strings.empty()) {
        text_ += "[]";
        return;
    }
    text_ += '[';
    for (std::size_t i = 0; i < strings.size(); ++i) {
        text_ += i == 0 ? "\n" : ",\n";
        text_ += kItemIndent;
        text_ += JsonString(strings[i]);
    }
    text_ += '\n';
    text_ += kMemberIndent;
    text_ += ']';
}

void JsonArrayWriter::PathMember(std::string_view key, std::string_view path) {
    Member(key, JsonString(path));
    if (!IsValidUtf8(path)) {
        Member(std::string(key) + "Base64", JsonString(Base64(path)));
    }
}

void JsonArrayWriter::EndObject() {
    if (anyMember_) {
        text_ += '\n';
        text_ += kObjectIndent;
    }
    text_ += '}';
    out_ << text_;
}

void JsonArrayWriter::End() {
    out_ << (anyObject_ ? "\n]\n" : "[]\n");
}

}  // namespace hushtail
