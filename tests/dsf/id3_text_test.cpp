// The album and track frames read from tags built here byte by byte, in both versions, every
// text encoding and the layouts writers use: extended headers, unsynchronisation, flagged and
// skipped frames, padding, and tags that are cut, malformed or followed by other bytes.
#include "id3_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dsf {

// For the failure messages.
}  // namespace dsf

namespace {

using namespace std::string_literals;
using dsf::Id3TextFrames;
using dsf::ReadId3TextFrames;

// ---- A small tag builder ----

std::string Syncsafe(std::uint32_t value) {
    std::string out;
    for (int shift = 21; shift >= 0; shift -= 7) {
        out.push_back(static_cast<char>((value >> shift) & 0x7F));
    }
    return out;
}

std::string BigEndian(std::uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return out;
}

// A frame: its id, its size as the version writes it, the status flags 0 and the given
// format flags, then the data as given.
std::string Frame(int version, std::string_view id, std::string_view data,
                  std::uint8_t format = 0) {
    const auto size = static_cast<std::uint32_t>(data.size());
    std::string out(id);
    out += version == 3 ? BigEndian(size) : Syncsafe(size);
    out.push_back('\0');
    out.push_back(static_cast<char>(format));
    out += data;
    return out;
}

// The tag header and body, the size in the header counting the body as stored.
std::string Tag(int version, std::string_view body, std::uint8_t flags = 0) {
    std::string out = "ID3";
    out.push_back(static_cast<char>(version));
    out.push_back('\0');
    out.push_back(static_cast<char>(flags));
    out += Syncsafe(static_cast<std::uint32_t>(body.size()));
    out += body;
    return out;
}

// What a writer stores: a 0x00 after each 0xFF that is followed by 0x00, by a byte from 0xE0
// or by nothing.
std::string Unsynchronised(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        const bool ff = static_cast<std::uint8_t>(bytes[i]) == 0xFF;
        if (ff && (i + 1 == bytes.size() || bytes[i + 1] == '\0' ||
                   static_cast<std::uint8_t>(bytes[i + 1]) >= 0xE0)) {
            out.push_back('\0');
        }
    }
    return out;
}

std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string out;
    for (const char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    }
    return out;
}

const std::string kLittleEndianBom = "\xFF\xFE";
const std::string kBigEndianBom = "\xFE\xFF";

// Text frame data: the encoding byte, then the text's bytes.
std::string Text(char encoding, std::string_view bytes) {
    return std::string(1, encoding) + std::string(bytes);
}
std::string Latin1(std::string_view bytes) {
    return Text(0, bytes);
}

Id3TextFrames Found(int version, std::optional<std::string> album,
                    std::optional<std::string> track) {
    return Id3TextFrames{version, std::move(album), std::move(track)};
}

// ---- Text encodings ----

struct TextCase {
    const char* name;
    int version;
    std::string data;  // the frame's data, encoding byte first
    std::string expected;
};

const std::u16string kJapanese = u"「アルバム」Café";
const std::string kJapaneseUtf8 = "「アルバム」Café";

const std::vector<TextCase>& EncodingCases() {
    static const std::vector<TextCase> cases = {
        {"v3 Latin-1", 3, Latin1("Caf\xE9 \xFF"), "Café ÿ"},
        {"v4 Latin-1", 4, Latin1("Caf\xE9 \xFF"), "Café ÿ"},
        {"v3 UTF-16, little-endian mark", 3, Text(1, kLittleEndianBom + Utf16(kJapanese, false)),
         kJapaneseUtf8},
        {"v3 UTF-16, big-endian mark", 3, Text(1, kBigEndianBom + Utf16(kJapanese, true)),
         kJapaneseUtf8},
        {"v4 UTF-16, little-endian mark", 4, Text(1, kLittleEndianBom + Utf16(kJapanese, false)),
         kJapaneseUtf8},
        {"v4 UTF-16, big-endian mark", 4, Text(1, kBigEndianBom + Utf16(kJapanese, true)),
         kJapaneseUtf8},
        {"UTF-16 without its mark is big-endian", 3, Text(1, Utf16(kJapanese, true)),
         kJapaneseUtf8},
        {"v4 UTF-16BE", 4, Text(2, Utf16(kJapanese, true)), kJapaneseUtf8},
        {"v4 UTF-8", 4, Text(3, kJapaneseUtf8), kJapaneseUtf8},
        {"UTF-8 in a v3 tag, as some writers put it", 3, Text(3, kJapaneseUtf8), kJapaneseUtf8},
        {"UTF-16 surrogate pair", 4, Text(1, kLittleEndianBom + Utf16(u"\U0001D11E!", false)),
         "\U0001D11E!"},
        {"UTF-16BE surrogate pair", 4, Text(2, Utf16(u"\U0001D11E!", true)), "\U0001D11E!"},
    };
    return cases;
}

// Several strings, terminators, and where a terminator is not one.
const std::vector<TextCase>& FirstStringCases() {
    static const std::vector<TextCase> cases = {
        {"Latin-1 ends at its terminator", 3, Latin1(std::string("One\0Two", 7)), "One"},
        {"UTF-8, first of several", 4, Text(3, std::string("一\0二", 7)), "一"},
        {"UTF-16, first of several, each with its mark", 4,
         Text(1, kLittleEndianBom + Utf16(u"A", false) + std::string(2, '\0') + kLittleEndianBom +
                     Utf16(u"B", false)),
         "A"},
        {"UTF-16BE, first of several", 4, Text(2, Utf16(std::u16string(u"A\0B", 3), true)), "A"},
        {"UTF-16BE zero bytes across two units end nothing", 4, Text(2, Utf16(u"\u3000B", true)),
         "\u3000B"},
        {"UTF-16LE zero bytes across two units end nothing", 4,
         Text(1, kLittleEndianBom + Utf16(u"A\u3000", false)), "A\u3000"},
        {"a v3 text ended by its terminator", 3,
         Text(1, kLittleEndianBom + Utf16(u"Album", false) + std::string(2, '\0')), "Album"},
        {"only the encoding byte: empty text", 4, Text(3, ""), ""},
        {"a terminator first: empty text", 4, Text(2, std::string(2, '\0') + Utf16(u"B", true)),
         ""},
    };
    return cases;
}

// Text that is not valid in its encoding: U+FFFD for what is wrong, the rest kept.
const std::vector<TextCase>& InvalidTextCases() {
    static const std::vector<TextCase> cases = {
        {"UTF-16 high surrogate alone", 4, Text(2, "\xD8\x3D\x00\x41"s), "\uFFFDA"},
        {"UTF-16 low surrogate alone", 4, Text(2, "\xDC\x00\x00\x41"s), "\uFFFDA"},
        {"UTF-16 high surrogate at the end", 4, Text(2, "\x00\x41\xD8\x3D"s), "A\uFFFD"},
        {"UTF-16 two high surrogates, then a low one", 4,
         Text(1, kLittleEndianBom + "\x3D\xD8\x34\xD8\x1E\xDD"), "\uFFFD\U0001D11E"},
        {"UTF-16 byte left over", 4, Text(2, "\x00\x41\x30"s), "A\uFFFD"},
        {"UTF-8 byte that starts nothing", 4,
         Text(3,
              "A\xFF"
              "B"),
         "A\uFFFDB"},
        {"UTF-8 continuation byte alone", 4,
         Text(3,
              "\x80"
              "A"),
         "\uFFFDA"},
        {"UTF-8 sequence cut short, one U+FFFD for it", 4,
         Text(3,
              "\xE3\x82"
              "B"),
         "\uFFFDB"},
        {"UTF-8 sequence cut by the end", 4, Text(3, "アルバ\xE3\x83"), "アルバ\uFFFD"},
        {"UTF-8 overlong form", 4,
         Text(3,
              "\xC0\xAF"
              "A"),
         "\uFFFD\uFFFDA"},
        {"UTF-8 overlong three-byte form", 4, Text(3, "\xE0\x80\xAF"), "\uFFFD\uFFFD\uFFFD"},
        {"UTF-8 surrogate", 4, Text(3, "\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD"},
        {"UTF-8 past U+10FFFF", 4, Text(3, "\xF4\x90\x80\x80"), "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"UTF-8 at the edges kept", 4, Text(3, "\xED\x9F\xBF\xF4\x8F\xBF\xBF"), "\uD7FF\U0010FFFF"},
    };
    return cases;
}

void ExpectTextRead(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The same text as the album and, after it, as the track, so that both fields are read
        // and the first frame's size is taken as written.
        const std::string tag =
            Tag(c.version, Frame(c.version, "TALB", c.data) + Frame(c.version, "TRCK", c.data));
        EXPECT_EQ(ReadId3TextFrames(tag), Found(c.version, c.expected, c.expected));
    }
}

TEST(Id3TextTest, ReadsEveryTextEncodingAsUtf8) {
    ExpectTextRead(EncodingCases());
}

TEST(Id3TextTest, TakesTheFirstStringUpToItsTerminator) {
    ExpectTextRead(FirstStringCases());
}

TEST(Id3TextTest, ReplacesWhatIsInvalidInTheEncodingWithU_FFFD) {
    ExpectTextRead(InvalidTextCases());
}

// ---- Frames that cannot be read, and duplicates ----

struct UnreadableCase {
    const char* name;
    int version;
    std::string data;
    std::uint8_t format;
};

// Each but the empty ones reads as some text to a reader that misses why it cannot be read:
// the bytes a flag adds (a decompressed size, an encryption method) double as text here.
const std::vector<UnreadableCase>& UnreadableCases() {
    static const std::vector<UnreadableCase> cases = {
        {"unknown encoding", 4, Text(4, "Wrong"), 0},
        {"no data at all", 4, "", 0},
        {"v3 compressed", 3, Latin1("Wrong"), 0x80},
        {"v3 encrypted", 3, Latin1("Wrong"), 0x40},
        {"v3 compressed and encrypted", 3, Latin1("Wrong"), 0xC0},
        {"v4 compressed", 4, Syncsafe(6) + Latin1("Wrong"), 0x09},
        {"v4 compressed without its data length", 4, Latin1("Wrong"), 0x08},
        {"v4 encrypted", 4, Latin1("Wrong"), 0x04},
        {"v4 data length indicator cut short", 4, "\x00\x00"s, 0x01},
        {"v4 group byte missing", 4, "", 0x40},
    };
    return cases;
}

TEST(Id3TextTest, AFrameThatCannotBeReadIsSkippedAndALaterOneStandsIn) {
    for (const UnreadableCase& c : UnreadableCases()) {
        SCOPED_TRACE(c.name);
        const int v = c.version;
        const std::string skipped = Frame(v, "TALB", c.data, c.format);
        // Alone, the frame gives nothing; the track after it shows it was stepped over whole.
        EXPECT_EQ(ReadId3TextFrames(Tag(v, skipped + Frame(v, "TRCK", Latin1("2")))),
                  Found(v, std::nullopt, "2"));
        EXPECT_EQ(ReadId3TextFrames(Tag(v, skipped + Frame(v, "TALB", Latin1("Second")))),
                  Found(v, "Second", std::nullopt));
    }
}

TEST(Id3TextTest, OfTwoReadableFramesTheFirstWins) {
    for (const int v : {3, 4}) {
        SCOPED_TRACE(v);
        const std::string tag =
            Tag(v, Frame(v, "TRCK", Latin1("1/9")) + Frame(v, "TALB", Latin1("First")) +
                       Frame(v, "TRCK", Latin1("2/9")) + Frame(v, "TALB", Latin1("Second")));
        EXPECT_EQ(ReadId3TextFrames(tag), Found(v, "First", "1/9"));
    }
}

// ---- The tag's layout ----

struct LayoutCase {
    const char* name;
    std::string tag;
    Id3TextFrames expected;
};

// A text as long as a small picture's frame: its size needs the top bit of a byte, where a
// plain and a syncsafe size differ.
const std::string kLongTitle = Latin1(std::string(199, 't'));

const std::string kAlbumV3 = Frame(3, "TALB", Latin1("Album"));
const std::string kTrackV3 = Frame(3, "TRCK", Latin1("3/12"));
const std::string kAlbumV4 = Frame(4, "TALB", Latin1("Album"));
const std::string kTrackV4 = Frame(4, "TRCK", Latin1("3/12"));

// "ÿÿ" in Latin-1 and in UTF-16 after its little-endian mark: 0xFF bytes that a writer
// follows with a 0x00.
const std::string kFfAlbum = Latin1("\xFF\xFF");
const std::string kFfTrack = Text(1, kLittleEndianBom + Utf16(u"\u00FF1", false));

// A tag whose size says more bytes than follow.
std::string CutTo(std::string tag, std::size_t size) {
    tag.resize(size);
    return tag;
}

const std::vector<LayoutCase>& LayoutCases() {
    static const std::vector<LayoutCase> cases = {
        {"v3", Tag(3, kAlbumV3 + kTrackV3), Found(3, "Album", "3/12")},
        {"v4", Tag(4, kAlbumV4 + kTrackV4), Found(4, "Album", "3/12")},
        {"v3 frame sizes are plain numbers",
         Tag(3, Frame(3, "TIT2", kLongTitle) + kAlbumV3 + kTrackV3), Found(3, "Album", "3/12")},
        {"v4 frame sizes are syncsafe", Tag(4, Frame(4, "TIT2", kLongTitle) + kAlbumV4 + kTrackV4),
         Found(4, "Album", "3/12")},
        {"no frames", Tag(4, ""), Found(4, std::nullopt, std::nullopt)},
        {"padding after the frames", Tag(3, kAlbumV3 + kTrackV3 + std::string(256, '\0')),
         Found(3, "Album", "3/12")},
        {"nothing read past the padding", Tag(4, kAlbumV4 + std::string(10, '\0') + kTrackV4),
         Found(4, "Album", std::nullopt)},
        {"padding shorter than a frame header", Tag(4, kAlbumV4 + std::string(3, '\0')),
         Found(4, "Album", std::nullopt)},

        // Extended headers: v3 counts its size without the 4 bytes that hold it, v4 with them.
        {"v3 extended header",
         Tag(3, BigEndian(6) + std::string(2, '\0') + BigEndian(0) + kAlbumV3 + kTrackV3, 0x40),
         Found(3, "Album", "3/12")},
        {"v3 extended header with its CRC",
         Tag(3,
             BigEndian(10) + "\x80" + std::string(1, '\0') + BigEndian(0) + "\x12\x34\x56\x78" +
                 kAlbumV3 + kTrackV3,
             0x40),
         Found(3, "Album", "3/12")},
        {"v4 extended header", Tag(4, Syncsafe(6) + "\x01" + std::string(1, '\0') + kAlbumV4, 0x40),
         Found(4, "Album", std::nullopt)},
        {"v4 extended header with its CRC",
         Tag(4, Syncsafe(11) + "\x01\x20" + "\x05\x7F\x7F\x7F\x7F" + kAlbumV4 + kTrackV4, 0x40),
         Found(4, "Album", "3/12")},
        {"v3 extended header larger than the tag", Tag(3, BigEndian(100) + kAlbumV3, 0x40),
         Found(3, std::nullopt, std::nullopt)},
        {"v4 extended header larger than the tag", Tag(4, Syncsafe(100) + kAlbumV4, 0x40),
         Found(4, std::nullopt, std::nullopt)},
        {"v4 extended header smaller than its fields", Tag(4, Syncsafe(4) + kAlbumV4, 0x40),
         Found(4, std::nullopt, std::nullopt)},
        {"v4 extended header size not syncsafe",
         Tag(4, "\x80\x00\x00\x06\x01\x00"s + kAlbumV4, 0x40),
         Found(4, std::nullopt, std::nullopt)},

        // Unsynchronisation: v3 over the whole tag, headers and sizes included (a 255-byte
        // frame's size ends in 0xFF); v4 within each frame's data.
        {"v3 unsynchronised tag",
         Tag(3,
             Unsynchronised(Frame(3, "TIT2", Latin1(std::string(254, 't'))) +
                            Frame(3, "TALB", kFfAlbum) + Frame(3, "TRCK", kFfTrack)),
             0x80),
         Found(3, "ÿÿ", "ÿ1")},
        {"v3 without the flag keeps 0xFF 0x00",
         Tag(3, Frame(3, "TALB", Text(1, kLittleEndianBom + "\xFF\x00"s))),
         Found(3, "ÿ", std::nullopt)},
        {"v4 unsynchronised frames",
         Tag(4, Frame(4, "TALB", Unsynchronised(kFfAlbum), 0x02) +
                    Frame(4, "TRCK", Unsynchronised(kFfTrack), 0x02)),
         Found(4, "ÿÿ", "ÿ1")},
        {"v4 tag flag for every frame",
         Tag(4,
             Frame(4, "TALB", Unsynchronised(kFfAlbum)) +
                 Frame(4, "TRCK", Unsynchronised(kFfTrack)),
             0x80),
         Found(4, "ÿÿ", "ÿ1")},
        {"v4 only the flagged frame undone",
         Tag(4, Frame(4, "TALB", Unsynchronised(kFfAlbum), 0x02) +
                    Frame(4, "TRCK", Text(1, kLittleEndianBom + "\xFF\x00"s))),
         Found(4, "ÿÿ", "ÿ")},

        // Bytes the frame flags add before the data.
        {"v4 data length indicator",
         Tag(4, Frame(4, "TALB", Syncsafe(6) + Latin1("Album"), 0x01) + kTrackV4),
         Found(4, "Album", "3/12")},
        {"v4 data length indicator of an unsynchronised frame",
         Tag(4, Frame(4, "TALB", Syncsafe(3) + Unsynchronised(kFfAlbum), 0x03) + kTrackV4),
         Found(4, "ÿÿ", "3/12")},
        {"v4 group byte", Tag(4, Frame(4, "TALB", "\x07" + Latin1("Album"), 0x40) + kTrackV4),
         Found(4, "Album", "3/12")},
        {"v4 group byte and data length indicator",
         Tag(4, Frame(4, "TALB", "\x07" + Syncsafe(6) + Latin1("Album"), 0x41) + kTrackV4),
         Found(4, "Album", "3/12")},
        {"v3 group byte", Tag(3, Frame(3, "TALB", "\x07" + Latin1("Album"), 0x20) + kTrackV3),
         Found(3, "Album", "3/12")},
        {"v3 status flags ignored",
         Tag(3, CutTo(kAlbumV3, 8) + "\xE0" + kAlbumV3.substr(9) + kTrackV3),
         Found(3, "Album", "3/12")},

        // The end of the tag, and of the bytes.
        {"a frame that runs past the tag",
         Tag(4, kAlbumV4 + Frame(4, "TRCK", Latin1("3/12")).substr(0, 12)) +
             Latin1("3/12").substr(2),
         Found(4, "Album", std::nullopt)},
        {"a frame that runs past the bytes given", CutTo(Tag(3, kAlbumV3 + kTrackV3), 10 + 26),
         Found(3, "Album", std::nullopt)},
        {"a tag cut within a frame header", CutTo(Tag(3, kAlbumV3 + kTrackV3), 10 + 16 + 5),
         Found(3, "Album", std::nullopt)},
        {"a frame size past 32-bit offsets",
         Tag(3, kAlbumV3 + "TRCK\xFF\xFF\xFF\xFF" + std::string(2, '\0') + Latin1("3")),
         Found(3, "Album", std::nullopt)},
        {"bytes after the tag ignored", Tag(3, kAlbumV3) + kTrackV3 + Tag(3, kTrackV3),
         Found(3, "Album", std::nullopt)},
        {"v4 frame size not syncsafe ends the reading",
         Tag(4, kAlbumV4 + "TIT2" + "\x00\x00\x00\xC8\x00\x00"s + kLongTitle + kTrackV4),
         Found(4, "Album", std::nullopt)},
        {"a frame id not of A-Z and 0-9 ends the reading",
         Tag(4, Frame(4, "TALb", Latin1("Wrong")) + kAlbumV4),
         Found(4, std::nullopt, std::nullopt)},

        // Not a tag of these versions.
        {"empty", "", Id3TextFrames{}},
        {"the magic alone", "ID3", Id3TextFrames{}},
        {"a header cut short", Tag(4, kAlbumV4).substr(0, 9), Id3TextFrames{}},
        {"version 2", Tag(2, kAlbumV4), Id3TextFrames{}},
        {"version 5", Tag(5, kAlbumV4), Id3TextFrames{}},
        {"revision 0xFF", "ID3\x04\xFF" + Tag(4, kAlbumV4).substr(5), Id3TextFrames{}},
        {"tag size not syncsafe", Tag(3, kAlbumV3).substr(0, 9) + "\x80" + kAlbumV3,
         Id3TextFrames{}},
        {"not at the start", " " + Tag(4, kAlbumV4), Id3TextFrames{}},
        {"lower-case magic", "id3" + Tag(4, kAlbumV4).substr(3), Id3TextFrames{}},
    };
    return cases;
}

TEST(Id3TextTest, FindsTheFramesWhereTheLayoutPutsThem) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadId3TextFrames(c.tag), c.expected);
    }
}

// The reader is handed the rest of a file from the tag on; it must stop at the tag's end
// whatever follows, and read no byte past the end of what it was given, however the tag
// claims more. Each prefix is copied into storage of exactly its size, so that a read past
// it is a read of another allocation, which the sanitizers report.
TEST(Id3TextTest, EveryPrefixOfATagGivesTheFramesThatFitInIt) {
    const std::string tag = Tag(4, Frame(4, "TIT2", kLongTitle) + kAlbumV4 + kTrackV4);
    const std::size_t albumEnd = tag.size() - kTrackV4.size();
    for (std::size_t size = 0; size <= tag.size(); ++size) {
        SCOPED_TRACE(size);
        const std::vector<char> prefix(tag.begin(),
                                       tag.begin() + static_cast<std::ptrdiff_t>(size));
        const Id3TextFrames found = ReadId3TextFrames(std::string_view(prefix.data(), size));
        EXPECT_EQ(found.majorVersion, size >= 10 ? std::optional(4) : std::nullopt);
        EXPECT_EQ(found.album,
                  size >= albumEnd ? std::optional<std::string>("Album") : std::nullopt);
        EXPECT_EQ(found.trackNumber,
                  size == tag.size() ? std::optional<std::string>("3/12") : std::nullopt);
    }
}

// ---- Track numbers ----

TEST(Id3TrackNumberTest, ReadsTheNumberBeforeTheSlash) {
    struct Case {
        const char* text;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"7", 7},
        {"07/12", 7},
        {" 3 ", 3},
        {"\t3\t/ 12", 3},
        {"0", 0},
        {"1/", 1},
        {"1/x", 1},
        {"0000000000000000000042", 42},
        {"4294967295", 4294967295u},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"/12", std::nullopt},
        {"A1", std::nullopt},
        {"1A", std::nullopt},
        {"1 2", std::nullopt},
        {"+3", std::nullopt},
        {"-3", std::nullopt},
        {"3.0", std::nullopt},
        {"\xEF\xBC\x93", std::nullopt},  // a full-width 3
        {"4294967296", std::nullopt},
        {"99999999999", std::nullopt},
        {"99999999999/12", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + '"');
        EXPECT_EQ(dsf::TrackNumberOf(c.text), c.expected);
    }
}

}  // namespace
