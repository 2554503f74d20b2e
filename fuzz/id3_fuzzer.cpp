// Feeds arbitrary bytes to the ID3 text reader as a DSF file's tag: the bytes after the sample
// data when the layout model of fuzz_support.h finds some, else the whole input. Checks what
// holds for every input: texts in valid UTF-8, a version exactly for a well-formed header,
// nothing read past the tag or the bytes given, and a prefix never reading otherwise than the
// whole; and the track number against one read with std::from_chars.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_support.h"
#include "id3_text.h"

namespace {

using dsf::Id3TextFrames;

// Strict UTF-8, written from the encoding's table rather than the reader's converter: no
// overlong form, no surrogate, nothing past U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byteAt = [&](std::size_t pos) { return static_cast<std::uint8_t>(text[pos]); };
        const std::uint8_t lead = byteAt(i);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        if (lead < 0x80) {
            length = 1;
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byteAt(i + k) & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (byteAt(i + k) & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

void CheckText(const std::optional<std::string>& text, const char* what) {
    if (!text) {
        return;
    }
    HUSHFUZZ_CHECK(IsValidUtf8(*text), what);
    HUSHFUZZ_CHECK(text->find('\0') == std::string::npos, what);
}

// The reading of bytes copied into storage of exactly their size, so that a read past their
// end, or before their start, is one outside an allocation, which AddressSanitizer reports.
Id3TextFrames ReadAlone(std::string_view bytes) {
    const std::unique_ptr<char[]> copy(new char[bytes.size()]);
    bytes.copy(copy.get(), bytes.size());
    return dsf::ReadId3TextFrames(std::string_view(copy.get(), bytes.size()));
}

// The header as the format defines it: "ID3", major version 3 or 4, a revision other than
// 0xFF, flags, and a size of four bytes below 0x80 that counts the bytes after the header.
struct Header {
    std::optional<int> version;
    std::size_t end = 0;  // where the tag ends, which may lie past the bytes given
};

Header HeaderOf(std::string_view tag) {
    Header header;
    if (tag.size() < 10 || tag.substr(0, 3) != "ID3") {
        return header;
    }
    const auto byteAt = [&](std::size_t pos) { return static_cast<std::uint8_t>(tag[pos]); };
    std::size_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (byteAt(i) >= 0x80) {
            return header;
        }
        size = size * 128 + byteAt(i);
    }
    if ((byteAt(3) != 3 && byteAt(3) != 4) || byteAt(4) == 0xFF) {
        return header;
    }
    header.version = byteAt(3);
    header.end = 10 + size;
    return header;
}

// A field read from fewer bytes is the field read from all of them, or absent.
void CheckPrefixAgrees(const Id3TextFrames& whole, const Id3TextFrames& prefix,
                       std::size_t prefixSize) {
    const std::string where = "the first " + std::to_string(prefixSize) + " bytes";
    HUSHFUZZ_CHECK(!prefix.album || prefix.album == whole.album, where);
    HUSHFUZZ_CHECK(!prefix.trackNumber || prefix.trackNumber == whole.trackNumber, where);
    if (prefixSize >= 10) {
        HUSHFUZZ_CHECK(prefix.majorVersion == whole.majorVersion, where);
    }
}

std::optional<std::uint32_t> TrackNumberModel(std::string_view text) {
    std::string_view number = text.substr(0, text.find('/'));
    const std::size_t first = number.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    number = number.substr(first, number.find_last_not_of(" \t") - first + 1);
    std::uint32_t value = 0;
    const char* end = number.data() + number.size();
    const auto [stop, error] = std::from_chars(number.data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

void CheckTrackNumber(std::string_view text) {
    const std::optional<std::uint32_t> number = dsf::TrackNumberOf(text);
    HUSHFUZZ_CHECK(number == TrackNumberModel(text),
                   "read " + (number ? std::to_string(*number) : std::string("none")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const hushfuzz::Layout layout = hushfuzz::ParseLayout(data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view tag =
        layout.hasSampleData ? input.substr(static_cast<std::size_t>(layout.SampleEnd())) : input;

    const Id3TextFrames found = ReadAlone(tag);
    CheckText(found.album, "album not valid UTF-8 or holding a NUL");
    CheckText(found.trackNumber, "track not valid UTF-8 or holding a NUL");

    const Header header = HeaderOf(tag);
    HUSHFUZZ_CHECK(
        found.majorVersion == header.version,
        "read " + (found.majorVersion ? std::to_string(*found.majorVersion) : std::string("none")));
    if (!header.version) {
        HUSHFUZZ_CHECK(found == Id3TextFrames{}, "frames read from bytes that are not a tag");
    }

    // Whatever follows a whole tag is never read: neither what the input holds nor a frame
    // put right after it.
    if (header.version && tag.size() >= header.end) {
        HUSHFUZZ_CHECK(ReadAlone(tag.substr(0, header.end)) == found, "read past the tag's end");
        std::string followed(tag.substr(0, header.end));
        followed.append("TALB\0\0\0\x02\0\0\0X", 12);
        HUSHFUZZ_CHECK(ReadAlone(followed) == found, "read a frame after the tag");
    }

    // A tag cut short: what is read is read as from the whole, at a few cuts.
    for (const std::size_t cut : {tag.size() / 2, tag.size() - (tag.empty() ? 0 : 1),
                                  static_cast<std::size_t>(10 + size % 23)}) {
        if (cut < tag.size()) {
            CheckPrefixAgrees(found, ReadAlone(tag.substr(0, cut)), cut);
        }
    }

    if (found.trackNumber) {
        CheckTrackNumber(*found.trackNumber);
    }
    CheckTrackNumber(input.substr(0, 64));
    return 0;
}
