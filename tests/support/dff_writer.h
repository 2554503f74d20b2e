// Builds DFF (DSDIFF) files in memory for tests and fuzz seeds: the form with its version, the
// properties, the sound data, the edited master's texts and markers, and an ID3 chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsf_writer.h"

namespace dsftest {

// A marker as the "MARK" chunk stores it.
struct DffMarkFixture {
    std::uint16_t hours = 0;
    std::uint8_t minutes = 0;
    std::uint8_t seconds = 0;
    std::uint32_t samples = 0;
    std::int32_t offset = 0;
    std::uint16_t type = 0;  // 0: a track's start
    std::string text;
};

struct DffFixture {
    std::uint32_t sampleRate = 2822400;
    std::vector<std::string> channelIds = {"SLFT", "SRGT"};
    std::string compression = "DSD ";
    std::string soundId = "DSD ";       // "DST " for compressed sound data
    Bytes soundData;                    // one byte per channel in turn
    std::optional<std::string> artist;  // DIAR
    std::optional<std::string> title;   // DITI
    std::vector<DffMarkFixture> marks;
    std::optional<Bytes> id3;  // the data of an "ID3 " chunk inside the form
};

// A chunk: the identifier, its size big-endian, the data and a pad byte for an odd size.
Bytes DffChunk(std::string_view id, const Bytes& data);

// The file: "FRM8" holding "FVER", "PROP", "DIIN" (when it has a text or a marker), the sound
// chunk and "ID3 ".
Bytes BuildDff(const DffFixture& fixture);

// A marker at a place in samples, as whole seconds and the samples after them.
DffMarkFixture MarkAt(std::uint64_t position, std::uint32_t rate, std::string text);

// Sound data of bytesPerChannel frames: each channel's bytes differ from the others' and
// from one frame to the next (the first channel counts up, the others are shifted by a
// prime), so that a byte put in the wrong channel or place shows.
Bytes DffSoundData(std::uint32_t channels, std::uint64_t bytesPerChannel);

// A byte's bits in the other order.
std::uint8_t ReversedBits(std::uint8_t byte);

// The offset of the first chunk with this identifier in the form, or inside its "PROP" or
// "DIIN", for tests that break it.
std::size_t OffsetOfChunk(const Bytes& file, std::string_view id);

// Sets the 8-byte big-endian size of the chunk whose header starts at offset.
void SetChunkSize(Bytes& file, std::size_t offset, std::uint64_t size);

}  // namespace dsftest
