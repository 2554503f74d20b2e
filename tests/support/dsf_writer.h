// Builds DSF files in memory for tests, fuzz seeds and benchmarks, and small file helpers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dsftest {

using Bytes = std::vector<std::uint8_t>;

struct DsfFixture {
    std::uint32_t sampleRate = 2822400;
    std::uint32_t channels = 2;
    Bytes sampleData;  // the bytes after the data chunk header
    Bytes trailer;     // whatever follows the data chunk, e.g. an ID3 metadata chunk
    std::optional<std::uint64_t> dataChunkSize;  // overrides the true size (12 + samples)
    std::uint32_t bitsPerSample = 1;
    std::optional<std::uint64_t> sampleCount;  // per channel; default: 8 per byte and channel
    std::uint32_t blockSize = 4096;            // per channel
};

// Sample data laid out as DSF stores it: groups groups of one block of blockSize bytes per
// channel. Each channel starts with audioBytes bytes of audio, a pattern that differs between
// channels and holds a 0x00 now and then (audio may); every byte after it is 0x00 padding.
Bytes BlockedSampleData(std::uint32_t channels, std::uint32_t blockSize, std::uint64_t audioBytes,
                        std::uint64_t groups);

// A stereo track as a ripper cuts an album: audioBytes bytes of audio per channel in groups
// groups of 4096-byte blocks, the sample count saying so, and 0x00 padding after the audio.
DsfFixture TrackOfAlbum(std::uint64_t audioBytes, std::uint64_t groups);

// One channel's bytes of a tone as a first-order delta-sigma modulator makes it: amplitude of
// full scale, cyclesPerSample cycles every one-bit sample. Each byte holds its earliest sample
// in its least significant bit, or in its most significant one with msbFirst (8 bits per
// sample).
Bytes ModulatedTone(std::size_t bytes, double cyclesPerSample, double amplitude,
                    bool msbFirst = false);

// Sample data from each channel's bytes, which are a whole number of blocks each and as
// many for every channel: one block per channel in turn, as DSF stores them.
Bytes Interleaved(const std::vector<Bytes>& channels, std::uint32_t blockSize = 4096);
// A stereo file whose channels hold a tone (a different one each) for audioBytes, then 0x00
// to the end of their blocks-th block: the click that a picture of a track's end shows.
Bytes PaddedTone(std::uint64_t audioBytes, std::uint64_t blocks);

// The file: a 28-byte "DSD " chunk, a 52-byte "fmt " chunk, the data chunk, the trailer.
Bytes BuildDsf(const DsfFixture& fixture);
// The same at 2822400 Hz, stereo, with no trailer.
Bytes BuildDsf(Bytes sampleData);

// Sample data of size bytes: a repeating non-zero pattern, the last zeroTail bytes 0x00.
Bytes SampleData(std::size_t size, std::size_t zeroTail = 0);

// A metadata chunk holding a minimal ID3v2.4 tag.
Bytes Id3Trailer();

// Offset of the first sample byte in a file from BuildDsf.
inline constexpr std::uint64_t kSampleDataOffset = 28 + 52 + 12;

// What the converted copy of a file from BuildDsf must hold: the zeros among the last 8192
// bytes of its sample data (all of it when shorter) are 0x69, every other byte is kept.
Bytes Silenced(Bytes file, std::size_t sampleBytes);

void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes ReadFile(const std::filesystem::path& path);

// A fresh empty folder, removed with everything in it at the end of the scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Sets the current directory for the scope and restores it afterwards.
class CurrentDir {
  public:
    explicit CurrentDir(const std::filesystem::path& path);
    ~CurrentDir();
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

  private:
    std::filesystem::path saved_;
};

}  // namespace dsftest
