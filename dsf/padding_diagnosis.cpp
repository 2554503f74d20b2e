#include "padding_diagnosis.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <istream>
#include <numeric>
#include <string_view>

#include "file_read_buffer.h"

namespace dsf {
namespace {

// The group of blocks the audio ends in, read at once: every channel's last audio and, but
// for whole blocks past the sample count, all the padding lie there. The bytes stay in the
// reader's buffer, valid until it reads again.
class GroupBytes {
  public:
    bool Read(FileReadBuffer& reader, const ByteRange& range) {
        range_ = range;
        bytes_ = reader.ReadRange(range.begin, range.Size());
        return bytes_.size() == range.Size();
    }
    bool Holds(const ByteRange& range) const {
        return range.begin >= range_.begin && range.end <= range_.end;
    }
    std::string_view Of(const ByteRange& range) const {
        return bytes_.substr(range.begin - range_.begin, range.Size());
    }

  private:
    ByteRange range_;
    std::string_view bytes_;
};

// The run of 0x00 at the end of a channel's audio in its last block, when it is at least
// kZeroRunMinimum long and does not reach back to the block's first byte (a block of
// digital silence is audio as the writer made it).
std::optional<ByteRange> ZeroRunIn(std::string_view audioBytes, const ByteRange& audio) {
    const auto nonZero =
        std::find_if(audioBytes.rbegin(), audioBytes.rend(), [](char c) { return c != 0; });
    const auto run = static_cast<std::uint64_t>(nonZero - audioBytes.rbegin());
    if (run < kZeroRunMinimum || run == audioBytes.size()) {
        return std::nullopt;
    }
    return ByteRange{audio.end - run, audio.end};
}

void NoteHeaderProblems(std::istream& in, const FixedLayoutScan& fixed, Diagnosis& diagnosis) {
    if (fixed.declaredFileSize != diagnosis.fileSize) {
        diagnosis.problems.push_back(FileProblem::kFileSize);
    }
    const std::uint64_t pointer = fixed.metadataPointer;
    const bool pointsAtTag =
        pointer >= diagnosis.sampleDataEnd && pointer < diagnosis.fileSize && Id3TagAt(in, pointer);
    if (pointer != 0 && !pointsAtTag) {
        diagnosis.problems.push_back(FileProblem::kMetadataPointer);
    }
    if (fixed.dataSizeWithoutHeader) {
        diagnosis.problems.push_back(FileProblem::kDataSize);
    }
}

// Reads a whole block of padding that lies outside the group the diagnosis holds.
std::optional<std::string_view> ReadBlock(const RegularFile& file, const ByteRange& block,
                                          std::vector<char>& bytes, std::error_code& error) {
    bytes.resize(block.Size());
    const std::optional<std::size_t> got =
        file.ReadAt(block.begin, bytes.data(), bytes.size(), error);
    if (!got || *got != bytes.size()) {
        if (!error) {
            // The file was cut short since its layout was read.
            error = std::make_error_code(std::errc::io_error);
        }
        return std::nullopt;
    }
    return std::string_view(bytes.data(), bytes.size());
}

// The one value every byte holds; nothing when they hold more than one.
std::optional<std::uint8_t> OneValueOf(std::string_view bytes) {
    if (bytes.empty() || bytes.find_first_not_of(bytes.front()) != std::string_view::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(bytes.front());
}

void AddFill(std::vector<BlockFill>& fills, const ByteRange& block, std::uint8_t value) {
    if (!fills.empty() && fills.back().blocks.end == block.begin && fills.back().value == value) {
        fills.back().blocks.end = block.end;
    } else {
        fills.push_back({block, value});
    }
}

// Counts the 0x00 bytes of every range of padding. A whole block of it must hold one value,
// as a writer's fill does; a block that holds more is audio the sample count leaves out, and
// then false with kAudioAfterCount, or false with error set when a block cannot be read.
bool NoteFill(const RegularFile& file, const GroupBytes& group, std::uint64_t blockSize,
              Diagnosis& diagnosis, std::error_code& error) {
    std::vector<char> read;
    for (const ByteRange& padding : diagnosis.paddingRanges) {
        const std::optional<std::string_view> bytes =
            group.Holds(padding) ? group.Of(padding) : ReadBlock(file, padding, read, error);
        if (!bytes) {
            return false;
        }
        if (padding.Size() != blockSize) {
            diagnosis.zerosInPadding += CountZeroBytes(*bytes);
            continue;
        }
        const std::optional<std::uint8_t> value = OneValueOf(*bytes);
        if (!value) {
            diagnosis.unknownBecause = LayoutProblem::kAudioAfterCount;
            return false;
        }
        AddFill(diagnosis.blockFills, padding, *value);
        diagnosis.zerosInPadding += *value == 0 ? padding.Size() : 0;
    }
    return true;
}

// The padding and zero runs of a file whose layout adds up, and the 0x00 bytes of its
// padding. False when the padding cannot be told: error says why, or unknownBecause.
bool NotePadding(FileReadBuffer& reader, const PaddingLayout& layout, Diagnosis& diagnosis,
                 std::error_code& error) {
    GroupBytes group;
    if (!group.Read(reader, layout.LastAudioGroupRange())) {
        error = reader.Error();
        return false;
    }
    for (std::uint32_t channel = 0; channel < layout.ChannelCount(); ++channel) {
        for (const ByteRange& padding : layout.PaddingOf(channel)) {
            diagnosis.paddingRanges.push_back(padding);
        }
        if (const std::optional<ByteRange> audio = layout.LastAudioBlock(channel)) {
            if (const std::optional<ByteRange> run = ZeroRunIn(group.Of(*audio), *audio)) {
                diagnosis.zeroRuns.push_back(*run);
            }
        }
    }
    std::sort(diagnosis.paddingRanges.begin(), diagnosis.paddingRanges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    if (!NoteFill(reader.File(), group, layout.BlockSize(), diagnosis, error)) {
        return false;
    }
    diagnosis.paddingBytesPerChannel = layout.PaddingBytes();
    if (layout.ExtraGroups() > 0) {
        diagnosis.problems.push_back(FileProblem::kExtraBlocks);
    }
    if (!diagnosis.zeroRuns.empty()) {
        diagnosis.problems.push_back(FileProblem::kZeroRun);
    }
    return true;
}

PaddingState StateOf(const Diagnosis& diagnosis) {
    if (diagnosis.BytesToSilence() > 0) {
        return PaddingState::kZero;
    }
    return diagnosis.paddingBytesPerChannel > 0 ? PaddingState::kSilent : PaddingState::kNone;
}

}  // namespace

bool Diagnosis::Has(FileProblem problem) const {
    return std::find(problems.begin(), problems.end(), problem) != problems.end();
}

bool Diagnosis::HasHeaderProblem() const {
    return Has(FileProblem::kFileSize) || Has(FileProblem::kMetadataPointer) ||
           Has(FileProblem::kDataSize);
}

std::uint64_t Diagnosis::ZeroRunBytes() const {
    return std::accumulate(
        zeroRuns.begin(), zeroRuns.end(), std::uint64_t{0},
        [](std::uint64_t sum, const ByteRange& run) { return sum + run.Size(); });
}

Diagnosis Diagnose(const RegularFile& file, std::error_code& error) {
    FileStream in(file);
    return Diagnose(in, error);
}

Diagnosis Diagnose(FileStream& in, std::error_code& error) {
    Diagnosis diagnosis;
    FileReadBuffer& reader = in.Buffer();
    diagnosis.fileSize = reader.File().Size();
    const FixedLayoutScan fixed = ScanFixedLayout(in, diagnosis.fileSize);
    if (fixed.problem && fixed.problem != LayoutProblem::kDataChunkSize) {
        diagnosis.unknownBecause = fixed.problem;
        return diagnosis;
    }
    if (fixed.scan.dataChunk) {
        diagnosis.sampleDataEnd = fixed.scan.dataChunk->sampleDataEnd;
        if (diagnosis.sampleDataEnd < diagnosis.fileSize && Id3TagAt(in, diagnosis.sampleDataEnd)) {
            diagnosis.tagAfterSamples = diagnosis.sampleDataEnd;
        }
    }
    diagnosis.header = {fixed.declaredFileSize, fixed.metadataPointer, fixed.dataChunkSize};
    NoteHeaderProblems(in, fixed, diagnosis);
    if (fixed.problem) {
        diagnosis.unknownBecause = fixed.problem;
        return diagnosis;
    }
    const LayoutCheck check = CheckPaddingLayout(fixed.scan.fmt, *fixed.scan.dataChunk);
    if (!check.layout) {
        diagnosis.unknownBecause = check.problem;
        return diagnosis;
    }
    if (!NotePadding(reader, *check.layout, diagnosis, error)) {
        if (!error && !diagnosis.unknownBecause) {
            // The group of blocks came up short: the file was cut short since it was opened.
            error = std::make_error_code(std::errc::io_error);
        }
        return diagnosis;
    }
    diagnosis.padding = StateOf(diagnosis);
    return diagnosis;
}

namespace {

constexpr std::uint64_t kOnePerByte = 0x0101010101010101ULL;

// The lowest bit of each byte of the result is set just where that byte of word is 0x00.
std::uint64_t ZeroByteMarks(std::uint64_t word) {
    constexpr std::uint64_t kLowBits = 0x7f7f7f7f7f7f7f7fULL;
    return ~(((word & kLowBits) + kLowBits) | word | kLowBits) >> 7;
}

// The number of marks ZeroByteMarks set: the multiplication sums the eight bytes into the
// top one.
std::uint64_t MarkCount(std::uint64_t marks) {
    return (marks * kOnePerByte) >> 56;
}

}  // namespace

std::uint64_t CountZeroBytes(std::string_view bytes) {
    std::uint64_t zeros = 0;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        zeros += MarkCount(ZeroByteMarks(word));
    }
    return zeros + static_cast<std::uint64_t>(std::count(
                       bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), '\0'));
}

std::uint64_t SilenceZeroBytes(std::span<char> bytes) {
    std::uint64_t zeros = 0;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        const std::uint64_t marks = ZeroByteMarks(word);
        if (marks != 0) {
            zeros += MarkCount(marks);
            // A marked byte is 0x00, so setting the silence byte's bits there makes it that byte.
            word |= marks * kSilenceByte;
            std::memcpy(bytes.data() + at, &word, sizeof word);
        }
    }
    for (char& byte : bytes.subspan(at)) {
        if (byte == '\0') {
            byte = static_cast<char>(kSilenceByte);
            ++zeros;
        }
    }
    return zeros;
}

}  // namespace dsf
