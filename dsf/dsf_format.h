// Facts of the published DSF (DSD Stream File) format that this program relies on,
// and the one routine that finds the sample data in a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <stop_token>
#include <string_view>

namespace dsf {

// Chunk identifiers are 4 raw bytes; the file is little-endian throughout.
inline constexpr std::size_t kTokenSize = 4;
inline constexpr std::string_view kFmtId = "fmt ";
inline constexpr std::string_view kDataId = "data";
// Fields of the "fmt " chunk, as offsets from the end of its identifier. The sampling
// frequency sits 24 bytes on; the fields that describe the layout of the sample data lie
// around it.
inline constexpr std::int64_t kFmtIdToChannelType = 16;
inline constexpr std::int64_t kFmtIdToChannelCount = 20;
inline constexpr std::int64_t kFmtIdToSampleRate = 24;
inline constexpr std::int64_t kFmtIdToBitsPerSample = 28;
inline constexpr std::int64_t kFmtIdToSampleCount = 32;
inline constexpr std::int64_t kFmtIdToBlockSize = 40;
// A data chunk's 8-byte size counts its 12-byte header (identifier + size) too.
inline constexpr std::uint64_t kDataHeaderSize = 12;
// The layout every writer of the format produces: a 28-byte "DSD " chunk at the start, the
// 52-byte "fmt " chunk after it, the data chunk's header at 80 and the samples from 92.
inline constexpr std::string_view kDsdId = "DSD ";
inline constexpr std::uint64_t kDsdChunkSize = 28;
inline constexpr std::uint64_t kFmtChunkOffset = 28;
inline constexpr std::uint64_t kFmtChunkSize = 52;
inline constexpr std::uint32_t kFormatVersion = 1;
inline constexpr std::uint32_t kFormatIdDsdRaw = 0;
inline constexpr std::uint64_t kDataChunkOffset = 80;
inline constexpr std::uint64_t kFixedHeaderSize = kDataChunkOffset + kDataHeaderSize;
// The fields of the fixed header a header fix may set, each 8 bytes: the "DSD " chunk's total
// file size and metadata pointer, and the data chunk's size.
inline constexpr std::uint64_t kTotalFileSizeOffset = 12;
inline constexpr std::uint64_t kMetadataPointerOffset = 20;
inline constexpr std::uint64_t kDataChunkSizeOffset = kDataChunkOffset + kTokenSize;
// The only block size the format defines, in bytes per channel.
inline constexpr std::uint32_t kBlockSize = 4096;
// The tail: the last bytes of the sample data, which the default mode rewrites and whose
// last byte gives the zero-fill verdict.
inline constexpr std::uint64_t kTailSize = 8192;
// DSD silence: a balanced pattern of ones and zeros.
inline constexpr std::uint8_t kSilenceByte = 0x69;
// A metadata chunk holding an ID3v2 tag starts with these 3 bytes.
inline constexpr std::string_view kId3Magic = "ID3";

// Sampling frequencies accepted: 64, 128, 256 and 512 times 44.1 kHz and 48 kHz.
inline constexpr std::array<std::uint32_t, 8> kSampleRates = {
    2822400, 5644800, 11289600, 22579200, 3072000, 6144000, 12288000, 24576000,
};

bool IsSupportedSampleRate(std::uint32_t rate);

// The "fmt " fields that say how the sample data is laid out: groups of one block per
// channel, each channel's last block padded up to the block size.
struct FmtFields {
    std::uint32_t channelCount = 0;
    std::uint32_t bitsPerSample = 0;
    std::uint64_t sampleCount = 0;  // per channel
    std::uint32_t blockSize = 0;    // bytes per channel and block
};

// Why a file's padding cannot be found: the header is not laid out as the format fixes it,
// or its layout fields do not agree with the data chunk.
enum class LayoutProblem {
    kHeaderCutShort,  // the file ends inside the 92 bytes of its header
    kDsdChunk,        // no 28-byte "DSD " chunk at the start
    kFmtChunk,        // no 52-byte "fmt " chunk right after it
    kFormatVersion,   // a format version other than 1
    kFormatId,        // a format other than DSD raw
    kDataChunkPlace,  // no "data" chunk right after the "fmt " chunk
    kDataChunkSize,   // a data chunk smaller than its header, or reaching past the file's end
    kFieldsMissing,   // the file ends before the layout fields
    kChannelCount,    // not 1 to 6 channels
    kBitsPerSample,   // neither 1 nor 8
    kBlockSize,       // a block size other than 4096 (0 where the layout is found anyway)
    kPartialGroup,    // the sample data is not a whole number of groups of blocks
    kSampleCount,     // the samples reach past the sample data
    // A whole block past the sample count holds more than one byte value: audio the count
    // leaves out, not padding.
    kAudioAfterCount,
};

// Where the structures of one file were found; every offset lies inside the file.
struct DataChunkLocation {
    std::uint32_t sampleRate = 0;
    std::uint64_t sampleDataBegin = 0;  // first byte after the data chunk header
    std::uint64_t sampleDataEnd = 0;    // end of the data chunk
    // The tail: the last kTailSize bytes of the sample data,
    // or all of it when there is less.
    std::uint64_t TailBegin() const;
    std::uint64_t TailSize() const { return sampleDataEnd - TailBegin(); }
    std::uint64_t SampleDataSize() const { return sampleDataEnd - sampleDataBegin; }
};

// What a scan of a file found, step by step: each later field is set only when the
// earlier ones were.
struct ScanResult {
    std::optional<std::uint32_t> sampleRate;     // the "fmt " token and the rate were read
    std::optional<FmtFields> fmt;                // the layout fields were read too
    std::optional<DataChunkLocation> dataChunk;  // the "data" token and a sound size were read
    // The file ended inside a field that was being read, or the data chunk claims to reach
    // past the end of the file: a DSF file cut short rather than something else.
    bool truncated = false;
    // The data chunk's size is smaller than its own 12-byte header (dataChunk stays empty).
    bool dataChunkTooSmall = false;
};

// Scans 4-byte tokens for "fmt ", reads the sampling frequency and the layout fields, then
// scans on for "data" and reads its chunk size. A chunk whose size is the format's is stepped
// over rather than searched: the scan for "fmt " starts after a 28-byte "DSD " chunk at 0, the
// one for "data" after a 52-byte "fmt " chunk, so that no field of theirs (a total size, a
// pointer, the reserved field) is taken for an identifier, and a file laid out as the format
// fixes it is read at the places ScanFixedLayout reads it. Otherwise the scans start at 0 and
// just after the sampling frequency. The size is accepted only when it covers the chunk
// header and does not reach past fileSize. Reads through the stream from 0, wherever it
// stands. A file without the tokens is read to its end, so the stream should end once the
// caller gives up.
ScanResult ScanDsfStructure(std::istream& in, std::uint64_t fileSize);

// True when an ID3v2 tag begins at offset: what a metadata chunk starts with. Reads through
// the stream, whatever state it was left in.
bool Id3TagAt(std::istream& in, std::uint64_t offset);

// A header read at the places the format fixes, or the first place where the file departs
// from them. Only a file laid out so is sure to be a DSF file, as a mode that writes into
// the user's own file must be; any other file may hold the tokens by chance (an archive that
// holds a DSF file does).
struct FixedLayoutScan {
    ScanResult scan;  // sampleRate and fmt are set whenever problem is not
    std::optional<LayoutProblem> problem;
    // What the "DSD " chunk says, when it is there: the file's total size and where the
    // metadata chunk starts (0 for none).
    std::uint64_t declaredFileSize = 0;
    std::uint64_t metadataPointer = 0;
    // The data chunk's size field as it stands.
    std::uint64_t dataChunkSize = 0;
    // Which speakers the channels feed, as the "fmt " chunk numbers the arrangements (1 mono
    // to 7 for 5.1); only a picture of the channels asks.
    std::uint32_t channelType = 0;
    // The data chunk's size field leaves out the chunk's own 12-byte header, as some writers
    // get it wrong: nothing begins where the field says the chunk ends, but the file ends, or
    // an ID3 tag begins, 12 bytes later. scan.dataChunk then ends there.
    bool dataSizeWithoutHeader = false;
};
// The data chunk's extent is taken as the size field gives it, or 12 bytes further as above;
// one that does not fit the file is kDataChunkSize. Where the file fits both, the one whose
// sample data is a whole number of groups of blocks (channels x 4096 bytes) is taken; if both
// or neither are, the 12 bytes further.
FixedLayoutScan ScanFixedLayout(std::istream& in, std::uint64_t fileSize);

}  // namespace dsf
