// Albums generated for the join's tests: tracks of given shapes, with audio that differs from
// track to track and channel to channel, padded with 0x00 as most writers pad, and the
// readers of the fields and bytes a join changes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dsf_writer.h"

namespace albumtest {

namespace fs = std::filesystem;
using dsftest::Bytes;

inline constexpr std::uint64_t kBlock = 4096;
inline constexpr std::uint64_t kHeaderSize = 92;

inline std::uint64_t FieldAt(const Bytes& file, std::uint64_t offset) {
    std::uint64_t value = 0;
    for (std::size_t i = 8; i-- > 0;) {
        value = (value << 8) | file.at(offset + i);
    }
    return value;
}

// The bytes in which after differs from before at the same offset, and those past the shorter
// one's end: what a join's changedBytes counts.
inline std::uint64_t BytesThatDiffer(const Bytes& before, const Bytes& after) {
    std::uint64_t count =
        before.size() > after.size() ? before.size() - after.size() : after.size() - before.size();
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        count += before[i] != after[i] ? 1 : 0;
    }
    return count;
}

inline std::uint64_t TotalSizeOf(const Bytes& file) {
    return FieldAt(file, 12);
}
inline std::uint64_t MetadataPointerOf(const Bytes& file) {
    return FieldAt(file, 20);
}
inline std::uint64_t SampleCountOf(const Bytes& file) {
    return FieldAt(file, 64);
}
inline std::uint64_t DataChunkSizeOf(const Bytes& file) {
    return FieldAt(file, 84);
}
inline std::uint32_t ChannelsOf(const Bytes& file) {
    return static_cast<std::uint32_t>(FieldAt(file, 52) & 0xffffffff);
}

// The header with the four fields a join sets blanked out.
inline Bytes HeaderBesideJoinedFields(const Bytes& file) {
    Bytes header(file.begin(), file.begin() + kHeaderSize);
    for (const std::size_t field : {12, 20, 64, 84}) {
        std::fill_n(header.begin() + static_cast<std::ptrdiff_t>(field), 8, 0);
    }
    return header;
}

inline std::uint64_t BlocksFor(std::uint64_t bytes) {
    return (bytes + kBlock - 1) / kBlock;
}

// Byte offset in the file of byte at of a channel's audio.
inline std::size_t OffsetOf(std::uint32_t channels, std::uint32_t channel, std::uint64_t at) {
    return kHeaderSize + ((at / kBlock) * channels + channel) * kBlock + at % kBlock;
}

// The channel's audio as the file's sample count gives it.
inline Bytes ChannelAudio(const Bytes& file, std::uint32_t channel) {
    const std::uint64_t bytes = (SampleCountOf(file) + 7) / 8;
    Bytes audio;
    for (std::uint64_t at = 0; at < bytes; ++at) {
        audio.push_back(file.at(OffsetOf(ChannelsOf(file), channel, at)));
    }
    return audio;
}

// The bytes of each channel's blocks after its audio.
inline Bytes PaddingOf(const Bytes& file) {
    const std::uint64_t audio = (SampleCountOf(file) + 7) / 8;
    Bytes padding;
    for (std::uint32_t channel = 0; channel < ChannelsOf(file); ++channel) {
        for (std::uint64_t at = audio; at < BlocksFor(audio) * kBlock; ++at) {
            padding.push_back(file.at(OffsetOf(ChannelsOf(file), channel, at)));
        }
    }
    return padding;
}

// An ID3 tag whose body tells the tracks apart.
inline Bytes TagFor(std::size_t track) {
    const Bytes header = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    Bytes tag(header.size() + 20, static_cast<std::uint8_t>(0x30 + track));
    std::copy(header.begin(), header.end(), tag.begin());
    return tag;
}

struct TrackShape {
    std::uint64_t audioBytes;  // per channel
    bool tag = true;
    // 0x00 bytes at the end of each channel's audio that the writer counted as samples.
    std::uint64_t zeroRun = 0;
    // One-bit samples short of the last audio byte: a count that is no multiple of 8.
    std::uint64_t bitsShort = 0;
};

struct AlbumShape {
    const char* name;
    std::uint32_t channels;
    std::uint32_t bitsPerSample;
    std::vector<TrackShape> tracks;
};

inline void PrintTo(const AlbumShape& album, std::ostream* out) {
    *out << album.name;
}

// Audio that differs from track to track and channel to channel, 0x00 now and then as audio
// has, and its zero run.
inline Bytes AudioOf(std::size_t track, std::uint32_t channel, const TrackShape& shape) {
    std::mt19937 random(static_cast<unsigned>(track * 16 + channel + 1));
    Bytes audio(shape.audioBytes);
    for (auto& byte : audio) {
        byte = static_cast<std::uint8_t>(random());
    }
    std::fill(audio.end() - static_cast<std::ptrdiff_t>(shape.zeroRun), audio.end(), 0);
    return audio;
}

// The file: each channel's audio laid out in blocks, padded with 0x00 as most writers pad.
inline Bytes TrackFile(const AlbumShape& album, std::size_t track) {
    const TrackShape& shape = album.tracks[track];
    dsftest::DsfFixture fixture;
    fixture.channels = album.channels;
    fixture.bitsPerSample = album.bitsPerSample;
    fixture.sampleCount = shape.audioBytes * 8 - shape.bitsShort;
    fixture.sampleData.assign(BlocksFor(shape.audioBytes) * kBlock * album.channels, 0);
    for (std::uint32_t channel = 0; channel < album.channels; ++channel) {
        const Bytes audio = AudioOf(track, channel, shape);
        for (std::uint64_t at = 0; at < audio.size(); ++at) {
            fixture.sampleData[OffsetOf(album.channels, channel, at) - kHeaderSize] = audio[at];
        }
    }
    if (shape.tag) {
        fixture.trailer = TagFor(track);
    }
    return dsftest::BuildDsf(fixture);
}

// A channel's audio across the album as the join must keep it: the zero runs silenced.
inline Bytes AlbumAudio(const AlbumShape& album, std::uint32_t channel) {
    Bytes all;
    for (std::size_t track = 0; track < album.tracks.size(); ++track) {
        Bytes audio = AudioOf(track, channel, album.tracks[track]);
        std::fill(audio.end() - static_cast<std::ptrdiff_t>(album.tracks[track].zeroRun),
                  audio.end(), 0x69);
        all.insert(all.end(), audio.begin(), audio.end());
    }
    return all;
}

inline std::string TrackName(std::size_t track) {
    std::string name = std::to_string(track + 1);
    if (name.size() < 2) {
        name.insert(name.begin(), '0');
    }
    return name + ".dsf";
}

inline std::vector<fs::path> WriteAlbum(const AlbumShape& album, const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<fs::path> paths;
    for (std::size_t track = 0; track < album.tracks.size(); ++track) {
        paths.push_back(folder / TrackName(track));
        dsftest::WriteFile(paths.back(), TrackFile(album, track));
    }
    return paths;
}

}  // namespace albumtest
