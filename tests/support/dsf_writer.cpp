#include "dsf_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <stdexcept>

namespace dsftest {
namespace {

constexpr std::uint64_t kDsdChunkSize = 28;
constexpr std::uint64_t kFmtChunkSize = 52;

void Append(Bytes& out, const char* text) {
    for (; *text; ++text) {
        out.push_back(static_cast<std::uint8_t>(*text));
    }
}

// The format's channel type for a channel count: mono, stereo, 3 channels, quad, 5 channels
// (type 6) and 5.1 (type 7). Decoders check that the two agree.
std::uint32_t ChannelTypeOf(std::uint32_t channels) {
    switch (channels) {
        case 5:
            return 6;
        case 6:
            return 7;
        default:
            return channels;
    }
}

template <typename Unsigned>
void AppendLittleEndian(Bytes& out, Unsigned value) {
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

DsfFixture TrackOfAlbum(std::uint64_t audioBytes, std::uint64_t groups) {
    DsfFixture fixture;
    fixture.sampleData = BlockedSampleData(fixture.channels, fixture.blockSize, audioBytes, groups);
    fixture.sampleCount = audioBytes * 8;
    return fixture;
}

Bytes BuildDsf(const DsfFixture& fixture) {
    const std::uint64_t dataSize = fixture.dataChunkSize.value_or(12 + fixture.sampleData.size());
    const std::uint64_t total =
        kDsdChunkSize + kFmtChunkSize + 12 + fixture.sampleData.size() + fixture.trailer.size();
    const std::uint64_t metadataOffset =
        fixture.trailer.empty() ? 0 : total - fixture.trailer.size();
    const std::uint64_t perChannel =
        fixture.channels == 0 ? 0 : fixture.sampleData.size() / fixture.channels;

    Bytes out;
    Append(out, "DSD ");
    AppendLittleEndian<std::uint64_t>(out, kDsdChunkSize);
    AppendLittleEndian<std::uint64_t>(out, total);
    AppendLittleEndian<std::uint64_t>(out, metadataOffset);

    Append(out, "fmt ");
    AppendLittleEndian<std::uint64_t>(out, kFmtChunkSize);
    AppendLittleEndian<std::uint32_t>(out, 1);  // format version
    AppendLittleEndian<std::uint32_t>(out, 0);  // DSD raw
    AppendLittleEndian<std::uint32_t>(out, ChannelTypeOf(fixture.channels));
    AppendLittleEndian<std::uint32_t>(out, fixture.channels);
    AppendLittleEndian<std::uint32_t>(out, fixture.sampleRate);
    AppendLittleEndian<std::uint32_t>(out, fixture.bitsPerSample);
    AppendLittleEndian<std::uint64_t>(out, fixture.sampleCount.value_or(perChannel * 8));
    AppendLittleEndian<std::uint32_t>(out, fixture.blockSize);
    AppendLittleEndian<std::uint32_t>(out, 0);  // reserved

    Append(out, "data");
    AppendLittleEndian<std::uint64_t>(out, dataSize);
    out.insert(out.end(), fixture.sampleData.begin(), fixture.sampleData.end());
    out.insert(out.end(), fixture.trailer.begin(), fixture.trailer.end());
    return out;
}

Bytes BuildDsf(Bytes sampleData) {
    DsfFixture fixture;
    fixture.sampleData = std::move(sampleData);
    return BuildDsf(fixture);
}

Bytes BlockedSampleData(std::uint32_t channels, std::uint32_t blockSize, std::uint64_t audioBytes,
                        std::uint64_t groups) {
    audioBytes = std::min<std::uint64_t>(audioBytes, groups * blockSize);
    Bytes data(groups * channels * blockSize, 0);
    for (std::uint64_t i = 0; i < audioBytes; ++i) {
        const std::uint64_t group = i / blockSize;
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            const std::uint64_t at = (group * channels + channel) * blockSize + i % blockSize;
            data[at] = static_cast<std::uint8_t>(i * 7 + channel * 13 + 1);
        }
    }
    return data;
}

Bytes ModulatedTone(std::size_t bytes, double cyclesPerSample, double amplitude, bool msbFirst) {
    constexpr double kTwoPi = 6.283185307179586;
    Bytes tone(bytes, 0);
    double integrated = 0;
    for (std::size_t sample = 0; sample < bytes * 8; ++sample) {
        const double wanted =
            amplitude * std::sin(kTwoPi * cyclesPerSample * static_cast<double>(sample));
        const bool one = integrated >= 0;
        integrated += wanted - (one ? 1.0 : -1.0);
        if (one) {
            const std::size_t bit = msbFirst ? 7 - sample % 8 : sample % 8;
            tone[sample / 8] = static_cast<std::uint8_t>(tone[sample / 8] | (1u << bit));
        }
    }
    return tone;
}

Bytes Interleaved(const std::vector<Bytes>& channels, std::uint32_t blockSize) {
    Bytes data;
    const std::size_t blocks = channels.empty() ? 0 : channels.front().size() / blockSize;
    for (std::size_t block = 0; block < blocks; ++block) {
        for (const Bytes& channel : channels) {
            const auto begin = channel.begin() + static_cast<std::ptrdiff_t>(block * blockSize);
            data.insert(data.end(), begin, begin + blockSize);
        }
    }
    return data;
}

Bytes SampleData(std::size_t size, std::size_t zeroTail) {
    Bytes data(size);
    std::mt19937 random(static_cast<unsigned>(size));
    for (auto& byte : data) {
        byte = static_cast<std::uint8_t>(1 + random() % 255);
    }
    for (std::size_t i = size - std::min(size, zeroTail); i < size; ++i) {
        data[i] = 0;
    }
    return data;
}

Bytes Id3Trailer() {
    Bytes tag;
    Append(tag, "ID3");
    tag.insert(tag.end(), {4, 0, 0, 0, 0, 0, 10});  // version 2.4, no flags, size 10
    tag.resize(tag.size() + 10, 0);                 // padding
    return tag;
}

Bytes Silenced(Bytes file, std::size_t sampleBytes) {
    constexpr std::size_t kWindow = 8192;
    const std::size_t end = kSampleDataOffset + sampleBytes;
    const std::size_t begin = end - std::min(sampleBytes, kWindow);
    std::replace(file.begin() + static_cast<std::ptrdiff_t>(begin),
                 file.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0},
                 std::uint8_t{0x69});
    return file;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device seed;
    for (;;) {
        path_ = base / ("hushtail-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(path_)) {
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

CurrentDir::CurrentDir(const std::filesystem::path& path)
    : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

CurrentDir::~CurrentDir() {
    std::error_code error;
    std::filesystem::current_path(saved_, error);
}

Bytes PaddedTone(std::uint64_t audioBytes, std::uint64_t blocks) {
    std::vector<Bytes> channels;
    for (const double cycles : {1.0 / 2000, 1.0 / 3100}) {
        Bytes channel = ModulatedTone(static_cast<std::size_t>(audioBytes), cycles, 0.5);
        channel.resize(static_cast<std::size_t>(blocks * 4096), 0x00);
        channels.push_back(std::move(channel));
    }
    DsfFixture fixture;
    fixture.sampleData = Interleaved(channels);
    fixture.sampleCount = audioBytes * 8;
    return BuildDsf(fixture);
}

}  // namespace dsftest
