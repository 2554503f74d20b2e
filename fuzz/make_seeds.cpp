// Writes the seed corpus of the fuzzers into the folder named on the command line: DSF files
// well-formed and broken in the ways that matter to the scanner and the silencer, and DSF
// files that end in ID3 tags laid out in the ways that matter to the tag reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dff_writer.h"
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

// A file laid out as the format fixes it, whose header fields hold what the scanner looks
// for: bytes in the field at offset that read as the identifier id.
Bytes WithFieldReading(Bytes file, std::size_t offset, const std::string& id) {
    std::copy(id.begin(), id.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    return file;
}

// The input that once made a padding-only copy of a file the inspection called cut short: no
// samples, "data" in the reserved field of the "fmt " chunk, so that a search through that
// chunk took the 8 bytes at 80 ("data" and the true size) for a size far past the end, and
// one byte after the data chunk.
Bytes ReservedFieldReadingData() {
    DsfFixture fixture;
    fixture.sampleCount = 0;
    Bytes file = WithFieldReading(BuildDsf(fixture), 76, "data");
    file.push_back(0);
    return file;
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

// ID3v2 tags for the text reader, laid out as writers lay them out: the sizes of version 3
// plain, of version 4 syncsafe.
Bytes Syncsafe(std::uint32_t value) {
    return {static_cast<std::uint8_t>((value >> 21) & 0x7F),
            static_cast<std::uint8_t>((value >> 14) & 0x7F),
            static_cast<std::uint8_t>((value >> 7) & 0x7F),
            static_cast<std::uint8_t>(value & 0x7F)};
}

Bytes BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes Id3Frame(int version, const std::string& id, const Bytes& data, std::uint8_t format = 0) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return Joined(
        {Text(id), version == 3 ? BigEndian(size) : Syncsafe(size), Bytes{0, format}, data});
}

Bytes Id3Tag(int version, std::uint8_t flags, const Bytes& body) {
    return Joined({Text("ID3"), Bytes{static_cast<std::uint8_t>(version), 0, flags},
                   Syncsafe(static_cast<std::uint32_t>(body.size())), body});
}

// A 0x00 after each 0xFF followed by 0x00, by a byte from 0xE0, or by nothing.
Bytes Unsynchronised(const Bytes& bytes) {
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        if (bytes[i] == 0xFF &&
            (i + 1 == bytes.size() || bytes[i + 1] == 0 || bytes[i + 1] >= 0xE0)) {
            out.push_back(0);
        }
    }
    return out;
}

Bytes WithTag(const Bytes& tag) {
    DsfFixture fixture;
    fixture.sampleData = SampleData(64, 8);
    fixture.trailer = tag;
    return BuildDsf(fixture);
}

std::vector<std::pair<std::string, Bytes>> Id3Seeds() {
    // 「アルバム」 in UTF-16, little-endian after its mark and big-endian without one, its start
    // in UTF-8 before a second string, and "Caf\xE9 \xFF" in Latin-1: every encoding, and 0xFF
    // bytes to unsynchronise.
    const Bytes utf16Le = {1,    0xFF, 0xFE, 0x0C, 0x30, 0xA2, 0x30, 0xEB, 0x30,
                           0xD0, 0x30, 0xE0, 0x30, 0x0D, 0x30, 0,    0};
    const Bytes utf16Be = {2,    0x30, 0x0C, 0x30, 0xA2, 0x30, 0xEB, 0x30, 0xD0,
                           0x30, 0xE0, 0x30, 0x0D, 0,    0,    0x00, 0x42};
    const Bytes utf8 =
        Joined({Bytes{3}, Text("\xE3\x80\x8C\xE3\x82\xA2\xE3\x83\xAB"), Bytes{0}, Text("two")});
    const Bytes latin1 = Joined({Bytes{0}, Text("Caf\xE9 \xFF")});
    const Bytes track = Joined({Bytes{0}, Text("03/12")});

    std::vector<std::pair<std::string, Bytes>> seeds;
    seeds.emplace_back(
        "id3-v3-texts",
        WithTag(Id3Tag(3, 0,
                       Joined({Id3Frame(3, "TIT2", latin1), Id3Frame(3, "TALB", utf16Le),
                               Id3Frame(3, "TRCK", track), Bytes(16, 0)}))));
    // An extended header with its CRC, then the whole tag unsynchronised.
    seeds.emplace_back(
        "id3-v3-unsynchronised",
        WithTag(Id3Tag(
            3, 0xC0,
            Unsynchronised(
                Joined({BigEndian(10), Bytes{0x80, 0}, BigEndian(0), Bytes{0xFF, 0xE1, 0x00, 0x7F},
                        Id3Frame(3, "TALB", latin1), Id3Frame(3, "TRCK", utf16Le)})))));
    seeds.emplace_back(
        "id3-v3-skipped-frames",
        WithTag(Id3Tag(3, 0,
                       Joined({Id3Frame(3, "TALB", Joined({BigEndian(6), latin1}), 0x80),
                               Id3Frame(3, "TALB", latin1, 0x40),
                               Id3Frame(3, "TALB", Joined({Bytes{7}, utf16Le}), 0x20),
                               Id3Frame(3, "TRCK", track)}))));
    seeds.emplace_back(
        "id3-v4-texts",
        WithTag(Id3Tag(4, 0,
                       Joined({Id3Frame(4, "TALB", utf8), Id3Frame(4, "TRCK", utf16Be),
                               Id3Frame(4, "TALB", latin1), Bytes(16, 0)}))));
    // An extended header with its CRC; frames unsynchronised, grouped, with a data length,
    // compressed.
    seeds.emplace_back(
        "id3-v4-frame-flags",
        WithTag(Id3Tag(
            4, 0x40,
            Joined({Syncsafe(11), Bytes{1, 0x20, 0x05, 0x7F, 0x7F, 0x7F, 0x7F},
                    Id3Frame(4, "TALB", Joined({Syncsafe(6), latin1}), 0x09),
                    Id3Frame(4, "TALB",
                             Joined({Bytes{7}, Syncsafe(static_cast<std::uint32_t>(latin1.size())),
                                     Unsynchronised(latin1)}),
                             0x43),
                    Id3Frame(4, "TRCK", Unsynchronised(utf16Le), 0x02), Bytes(8, 0)}))));
    seeds.emplace_back("id3-v4-unsynchronised-tag",
                       WithTag(Id3Tag(4, 0x80,
                                      Joined({Id3Frame(4, "TALB", Unsynchronised(utf16Le)),
                                              Id3Frame(4, "TRCK", Unsynchronised(latin1))}))));
    return seeds;
}

// DFF files for the DFF reader: small, so that the fuzzer reaches every field, and each a
// different path through the reader and the writer of their DSF.
std::vector<std::pair<std::string, Bytes>> DffSeeds() {
    using dsftest::BuildDff;
    using dsftest::DffFixture;
    std::vector<std::pair<std::string, Bytes>> seeds;
    {
        DffFixture fixture;
        fixture.soundData = dsftest::DffSoundData(2, 40);
        seeds.emplace_back("dff-stereo", BuildDff(fixture));
    }
    {
        DffFixture fixture;
        fixture.channelIds = {"MLFT", "MRGT", "C   ", "LFE ", "LS  ", "RS  "};
        fixture.soundData = dsftest::DffSoundData(6, 9);
        seeds.emplace_back("dff-5.1", BuildDff(fixture));
    }
    {
        // An edited master of three tracks, one of which is too short for a whole block.
        DffFixture fixture;
        fixture.channelIds = {"C   "};
        fixture.soundData = dsftest::DffSoundData(1, 4200);
        fixture.title = "Album";
        fixture.artist = "Artist";
        fixture.marks = {dsftest::MarkAt(0, 2822400, "One"),
                         dsftest::MarkAt(8 * 4100, 2822400, "Two:2"),
                         dsftest::MarkAt(8 * 4150, 2822400, "")};
        seeds.emplace_back("dff-edited-master", BuildDff(fixture));
    }
    {
        DffFixture fixture;
        fixture.soundData = dsftest::DffSoundData(2, 3);
        fixture.id3 = Bytes{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 1, 0};
        seeds.emplace_back("dff-with-id3", BuildDff(fixture));
    }
    {
        DffFixture fixture;
        fixture.compression = "DST ";
        fixture.soundId = "DST ";
        fixture.soundData = Bytes(20, 0x5A);
        seeds.emplace_back("dff-dst", BuildDff(fixture));
    }
    {
        DffFixture fixture;
        fixture.channelIds = {"C   "};
        seeds.emplace_back("dff-mono-empty", BuildDff(fixture));
    }
    return seeds;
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
    add("reserved-field-reads-data-no-samples", ReservedFieldReadingData());
    add("reserved-field-reads-data", WithFieldReading(BuildDsf(SampleData(8192, 300)), 76, "data"));
    add("total-size-reads-fmt", WithFieldReading(BuildDsf(SampleData(8192, 300)), 12, "fmt "));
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
    for (auto& [name, bytes] : Id3Seeds()) {
        add(name, std::move(bytes));
    }
    for (auto& [name, bytes] : DffSeeds()) {
        add(name, std::move(bytes));
    }
    add("wav-like", WavLike());
    // A join's journal of two tracks, one name with a space and one with a byte of no
    // encoding, for the journal's reader: as this version writes it, and as the first did.
    add("join-journal",
        Text("dsf-hushtail join journal 2\n"
             "2e687573687461696c2d6a6f696e2d302e746d70 3031206f6e652e647366 "
             "2e687573687461696c2d6b6570742d302e746d70 123456 1700000000 5 123456 1700000001 7\n"
             "2e687573687461696c2d6a6f696e2d312e746d70 3032ff2e647366 "
             "2e687573687461696c2d6b6570742d312e746d70 98765 -3 999999999 98765 4 0\n"
             "end 2\n"));
    add("join-journal-first-version",
        Text("dsf-hushtail join journal 1\n"
             "2e687573687461696c2d6a6f696e2d302e746d70 3031206f6e652e647366 123456 1700000000 5\n"
             "2e687573687461696c2d6a6f696e2d312e746d70 3032ff2e647366 98765 -3 999999999\n"
             "end 2\n"));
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
