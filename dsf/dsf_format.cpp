#include "dsf_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace dsf {
namespace {

using Token = std::array<char, kTokenSize>;

bool ReadExactly(std::istream& in, char* buffer, std::size_t size) {
    in.read(buffer, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// The search reads a growing piece at a time: the first pieces stay within the bytes an
// inspection reads anyway, later ones make a search through a long file quick.
constexpr std::size_t kFirstSearchPiece = 256;
constexpr std::size_t kLargestSearchPiece = 1 << 16;

// Reads whole 4-byte tokens until one equals id and leaves the stream just after it. A
// token cut short by the end of the file never matches, so a partial piece cannot be
// mistaken for the identifier.
bool SkipPastToken(std::istream& in, std::string_view id) {
    std::vector<char> piece(kFirstSearchPiece);
    for (;;) {
        const std::streamoff start = in.tellg();
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t at = 0; at + kTokenSize <= got; at += kTokenSize) {
            if (std::memcmp(piece.data() + at, id.data(), kTokenSize) == 0) {
                in.clear();
                in.seekg(start + static_cast<std::streamoff>(at + kTokenSize));
                return true;
            }
        }
        if (got < piece.size()) {
            return false;
        }
        piece.resize(std::min(piece.size() * 2, kLargestSearchPiece));
    }
}

template <typename Unsigned>
std::optional<Unsigned> ReadLittleEndian(std::istream& in) {
    std::array<unsigned char, sizeof(Unsigned)> bytes{};
    if (!ReadExactly(in, reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        return std::nullopt;
    }
    Unsigned value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = static_cast<Unsigned>((value << 8) | bytes[i]);
    }
    return value;
}

std::uint64_t Position(std::istream& in) {
    return static_cast<std::uint64_t>(in.tellg());
}

}  // namespace

bool IsSupportedSampleRate(std::uint32_t rate) {
    return std::find(kSampleRates.begin(), kSampleRates.end(), rate) != kSampleRates.end();
}

std::uint64_t DataChunkLocation::TailBegin() const {
    const std::uint64_t sampleBytes = sampleDataEnd - sampleDataBegin;
    return sampleDataEnd - std::min(sampleBytes, kTailSize);
}

namespace {

// The fields of the "fmt " chunk around the sampling frequency, from the end of its
// identifier at fmtEnd on.
void ReadFmtFields(std::istream& in, std::uint64_t fmtEnd, ScanResult& result) {
    in.seekg(static_cast<std::streamoff>(fmtEnd) + kFmtIdToChannelCount);
    const auto channels = ReadLittleEndian<std::uint32_t>(in);
    const auto rate = ReadLittleEndian<std::uint32_t>(in);
    if (!channels || !rate) {
        result.truncated = true;
        return;
    }
    result.sampleRate = *rate;
    const auto bits = ReadLittleEndian<std::uint32_t>(in);
    const auto samples = ReadLittleEndian<std::uint64_t>(in);
    const auto blockSize = ReadLittleEndian<std::uint32_t>(in);
    if (bits && samples && blockSize) {
        result.fmt = FmtFields{*channels, *bits, *samples, *blockSize};
    }
    in.clear();
}

}  // namespace

namespace {

// True when the 8-byte size field at offset holds size. Leaves the stream wherever the read
// left it.
bool SizeFieldIs(std::istream& in, std::uint64_t offset, std::uint64_t size) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    const auto field = ReadLittleEndian<std::uint64_t>(in);
    in.clear();
    return field == size;
}

// Where the search for "fmt " starts: after the "DSD " chunk when the file begins with the
// format's 28-byte one, since its total size and metadata pointer may hold any 4 bytes, "fmt "
// among them; else at 0, where a file laid out another way may have it anywhere.
std::uint64_t FmtSearchStart(std::istream& in) {
    std::array<char, kTokenSize> id{};
    in.seekg(0);
    const bool dsdChunk = ReadExactly(in, id.data(), id.size()) &&
                          std::string_view(id.data(), id.size()) == kDsdId &&
                          SizeFieldIs(in, kTokenSize, kDsdChunkSize);
    in.clear();
    return dsdChunk ? kDsdChunkSize : 0;
}

// Where the search for "data" goes on, from the "fmt " chunk whose identifier ends at fmtEnd:
// after that chunk when its size is the format's 52 bytes, since its reserved field at the end
// may hold any 4 bytes, "data" among them; else just after the sampling frequency, the last
// field read.
std::uint64_t DataSearchStart(std::istream& in, std::uint64_t fmtEnd) {
    if (SizeFieldIs(in, fmtEnd, kFmtChunkSize)) {
        return fmtEnd - kTokenSize + kFmtChunkSize;
    }
    return fmtEnd + kFmtIdToSampleRate + 4;
}

}  // namespace

ScanResult ScanDsfStructure(std::istream& in, std::uint64_t fileSize) {
    ScanResult result;
    in.seekg(static_cast<std::streamoff>(FmtSearchStart(in)));
    if (!SkipPastToken(in, kFmtId)) {
        return result;
    }
    const std::uint64_t fmtEnd = Position(in);
    ReadFmtFields(in, fmtEnd, result);
    if (!result.sampleRate) {
        return result;
    }
    in.seekg(static_cast<std::streamoff>(DataSearchStart(in, fmtEnd)));
    if (!SkipPastToken(in, kDataId)) {
        return result;
    }
    const std::uint64_t chunkBegin = Position(in) - kTokenSize;
    const auto chunkSize = ReadLittleEndian<std::uint64_t>(in);
    if (!chunkSize) {
        result.truncated = true;
        return result;
    }
    // The size must cover its own header and end inside the file (checked without overflow).
    if (*chunkSize < kDataHeaderSize) {
        result.dataChunkTooSmall = true;
        return result;
    }
    if (chunkBegin > fileSize || *chunkSize > fileSize - chunkBegin) {
        result.truncated = true;
        return result;
    }
    DataChunkLocation location;
    location.sampleRate = *result.sampleRate;
    location.sampleDataBegin = chunkBegin + kDataHeaderSize;
    location.sampleDataEnd = chunkBegin + *chunkSize;
    result.dataChunk = location;
    return result;
}

namespace {

// The header's fields at their fixed offsets; the caller has checked that there are
// kFixedHeaderSize bytes.
class FixedHeader {
  public:
    explicit FixedHeader(const std::array<unsigned char, kFixedHeaderSize>& bytes)
        : bytes_(bytes) {}

    bool HasId(std::uint64_t offset, std::string_view id) const {
        return std::memcmp(bytes_.data() + offset, id.data(), kTokenSize) == 0;
    }
    template <typename Unsigned>
    Unsigned At(std::uint64_t offset) const {
        Unsigned value = 0;
        for (std::size_t i = sizeof(Unsigned); i-- > 0;) {
            value = static_cast<Unsigned>((value << 8) | bytes_[offset + i]);
        }
        return value;
    }

  private:
    const std::array<unsigned char, kFixedHeaderSize>& bytes_;
};

// Offsets of the fields of the fixed header.
constexpr std::uint64_t kDsdSizeAt = 4;
constexpr std::uint64_t kFmtSizeAt = kFmtChunkOffset + kTokenSize;
constexpr std::uint64_t kFormatVersionAt = kFmtSizeAt + 8;
constexpr std::uint64_t kFormatIdAt = kFormatVersionAt + 4;

// The offset of a "fmt " field given from the end of the chunk's identifier.
constexpr std::uint64_t FmtFieldAt(std::int64_t fromFmtId) {
    return kFmtChunkOffset + kTokenSize + static_cast<std::uint64_t>(fromFmtId);
}

std::optional<LayoutProblem> FixedHeaderProblem(const FixedHeader& header) {
    if (!header.HasId(0, kDsdId) || header.At<std::uint64_t>(kDsdSizeAt) != kDsdChunkSize) {
        return LayoutProblem::kDsdChunk;
    }
    if (!header.HasId(kFmtChunkOffset, kFmtId) ||
        header.At<std::uint64_t>(kFmtSizeAt) != kFmtChunkSize) {
        return LayoutProblem::kFmtChunk;
    }
    if (header.At<std::uint32_t>(kFormatVersionAt) != kFormatVersion) {
        return LayoutProblem::kFormatVersion;
    }
    if (header.At<std::uint32_t>(kFormatIdAt) != kFormatIdDsdRaw) {
        return LayoutProblem::kFormatId;
    }
    if (!header.HasId(kDataChunkOffset, kDataId)) {
        return LayoutProblem::kDataChunkPlace;
    }
    if (header.At<std::uint32_t>(FmtFieldAt(kFmtIdToBlockSize)) != kBlockSize) {
        return LayoutProblem::kBlockSize;
    }
    return std::nullopt;
}

FmtFields FmtFieldsOf(const FixedHeader& header) {
    FmtFields fmt;
    fmt.channelCount = header.At<std::uint32_t>(FmtFieldAt(kFmtIdToChannelCount));
    fmt.bitsPerSample = header.At<std::uint32_t>(FmtFieldAt(kFmtIdToBitsPerSample));
    fmt.sampleCount = header.At<std::uint64_t>(FmtFieldAt(kFmtIdToSampleCount));
    fmt.blockSize = header.At<std::uint32_t>(FmtFieldAt(kFmtIdToBlockSize));
    return fmt;
}

}  // namespace

bool Id3TagAt(std::istream& in, std::uint64_t offset) {
    std::array<char, kId3Magic.size()> magic{};
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return ReadExactly(in, magic.data(), magic.size()) &&
           std::string_view(magic.data(), magic.size()) == kId3Magic;
}

namespace {

// True when the file ends at offset or an ID3 tag begins there: what may follow sample data.
bool EndOrTagAt(std::istream& in, std::uint64_t offset, std::uint64_t fileSize) {
    return offset == fileSize || Id3TagAt(in, offset);
}

// True when the sample data from the fixed header's end to end is a whole number of groups
// of blocks.
bool WholeGroupsUpTo(std::uint64_t end, std::uint64_t groupSize) {
    return groupSize != 0 && (end - kFixedHeaderSize) % groupSize == 0;
}

// Where the sample data ends, from the data chunk's size field; nothing when it does not fit.
// Some writers leave the chunk's own header out of the field: then the file ends, or a tag
// begins, 12 bytes after where the field says. A file that fits both readings (12 bytes
// that are no tag follow sample data whose size the field gives right) is read as the
// one that gives whole groups of blocks.
std::optional<std::uint64_t> SampleDataEnd(std::istream& in, std::uint64_t chunkSize,
                                           std::uint64_t fileSize, std::uint64_t groupSize,
                                           bool& withoutHeader) {
    if (chunkSize < kDataHeaderSize || chunkSize > fileSize - kDataChunkOffset) {
        return std::nullopt;
    }
    const std::uint64_t fieldEnd = kDataChunkOffset + chunkSize;
    const bool headerLeftOut = !EndOrTagAt(in, fieldEnd, fileSize) &&
                               fileSize - fieldEnd >= kDataHeaderSize &&
                               EndOrTagAt(in, fieldEnd + kDataHeaderSize, fileSize);
    if (!headerLeftOut || (WholeGroupsUpTo(fieldEnd, groupSize) &&
                           !WholeGroupsUpTo(fieldEnd + kDataHeaderSize, groupSize))) {
        return fieldEnd;
    }
    withoutHeader = true;
    return fieldEnd + kDataHeaderSize;
}

}  // namespace

FixedLayoutScan ScanFixedLayout(std::istream& in, std::uint64_t fileSize) {
    FixedLayoutScan result;
    std::array<unsigned char, kFixedHeaderSize> bytes{};
    in.seekg(0);
    if (fileSize < kFixedHeaderSize ||
        !ReadExactly(in, reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        result.problem = LayoutProblem::kHeaderCutShort;
        result.scan.truncated = true;
        return result;
    }
    const FixedHeader header(bytes);
    result.problem = FixedHeaderProblem(header);
    if (result.problem) {
        return result;
    }
    result.declaredFileSize = header.At<std::uint64_t>(kTotalFileSizeOffset);
    result.metadataPointer = header.At<std::uint64_t>(kMetadataPointerOffset);
    result.dataChunkSize = header.At<std::uint64_t>(kDataChunkSizeOffset);
    result.channelType = header.At<std::uint32_t>(FmtFieldAt(kFmtIdToChannelType));
    result.scan.sampleRate = header.At<std::uint32_t>(FmtFieldAt(kFmtIdToSampleRate));
    result.scan.fmt = FmtFieldsOf(header);
    const std::uint64_t groupSize = std::uint64_t{result.scan.fmt->channelCount} * kBlockSize;
    const std::optional<std::uint64_t> end =
        SampleDataEnd(in, result.dataChunkSize, fileSize, groupSize, result.dataSizeWithoutHeader);
    if (!end) {
        result.problem = LayoutProblem::kDataChunkSize;
        return result;
    }
    DataChunkLocation location;
    location.sampleRate = *result.scan.sampleRate;
    location.sampleDataBegin = kFixedHeaderSize;
    location.sampleDataEnd = *end;
    result.scan.dataChunk = location;
    return result;
}

}  // namespace dsf
