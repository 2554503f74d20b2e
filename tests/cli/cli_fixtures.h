// Shared helpers of the command-line tests: fixtures on disk and what to expect of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dsf_writer.h"

namespace clitest {

namespace fs = std::filesystem;

inline constexpr std::size_t kWindow = 8192;

// A fresh folder under its canonical name, as the tool sees it from the inside (the
// temporary folder itself may be reached through a symlink).
class Workspace {
  public:
    Workspace() : root_(fs::canonical(temp_.path())) {}
    const fs::path& root() const { return root_; }
    fs::path operator/(const std::string& relative) const { return root_ / relative; }

  private:
    dsftest::TempDir temp_;
    fs::path root_;
};

inline dsftest::Bytes WriteBytes(const fs::path& path, const dsftest::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    dsftest::WriteFile(path, bytes);
    return bytes;
}

// A DSF track with an ID3 tag whose sample data ends in zeroTail zero bytes. When the data
// is longer than the window, the byte just before the window is zero too: it must survive.
inline dsftest::Bytes WriteTrack(const fs::path& path, std::size_t sampleBytes,
                                 std::size_t zeroTail) {
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::SampleData(sampleBytes, zeroTail);
    if (sampleBytes > kWindow) {
        fixture.sampleData[sampleBytes - kWindow - 1] = 0;
    }
    fixture.trailer = dsftest::Id3Trailer();
    return WriteBytes(path, dsftest::BuildDsf(fixture));
}

// A track laid out as DSF stores it: groups of one block per channel, each channel holding
// audioBytes of audio and then zero padding up to the end of its last block. The fmt fields
// agree with the data, at 8 samples a byte.
struct BlockedTrack {
    std::uint32_t channels = 2;
    std::uint32_t blockSize = 4096;
    std::uint64_t audioBytes = 0;  // per channel
    std::uint64_t groups = 1;

    std::uint64_t SampleBytes() const { return groups * channels * blockSize; }
    std::uint64_t PaddingBytes() const { return groups * blockSize - audioBytes; }
    // File offsets of the padding of a channel (0-based): [PaddingBegin, PaddingEnd).
    std::size_t PaddingEnd(std::uint32_t channel) const {
        return dsftest::kSampleDataOffset + ((groups - 1) * channels + channel + 1) * blockSize;
    }
    std::size_t PaddingBegin(std::uint32_t channel) const {
        return PaddingEnd(channel) - PaddingBytes();
    }

    dsftest::DsfFixture Fixture() const {
        dsftest::DsfFixture fixture;
        fixture.channels = channels;
        fixture.blockSize = blockSize;
        fixture.sampleCount = audioBytes * 8;
        fixture.sampleData = dsftest::BlockedSampleData(channels, blockSize, audioBytes, groups);
        fixture.trailer = dsftest::Id3Trailer();
        return fixture;
    }
};

// What the --padding-only copy of a file of the track must hold: the zeros in the padding
// of every channel are 0x69, every other byte is kept.
inline dsftest::Bytes PaddingSilenced(dsftest::Bytes file, const BlockedTrack& track) {
    for (std::uint32_t channel = 0; channel < track.channels; ++channel) {
        std::replace(file.begin() + static_cast<std::ptrdiff_t>(track.PaddingBegin(channel)),
                     file.begin() + static_cast<std::ptrdiff_t>(track.PaddingEnd(channel)),
                     std::uint8_t{0}, std::uint8_t{0x69});
    }
    return file;
}

// ---------------------------------------------------------------------------------------
// Files whose writers got the format wrong, and the header fields they get wrong.

inline constexpr std::size_t kTotalSizeAt = 12;  // the "DSD " chunk's size of the whole file
inline constexpr std::size_t kDataSizeAt = 84;   // the data chunk's, its 12-byte header included

inline void PutUint64(dsftest::Bytes& file, std::size_t offset, std::uint64_t value) {
    for (std::size_t i = 0; i < 8; ++i) {
        file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

inline std::uint64_t GetUint64(const dsftest::Bytes& file, std::size_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value |= std::uint64_t{file[offset + i]} << (8 * i);
    }
    return value;
}

// A stereo track of two groups, 5000 bytes of audio a channel and 3192 bytes of zero padding
// after it; an ID3 tag follows the samples.
inline const BlockedTrack kPaddedTrack{2, 4096, 5000, 2};

inline dsftest::Bytes PaddedFile() {
    return dsftest::BuildDsf(kPaddedTrack.Fixture());
}

// Its data chunk's size leaves out the chunk's 12-byte header.
inline dsftest::Bytes DataSizeWithoutHeader() {
    dsftest::DsfFixture fixture = kPaddedTrack.Fixture();
    fixture.dataChunkSize = fixture.sampleData.size();
    return dsftest::BuildDsf(fixture);
}

inline dsftest::Bytes WithWrongTotalSize(dsftest::Bytes file) {
    PutUint64(file, kTotalSizeAt, file.size() + 1000);
    return file;
}

// The header of a track of kPaddedTrack's layout, set right.
inline dsftest::Bytes WithSoundHeader(dsftest::Bytes file) {
    PutUint64(file, kTotalSizeAt, file.size());
    PutUint64(file, kDataSizeAt, 12 + kPaddedTrack.SampleBytes());
    return file;
}

// A stereo track whose audio fills both its blocks in each channel, so that it has no
// padding, and ends in kZeroRun bytes of 0x00: padding its writer counted as samples.
inline const BlockedTrack kFullTrack{2, 4096, 8192, 2};
inline constexpr std::size_t kZeroRun = 20;

// Calls change(byte) on each byte of every channel's zero run.
template <typename Change>
dsftest::Bytes ChangeZeroRuns(dsftest::Bytes file, Change change) {
    for (std::uint32_t channel = 0; channel < kFullTrack.channels; ++channel) {
        const std::size_t end = kFullTrack.PaddingEnd(channel);
        std::for_each(file.begin() + static_cast<std::ptrdiff_t>(end - kZeroRun),
                      file.begin() + static_cast<std::ptrdiff_t>(end), change);
    }
    return file;
}

inline dsftest::Bytes ZeroRunFile() {
    dsftest::Bytes file = dsftest::BuildDsf(kFullTrack.Fixture());
    for (std::uint32_t channel = 0; channel < kFullTrack.channels; ++channel) {
        // The audio before the run is not 0x00 by chance, so the run is kZeroRun bytes long.
        file[kFullTrack.PaddingEnd(channel) - kZeroRun - 1] = 0x5a;
    }
    return ChangeZeroRuns(file, [](std::uint8_t& byte) { byte = 0; });
}

// The zero-run file repaired: its runs are DSD silence.
inline dsftest::Bytes ZeroRunsSilenced(dsftest::Bytes file) {
    return ChangeZeroRuns(file, [](std::uint8_t& byte) { byte = 0x69; });
}

// The messages of a refused candidate or a failed copy on standard error: the path, then
// what is wrong with it.
inline std::string NotDsf(const fs::path& path) {
    return path.string() + " is not a DSF file";
}

inline std::string CannotRead(const fs::path& path) {
    return path.string() + " could not be read";
}

inline std::string CannotWrite(const fs::path& path) {
    return path.string() + " could not be written";
}

// The same messages in the JSON report, which gives them in the desktop window's words, in
// Japanese whatever the locale, as it always has.
inline std::string JsonNotDsf(const fs::path& path) {
    return path.string() + "はDSFファイルではありません";
}

inline std::string JsonCannotRead(const fs::path& path) {
    return path.string() + "を読み込めませんでした";
}

inline std::string JsonCannotWrite(const fs::path& path) {
    return path.string() + "に書き込めませんでした";
}

// The reasons that follow the messages.
inline const std::string kWrongExtension = "the extension is not .dsf or .DSF";
inline const std::string kNoSuchFile = "No such file or directory";
inline const std::string kNotRegular = "not a regular file";
inline const std::string kNoChunks = "no DSF fmt and data chunks";
inline const std::string kCutShort = "the file is cut short";
inline const std::string kDataChunkTooSmall =
    "the data chunk's size is too small to hold its 12-byte header";

// Why the padding of a file from WriteTrack cannot be found, in the inspect table.
inline const std::string kNotWholeBlocks =
    "the sample data is not a whole number of blocks for every channel";
inline const std::string kAudioAfterCount = "blocks after the sample count hold audio, not padding";

inline std::string UnsupportedRate(std::uint32_t rate) {
    return "unsupported sampling rate " + std::to_string(rate) + " Hz";
}

// A line of standard error: a message and its reason.
inline std::string Line(const std::string& message, const std::string& reason) {
    return message + ": " + reason + "\n";
}

// The note on standard error for a file whose padding the window cannot all reach; source is
// the path as the line shows it.
inline std::string UncoveredNote(const fs::path& source, std::uint32_t missed,
                                 std::uint32_t channels) {
    return source.string() + ": the padding of " + std::to_string(missed) + " of its " +
           std::to_string(channels) +
           " channels lies outside the last 8192 bytes of sample data and was left as it is "
           "(--padding-only silences the padding of every channel)\n";
}

// The line on standard error, and the JSON reason, for an existing copy that was kept
// because there was no terminal to ask; copy is the path as the line shows it.
inline std::string KeptUnasked(const fs::path& copy) {
    return copy.string() +
           ": exists and was kept; there is no terminal to ask whether to replace it "
           "(--yes replaces, --no keeps)";
}

// Two tracks whose names put the table's display widths to the test: 曲.dsf, whose name takes
// two columns in three bytes, and track-01.dsf. Neither is a whole number of blocks.
struct WidthTracks {
    fs::path song;
    fs::path track;
};
inline WidthTracks WriteWidthTracks(const fs::path& folder) {
    WidthTracks tracks{folder / "曲.dsf", folder / "track-01.dsf"};
    WriteTrack(tracks.song, 9000, 10);
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::SampleData(500);
    WriteBytes(tracks.track, dsftest::BuildDsf(fixture));
    return tracks;
}

// A cell of an expected inspect table: text of a known display width padded to the column's.
inline std::string Cell(const std::string& text, std::size_t textWidth, std::size_t columnWidth) {
    return text + std::string(columnWidth - textWidth, ' ') + "  ";
}

// What inspect --json says of a candidate that has no facts to tell: one refused before its
// content was read, or one that is not a DSF file at all.
inline nlohmann::json RefusedInfo(const fs::path& path, const std::string& name,
                                  const std::string& reason) {
    return {{"path", path.string()},  {"name", name},
            {"accepted", false},      {"reason", reason},
            {"cause", reason},        {"sampleRate", nullptr},
            {"zeroFill", nullptr},    {"id3Tag", nullptr},
            {"channels", nullptr},    {"format", "dsf"},
            {"sampleCount", nullptr}, {"paddingBytes", nullptr},
            {"padding", "unknown"},   {"problems", nlohmann::json::array()}};
}

// What inspect --json says of an accepted stereo track from WriteTrack (an ID3 tag follows
// its data) or BuildDsf: 8 samples a byte, and sampleBytes that are not a whole number of
// 4096-byte blocks per channel, so the padding cannot be told (the cause says so); its header
// is sound.
inline nlohmann::json TrackInfo(const std::string& path, const std::string& name,
                                std::size_t sampleBytes, bool zeroFill, bool id3Tag,
                                std::uint32_t sampleRate = 2822400) {
    return {{"path", path},
            {"name", name},
            {"accepted", true},
            {"reason", nullptr},
            {"sampleRate", sampleRate},
            {"zeroFill", zeroFill},
            {"id3Tag", id3Tag},
            {"channels", 2},
            {"format", "dsf"},
            {"sampleCount", sampleBytes / 2 * 8},
            {"paddingBytes", nullptr},
            {"padding", "unknown"},
            {"cause", "partial-block-group"},
            {"problems", nlohmann::json::array()}};
}

// What convert --json says of one candidate.
// Converted, with the number of 0x00 bytes that became 0x69, none of them inside the sample
// count, and no header field fixed.
inline nlohmann::json Converted(const std::string& source, const std::string& output,
                                std::uint64_t changedBytes, const std::string& mode = "window",
                                bool inPlace = false) {
    return {{"source", source},
            {"output", output},
            {"converted", true},
            {"mode", mode},
            {"inPlace", inPlace},
            {"changedBytes", changedBytes},
            {"changedInsideSamples", 0},
            {"headerFixes", nlohmann::json::array()},
            {"message", nullptr},
            {"reason", nullptr},
            {"cause", nullptr},
            // A restore's own fact; set it to true for a file whose padding was silent.
            {"paddingWasSilent", mode == "restore" ? nlohmann::json(false) : nullptr}};
}

// A line that convert writes for people on standard error, outside --json: what became of the
// file at path (its source, for a copy).
inline std::string Told(const fs::path& path, const std::string& what) {
    return path.string() + ": " + what + "\n";
}

// The bytes in which two versions of a file differ.
inline std::uint64_t CountChanged(const dsftest::Bytes& before, const dsftest::Bytes& after) {
    std::uint64_t changed = 0;
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        changed += before[i] != after[i] ? 1 : 0;
    }
    return changed;
}

// Refused, failed (with message and reason), or declined: with neither when --no declined,
// with a reason alone when a copy was kept because there was no terminal to ask.
inline nlohmann::json NotConverted(const std::string& source,
                                   const nlohmann::json& message = nullptr,
                                   const nlohmann::json& reason = nullptr,
                                   const std::string& mode = "window", bool inPlace = false,
                                   const nlohmann::json& cause = nullptr) {
    return {{"source", source},
            {"output", nullptr},
            {"converted", false},
            {"mode", mode},
            {"inPlace", inPlace},
            {"changedBytes", nullptr},
            {"changedInsideSamples", nullptr},
            {"headerFixes", nlohmann::json::array()},
            {"message", message},
            {"reason", reason},
            {"cause", cause},
            {"paddingWasSilent", nullptr}};
}

// The objects of a JSON array report, by the value of their field key.
inline std::map<std::string, nlohmann::json> ObjectsBy(const nlohmann::json& report,
                                                       const std::string& key) {
    std::map<std::string, nlohmann::json> objects;
    for (const nlohmann::json& object : report) {
        objects[object.at(key).get<std::string>()] = object;
    }
    return objects;
}

inline std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace clitest
