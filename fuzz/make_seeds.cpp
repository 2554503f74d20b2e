// Writes the seed corpus of the fuzzers into the folder named on the command line: DSF files
// well-formed and broken in the ways that matter to the scanner and the silencer.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dsf_writer.h"

namespace {

using dsftest::BuildDsf;
using dsftest::Bytes;
using dsftest::DsfFixture;
using dsftest::Id3Trailer;
using dsftest::SampleData;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void PutLittleEndian(Bytes& out, std::size_t pos, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

Bytes WithChunkSize(std::uint64_t chunkSize, std::size_t sampleBytes) {
    DsfFixture fixture;
    fixture.sampleData = SampleData(sampleBytes, sampleBytes / 4);
    fixture.dataChunkSize = chunkSize;
    return BuildDsf(fixture);
}

Bytes Truncated(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// A RIFF/WAVE file: "fmt " on the 4-byte grid, but the rest laid out another way.
Bytes WavLike() {
    Bytes wav = Text("RIFF");
    wav.resize(wav.size() + 4);
    const Bytes rest = Text("WAVEfmt ");
    wav.insert(wav.end(), rest.begin(), rest.end());
    const std::size_t fmt = wav.size();
    wav.resize(fmt + 20);
    PutLittleEndian(wav, fmt, 16, 4);           // chunk size
    PutLittleEndian(wav, fmt + 4, 1, 2);        // PCM
    PutLittleEndian(wav, fmt + 6, 2, 2);        // channels
    PutLittleEndian(wav, fmt + 8, 44100, 4);    // rate
    PutLittleEndian(wav, fmt + 12, 176400, 4);  // bytes per second
    PutLittleEndian(wav, fmt + 16, 4, 2);       // block align
    PutLittleEndian(wav, fmt + 18, 16, 2);      // bits
    const Bytes data = Text("data");
    wav.insert(wav.end(), data.begin(), data.end());
    const std::size_t size = wav.size();
    wav.resize(size + 4 + 400, 0);
    PutLittleEndian(wav, size, 400, 4);
    PutLittleEndian(wav, 4, wav.size() - 8, 4);
    return wav;
}

std::vector<std::pair<std::string, Bytes>> Seeds() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    const auto add = [&](std::string name, Bytes bytes) {
        seeds.emplace_back(std::move(name), std::move(bytes));
    };

    add("zero-tail", BuildDsf(SampleData(16384, 3000)));
    add("zero-run-longer-than-tail", BuildDsf(SampleData(12000, 10000)));
    add("no-zero-tail", BuildDsf(SampleData(8192)));
    add("all-zero", BuildDsf(SampleData(9000, 9000)));
    add("short-sample-data", BuildDsf(SampleData(1000, 200)));
    add("one-sample-byte", BuildDsf(SampleData(1, 1)));
    {
        DsfFixture fixture;
        fixture.trailer = Id3Trailer();
        add("empty-data-with-id3", BuildDsf(fixture));
    }
    {
        DsfFixture fixture;
        fixture.sampleData = SampleData(10000, 700);
        fixture.trailer = Id3Trailer();
        add("zero-tail-with-id3", BuildDsf(fixture));
    }
    {
        DsfFixture fixture;
        fixture.sampleRate = 24576000;
        fixture.channels = 1;
        fixture.sampleData = SampleData(4096, 100);
        add("mono-48k-family", BuildDsf(fixture));
    }
    {
        DsfFixture fixture;
        fixture.sampleRate = 44100;
        fixture.sampleData = SampleData(2000, 50);
        add("bad-rate", BuildDsf(fixture));
    }
    add("empty-data", BuildDsf(Bytes{}));
    add("truncated-in-sample-data", Truncated(BuildDsf(SampleData(9000, 500)), 5000));
    add("truncated-in-fmt", Truncated(BuildDsf(SampleData(100)), 50));
    add("truncated-in-data-size", Truncated(BuildDsf(SampleData(100)), 28 + 52 + 8));
    add("chunk-size-below-header", WithChunkSize(8, 500));
    add("chunk-size-huge", WithChunkSize(std::numeric_limits<std::uint64_t>::max(), 500));
    add("chunk-size-one-past-end", WithChunkSize(12 + 501, 500));
    add("chunk-size-short-of-end", WithChunkSize(12 + 300, 500));
    // Files whose layout fields add up, for the padding-only mode: small blocks keep them
    // small enough for the fuzzer to change every byte.
    for (const std::uint32_t channels : {1u, 2u, 6u}) {
        for (const std::uint32_t bits : {1u, 8u}) {
            DsfFixture fixture;
            fixture.channels = channels;
            fixture.bitsPerSample = bits;
            fixture.blockSize = 16;
            fixture.sampleCount = bits == 8 ? 37 : 37 * 8 - 3;
            fixture.sampleData = dsftest::BlockedSampleData(channels, 16, 37, 3);
            add("blocks-" + std::to_string(channels) + "ch-" + std::to_string(bits) + "bit",
                BuildDsf(fixture));
        }
    }
    add("wav-like", WavLike());
    add("empty", Bytes{});
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        const auto seeds = Seeds();
        for (const auto& [name, bytes] : seeds) {
            dsftest::WriteFile(folder / (name + ".dsf"), bytes);
        }
        std::printf("%zu seeds in %s\n", seeds.size(), folder.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
