#include "id3_text.h"

#include <cstddef>
#include <limits>

namespace dsf {
namespace {

constexpr std::size_t kTagHeaderSize = 10;
constexpr std::size_t kFrameHeaderSize = 10;

// Tag header flags.
constexpr std::uint8_t kTagUnsynchronised = 0x80;
constexpr std::uint8_t kTagExtendedHeader = 0x40;

// The second flag byte of a version 3 frame.
constexpr std::uint8_t kV3Compressed = 0x80;
constexpr std::uint8_t kV3Encrypted = 0x40;
constexpr std::uint8_t kV3Grouped = 0x20;

// The format flags of a version 4 frame.
constexpr std::uint8_t kV4Grouped = 0x40;
constexpr std::uint8_t kV4Compressed = 0x08;
constexpr std::uint8_t kV4Encrypted = 0x04;
constexpr std::uint8_t kV4Unsynchronised = 0x02;
constexpr std::uint8_t kV4DataLength = 0x01;

constexpr char32_t kReplacement = 0xFFFD;

std::uint8_t ByteAt(std::string_view bytes, std::size_t pos) {
    return static_cast<std::uint8_t>(bytes[pos]);
}

// The four bytes at pos, which the caller has checked lie within bytes.
std::uint32_t BigEndianAt(std::string_view bytes, std::size_t pos) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | ByteAt(bytes, pos + i);
    }
    return value;
}

// Seven bits a byte, so that no size holds a 0xFF; a byte with its top bit set means the
// field was written some other way and nothing after it can be trusted.
std::optional<std::uint32_t> SyncsafeAt(std::string_view bytes, std::size_t pos) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint8_t byte = ByteAt(bytes, pos + i);
        if (byte >= 0x80) {
            return std::nullopt;
        }
        value = (value << 7) | byte;
    }
    return value;
}

// A writer puts a 0x00 after every 0xFF that could be taken for the start of an MPEG sync;
// taking those out gives the bytes as they were. The test is on the byte read before, not the
// one kept, so "FF 00 00" gives "FF 00".
std::string WithoutUnsynchronisation(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    bool afterFf = false;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (!(afterFf && byte == 0x00)) {
            out.push_back(c);
        }
        afterFf = byte == 0xFF;
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    const auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    const auto cp = static_cast<std::uint32_t>(codePoint);
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

// Text that ends at its first 0x00, or at the end of the frame when a writer left the
// terminator out.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

std::string FromLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : UpToNul(text)) {
        AppendUtf8(out, static_cast<std::uint8_t>(c));
    }
    return out;
}

// Up to the first 0x0000 code unit, which lies on the 2-byte grid: a 0x00 0x00 pair that
// straddles two characters ("30 00 00 42" is U+3000 U+0042) ends nothing. A lone surrogate,
// or a byte left over at the end, becomes U+FFFD.
std::string FromUtf16(std::string_view text, bool bigEndian) {
    const auto unitAt = [&](std::size_t pos) -> std::uint32_t {
        const std::uint32_t first = ByteAt(text, pos);
        const std::uint32_t second = ByteAt(text, pos + 1);
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    const auto isHigh = [](std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };

    std::string out;
    std::size_t pos = 0;
    while (pos + 2 <= text.size()) {
        const std::uint32_t unit = unitAt(pos);
        pos += 2;
        if (unit == 0) {
            return out;
        }
        if (isHigh(unit) && pos + 2 <= text.size() && isLow(unitAt(pos))) {
            const std::uint32_t low = unitAt(pos);
            pos += 2;
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (isHigh(unit) || isLow(unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    if (pos < text.size()) {
        AppendUtf8(out, kReplacement);
    }
    return out;
}

// Encoding 1: the byte order mark says which order; text without one is taken in the big-
// endian order the rest of the tag uses.
std::string FromUtf16WithBom(std::string_view text) {
    if (text.size() >= 2 && ByteAt(text, 0) == 0xFF && ByteAt(text, 1) == 0xFE) {
        return FromUtf16(text.substr(2), false);
    }
    if (text.size() >= 2 && ByteAt(text, 0) == 0xFE && ByteAt(text, 1) == 0xFF) {
        return FromUtf16(text.substr(2), true);
    }
    return FromUtf16(text, true);
}

// The length of the well-formed UTF-8 sequence at pos, or 0 when there is none; then the
// longest start of one that could have been well-formed is in *maximal (at least 1), the
// bytes one U+FFFD stands for.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t pos, std::size_t* maximal) {
    const std::uint8_t lead = ByteAt(text, pos);
    *maximal = 1;
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t secondLow = 0x80;
    std::uint8_t secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // No overlong form, and no surrogate.
        secondLow = lead == 0xE0 ? 0xA0 : 0x80;
        secondHigh = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // No overlong form, and nothing past U+10FFFF.
        secondLow = lead == 0xF0 ? 0x90 : 0x80;
        secondHigh = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size()) {
            return 0;
        }
        const std::uint8_t byte = ByteAt(text, pos + i);
        const std::uint8_t low = i == 1 ? secondLow : 0x80;
        const std::uint8_t high = i == 1 ? secondHigh : 0xBF;
        if (byte < low || byte > high) {
            return 0;
        }
        *maximal = i + 1;
    }
    return length;
}

std::string FromUtf8(std::string_view text) {
    text = UpToNul(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t maximal = 1;
        const std::size_t length = Utf8SequenceAt(text, pos, &maximal);
        if (length > 0) {
            out.append(text.substr(pos, length));
            pos += length;
        } else {
            AppendUtf8(out, kReplacement);
            pos += maximal;
        }
    }
    return out;
}

// The first string of a text frame's data: its encoding byte, then the text. Version 4 may
// hold several strings, each ended by the encoding's terminator; the first is the one every
// reader shows.
std::optional<std::string> TextOf(std::string_view data) {
    if (data.empty()) {
        return std::nullopt;
    }
    const std::string_view text = data.substr(1);
    switch (ByteAt(data, 0)) {
        case 0:
            return FromLatin1(text);
        case 1:
            return FromUtf16WithBom(text);
        case 2:
            return FromUtf16(text, true);
        case 3:
            return FromUtf8(text);
        default:
            return std::nullopt;
    }
}

bool IsFrameIdByte(std::uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

// The data of a frame as its text: the bytes the flags add before it taken off, and the
// unsynchronisation undone; nothing for a frame whose data is compressed or encrypted,
// which this reader does not undo.
std::optional<std::string> FrameText(int version, bool tagUnsynchronised, std::uint8_t format,
                                     std::string_view data) {
    if (version == 3) {
        if ((format & (kV3Compressed | kV3Encrypted)) != 0) {
            return std::nullopt;
        }
        if ((format & kV3Grouped) != 0) {
            if (data.empty()) {
                return std::nullopt;
            }
            data.remove_prefix(1);
        }
        // A version 3 tag's unsynchronisation was undone over the whole tag.
        return TextOf(data);
    }
    if ((format & (kV4Compressed | kV4Encrypted)) != 0) {
        return std::nullopt;
    }
    // The added bytes come in the order of their flags, the group before the data length;
    // they belong to the header, so the unsynchronisation starts after them.
    const std::size_t added =
        ((format & kV4Grouped) != 0 ? 1 : 0) + ((format & kV4DataLength) != 0 ? 4 : 0);
    if (data.size() < added) {
        return std::nullopt;
    }
    data.remove_prefix(added);
    if (tagUnsynchronised || (format & kV4Unsynchronised) != 0) {
        return TextOf(WithoutUnsynchronisation(data));
    }
    return TextOf(data);
}

// The frames from the start of frames to its end, the padding or the first frame that is not
// whole or not well-formed.
void ReadFrames(int version, bool tagUnsynchronised, std::string_view frames,
                Id3TextFrames& found) {
    std::size_t pos = 0;
    while (frames.size() - pos >= kFrameHeaderSize) {
        if (ByteAt(frames, pos) == 0) {
            return;  // padding
        }
        for (std::size_t i = 0; i < 4; ++i) {
            if (!IsFrameIdByte(ByteAt(frames, pos + i))) {
                return;
            }
        }
        const std::string_view id = frames.substr(pos, 4);
        const std::optional<std::uint32_t> size =
            version == 3 ? BigEndianAt(frames, pos + 4) : SyncsafeAt(frames, pos + 4);
        const std::size_t dataPos = pos + kFrameHeaderSize;
        if (!size || *size > frames.size() - dataPos) {
            return;
        }
        std::optional<std::string>* field = id == "TALB"   ? &found.album
                                            : id == "TRCK" ? &found.trackNumber
                                                           : nullptr;
        if (field != nullptr && !field->has_value()) {
            *field = FrameText(version, tagUnsynchronised, ByteAt(frames, pos + 9),
                               frames.substr(dataPos, *size));
        }
        pos = dataPos + *size;
    }
}

// Where the frames start in body, the tag after its header: past the extended header when the
// flags announce one; nothing when it does not fit.
std::optional<std::size_t> FramesStart(int version, std::uint8_t flags, std::string_view body) {
    if ((flags & kTagExtendedHeader) == 0) {
        return 0;
    }
    if (body.size() < 4) {
        return std::nullopt;
    }
    if (version == 3) {
        // Its size leaves out the 4 bytes that hold it.
        const std::uint32_t size = BigEndianAt(body, 0);
        if (size > body.size() - 4) {
            return std::nullopt;
        }
        return 4 + std::size_t{size};
    }
    // Its size counts itself, the flag byte count and at least one flag byte.
    const std::optional<std::uint32_t> size = SyncsafeAt(body, 0);
    if (!size || *size < 6 || *size > body.size()) {
        return std::nullopt;
    }
    return std::size_t{*size};
}

}  // namespace

Id3TextFrames ReadId3TextFrames(std::string_view tag) {
    Id3TextFrames found;
    if (tag.size() < kTagHeaderSize || tag.substr(0, 3) != "ID3") {
        return found;
    }
    const int version = ByteAt(tag, 3);
    const std::uint8_t revision = ByteAt(tag, 4);
    const std::uint8_t flags = ByteAt(tag, 5);
    const std::optional<std::uint32_t> size = SyncsafeAt(tag, 6);
    // 0xFF is never a revision, so that the header cannot hold an MPEG sync.
    if ((version != 3 && version != 4) || revision == 0xFF || !size) {
        return found;
    }
    found.majorVersion = version;

    std::string_view body = tag.substr(kTagHeaderSize, *size);
    const bool unsynchronised = (flags & kTagUnsynchronised) != 0;
    // Version 3 unsynchronises the tag as a whole, its extended header and frame sizes
    // included; version 4 frame by frame, each frame's size counting its bytes as stored.
    std::string undone;
    if (version == 3 && unsynchronised) {
        undone = WithoutUnsynchronisation(body);
        body = undone;
    }
    const std::optional<std::size_t> start = FramesStart(version, flags, body);
    if (!start) {
        return found;
    }
    ReadFrames(version, unsynchronised, body.substr(*start), found);
    return found;
}

std::optional<std::uint32_t> TrackNumberOf(std::string_view trackText) {
    std::string_view number = trackText.substr(0, trackText.find('/'));
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!number.empty() && isBlank(number.front())) {
        number.remove_prefix(1);
    }
    while (!number.empty() && isBlank(number.back())) {
        number.remove_suffix(1);
    }
    if (number.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint32_t>(c - '0');
        if (value > (std::numeric_limits<std::uint32_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace dsf
