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

ScanResult ScanDsfStructure(std::istream& in, std::uint64_t fileSize) {
    ScanResult result;
    if (!SkipPastToken(in, kFmtId)) {
        return result;
    }
    in.seekg(kFmtIdToSampleRate, std::ios::cur);
    const auto rate = ReadLittleEndian<std::uint32_t>(in);
    if (!rate) {
        return result;
    }
    result.sampleRate = *rate;

    if (!SkipPastToken(in, kDataId)) {
        return result;
    }
    const std::uint64_t chunkBegin = Position(in) - kTokenSize;
    const auto chunkSize = ReadLittleEndian<std::uint64_t>(in);
    // The size must cover its own header and end inside the file (checked without overflow).
    if (!chunkSize || *chunkSize < kDataHeaderSize || chunkBegin > fileSize ||
        *chunkSize > fileSize - chunkBegin) {
        return result;
    }
    DataChunkLocation location;
    location.sampleRate = *rate;
    location.sampleDataBegin = chunkBegin + kDataHeaderSize;
    location.sampleDataEnd = chunkBegin + *chunkSize;
    result.dataChunk = location;
    return result;
}

}  // namespace dsf
