// A diagnosis of one file's header and padding: where the padding lies and whether a repair
// would change it, and the faults of its writer that this program can see. Only a file laid
// out as the format fixes it is diagnosed; repairs are made from the same diagnosis.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "dsf_format.h"
#include "file_read_buffer.h"
#include "padding_layout.h"
#include "regular_file.h"

namespace dsf {

enum class PaddingState {
    kZero,     // a repair would change at least one byte
    kSilent,   // there is padding, and it holds no 0x00
    kNone,     // every channel's audio fills its last block
    kUnknown,  // the layout does not show where the padding is
};

// A writer's fault, in the order they are reported.
enum class FileProblem {
    kFileSize,         // the "DSD " chunk's total size is not the file's length
    kMetadataPointer,  // the pointer is not 0 and no ID3 tag begins at it
    kDataSize,         // the data chunk's size leaves out its 12-byte header
    kExtraBlocks,      // whole blocks of padding follow the sample count
    kZeroRun,          // the audio ends in a run of 0x00 the writer counted as samples
};

// A channel's audio that ends in at least this many bytes of 0x00 (128 samples at full
// negative scale, which no modulator produces) ends in padding the writer counted as samples.
inline constexpr std::uint64_t kZeroRunMinimum = 16;

// Whole blocks of padding past the sample count, every byte of them one value: 0x00 from most
// writers, a silence pattern from others. Blocks that follow each other with the same value
// are one range.
struct BlockFill {
    ByteRange blocks;
    std::uint8_t value = 0;
};

// The header fields a header fix may set, as they were read.
struct HeaderFields {
    std::uint64_t totalFileSize = 0;
    std::uint64_t metadataPointer = 0;
    std::uint64_t dataChunkSize = 0;

    bool operator==(const HeaderFields&) const = default;
};

struct Diagnosis {
    PaddingState padding = PaddingState::kUnknown;
    std::optional<LayoutProblem> unknownBecause;  // why, with kUnknown
    std::vector<FileProblem> problems;
    // With a layout: the padding past each channel's sample count, in file order, and the
    // zero runs inside it (each all 0x00).
    std::vector<ByteRange> paddingRanges;
    std::vector<ByteRange> zeroRuns;
    std::uint64_t paddingBytesPerChannel = 0;
    std::uint64_t zerosInPadding = 0;
    // The whole blocks of padding, in file order; with the group of blocks the diagnosis
    // holds, what a repair finds again in the file before it writes, or it does not write.
    std::vector<BlockFill> blockFills;
    HeaderFields header;
    // For header fixes: the file's length, where its sample data ends, and the ID3 tag that
    // begins right there, if one does.
    std::uint64_t fileSize = 0;
    std::uint64_t sampleDataEnd = 0;
    std::optional<std::uint64_t> tagAfterSamples;

    bool Has(FileProblem problem) const;
    // One of the faults a header fix sets right: file-size, metadata-pointer, data-size.
    bool HasHeaderProblem() const;
    std::uint64_t ZeroRunBytes() const;
    // The 0x00 bytes a repair makes 0x69: in the padding and in the zero runs.
    std::uint64_t BytesToSilence() const { return zerosInPadding + ZeroRunBytes(); }
};

// Reads the header, the bytes just past the sample data and where the metadata pointer
// points, each channel's last block of audio, and the padding. error is set when a read
// fails or comes up short (io_error: the file is shorter than when it was opened); the
// padding is then unknown. Whole blocks past the sample count are padding only when each
// holds one byte value; otherwise the padding is unknown (kAudioAfterCount).
Diagnosis Diagnose(const RegularFile& file, std::error_code& error);
// The same through a stream that may hold the header already, as after an inspection; the
// end of the sample data stays in it for the reads that follow.
Diagnosis Diagnose(FileStream& in, std::error_code& error);

// The 0x00 bytes among bytes. Every inspection counts its padding, so this goes eight bytes
// at a time.
std::uint64_t CountZeroBytes(std::string_view bytes);

// Makes every 0x00 among bytes kSilenceByte, eight bytes at a time as CountZeroBytes counts
// them; the number it changed. A byte at a time, this cost a repair about as much as its
// writes' system calls.
std::uint64_t SilenceZeroBytes(std::span<char> bytes);

}  // namespace dsf
