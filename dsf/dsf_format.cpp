#include "dsf_format.h"

#include <algorithm>
#include <array>

namespace dsf {
namespace {

using Token = std::array<char, kTokenSize>;

bool ReadExactly(std::istream& in, char* buffer, std::size_t size) {
    in.read(buffer, static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(in.gcount()) == size;
}

// Reads whole 4-byte tokens until one equals id. A token cut short by the end of the file
// never matches, so a stale or partial buffer cannot be mistaken for the identifier.
bool SkipPastToken(std::istream& in, std::string_view id) {
    Token token{};
    while (ReadExactly(in, token.data(), token.size())) {
        if (std::string_view(token.data(), token.size()) == id) {
            return true;
        }
    }
    return false;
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

std::uint64_t DataChunkLocation::WindowBegin() const {
    const std::uint64_t sampleBytes = sampleDataEnd - sampleDataBegin;
    return sampleDataEnd - std::min(sampleBytes, kTailWindowSize);
}

namespace {

// The fields of the "fmt " chunk around the sampling frequency. The stream stands just after
// the "fmt " identifier at fmtEnd; it is left just after the sampling frequency, where the
// search for "data" goes on.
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
    in.seekg(static_cast<std::streamoff>(fmtEnd) + kFmtIdToSampleRate + 4);
}

}  // namespace

ScanResult ScanDsfStructure(std::istream& in, std::uint64_t fileSize) {
    ScanResult result;
    if (!SkipPastToken(in, kFmtId)) {
        return result;
    }
    ReadFmtFields(in, Position(in), result);
    if (!result.sampleRate) {
        return result;
    }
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

}  // namespace dsf
