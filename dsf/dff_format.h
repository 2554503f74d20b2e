// Facts of the DSDIFF (DFF) format that the conversion to DSF relies on, and the reader of a
// file's chunks: the rate, the channels, the compression, where the sound data and an ID3 tag
// lie, the edited master's texts and markers. Every size is checked against the chunk that holds
// it and against the file before it is used; the file is read in small, bounded reads, and the
// sound data is not read at all.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "padding_layout.h"
#include "regular_file.h"

namespace dsf {

// A chunk is a 4-byte identifier, an 8-byte big-endian size that leaves out the header and
// the pad byte, and its data, padded to an even length.
inline constexpr std::uint64_t kDffChunkHeaderSize = 12;
inline constexpr std::string_view kDffFormId = "FRM8";
inline constexpr std::string_view kDffFormType = "DSD ";
// What the reader keeps at most: beyond these a file is refused rather than read without end.
inline constexpr std::size_t kMostDffTextBytes = 64 * 1024;  // one text of DIAR, DITI or MARK
inline constexpr std::size_t kMostDffMarks = 4096;
inline constexpr std::size_t kMostDffChunks = 65536;
// The marker type of a track's start.
inline constexpr std::uint16_t kDffMarkTrackStart = 0;

// Why a DFF file is not converted: its layout, or what it holds.
enum class DffProblem {
    kNotDff,            // the file does not start with a "FRM8" chunk of form type "DSD "
    kChunkPastParent,   // a chunk, or its header, reaches past the chunk holding it or the file
    kNoProperties,      // no "PROP" chunk of property type "SND "
    kPropertyMissing,   // the properties lack the rate ("FS  "), "CHNL" or "CMPR"
    kPropertyField,     // a property chunk too small for its fields, or no channels
    kSampleRate,        // a rate DSF does not define
    kChannelLayout,     // channels that make none of DSF's layouts
    kCompressed,        // the sound data is compressed (DST), which is not decoded here
    kNoSoundData,       // no "DSD " sound chunk
    kSoundDataSize,     // the sound data is not a whole number of bytes for every channel
    kMetadataField,     // a "DIAR", "DITI" or "MARK" chunk too small for its fields or its text
    kMetadataTooLarge,  // more text, markers or chunks than the reader keeps
    // An edited master's track starts (the split into tracks):
    kMarkNotOnByte,     // a track starts inside a byte of the sound data
    kMarkOutsideAudio,  // a track starts before the sound data or past its end
    kTrackEmpty,        // two tracks start at one place, or one starts at the very end
};

enum class DffCompression { kDsd, kDst, kOther };

// One chunk the reader met: where its header starts, where its data lies (without the pad
// byte), and the chunk that holds it.
struct DffChunk {
    std::string id;
    std::uint64_t begin = 0;
    ByteRange data;
    std::optional<std::size_t> parent;  // index in DffFacts::chunks; none for the form itself
};

// A marker of the edited master, its time as stored and its place in samples from the start
// of the sound data.
struct DffMark {
    std::uint16_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint32_t samples = 0;
    std::int32_t offset = 0;
    std::uint16_t type = 0;
    std::uint16_t channel = 0;
    std::uint16_t trackFlags = 0;
    std::string text;  // as stored, up to its first NUL
    std::int64_t position = 0;
};

// The place of a marker's time in samples at the rate.
std::int64_t MarkPosition(const DffMark& mark, std::uint32_t rate);

// How the DFF's channels become DSF's: the arrangement as DSF's "fmt " chunk numbers it (1 mono,
// 2 stereo, 3 three channels, 4 quad, 5 four channels with LFE, 6 five, 7 5.1), and for each DSF
// channel in DSF's order the DFF channel that feeds it.
struct DsfChannelLayout {
    std::uint32_t channelType = 0;
    std::vector<std::uint32_t> sourceChannel;

    bool operator==(const DsfChannelLayout&) const = default;
};

// DSF's layout for the DFF's channel identifiers in file order ("SLFT", "SRGT", "MLFT", "MRGT",
// "LS  ", "RS  ", "C   ", "LFE "; a stereo pair's left and right stand for the front ones);
// nothing for a set no DSF layout has, an unknown identifier or one named twice.
std::optional<DsfChannelLayout> DsfLayoutFor(const std::vector<std::string>& channelIds);

struct DffFacts {
    std::uint32_t sampleRate = 0;
    std::vector<std::string> channelIds;  // in the file's order
    std::optional<DffCompression> compression;
    std::optional<DsfChannelLayout> layout;
    std::optional<ByteRange> soundData;  // the data of the "DSD " sound chunk
    std::optional<ByteRange> id3;        // the data of an "ID3 " chunk that holds an ID3v2 tag
    std::optional<std::string> artist;   // DIAR
    std::optional<std::string> title;    // DITI
    std::vector<DffMark> marks;          // in the file's order
    std::vector<DffChunk> chunks;        // every chunk read, parents before their children

    std::uint32_t ChannelCount() const { return static_cast<std::uint32_t>(channelIds.size()); }
    // Bytes of sound data per channel: 8 samples each.
    std::uint64_t BytesPerChannel() const;
};

// What a reading found: the facts as far as it got, and the first problem met, if any. A
// failed read of the file is error, with problem empty.
struct DffRead {
    DffFacts facts;
    std::optional<DffProblem> problem;
    std::error_code error;

    bool Accepted() const { return !problem && !error; }
};

// Reads the chunks of the open file: the form, and inside it the properties, the sound chunk,
// the edited master's information and an ID3 chunk (the first of each kind counts). An "ID3 "
// chunk right after the form, as some writers put it, counts too. Once stop is requested the
// reading ends as a failed read (operation_canceled).
DffRead ReadDff(const RegularFile& file, std::stop_token stop = {});

}  // namespace dsf
