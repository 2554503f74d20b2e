#include "dff_writer.h"

#include <algorithm>
#include <stdexcept>

namespace dsftest {
namespace {

void PutBigEndian(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void PutText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

Bytes Concatenated(const std::vector<Bytes>& parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes Properties(const DffFixture& fixture) {
    Bytes rate;
    PutBigEndian(rate, fixture.sampleRate, 4);
    Bytes channels;
    PutBigEndian(channels, fixture.channelIds.size(), 2);
    for (const std::string& id : fixture.channelIds) {
        PutText(channels, id);
    }
    // The type and a name of odd length, as writers give it (a count byte, then the name).
    Bytes compression;
    PutText(compression, fixture.compression);
    const std::string name = fixture.compression == "DSD " ? "not compressed" : "DST Encoded";
    compression.push_back(static_cast<std::uint8_t>(name.size()));
    PutText(compression, name);
    Bytes data;
    PutText(data, "SND ");
    return Concatenated(
        {data, DffChunk("FS  ", rate), DffChunk("CHNL", channels), DffChunk("CMPR", compression)});
}

Bytes CountedText(std::string_view text) {
    Bytes data;
    PutBigEndian(data, text.size(), 4);
    PutText(data, text);
    return data;
}

Bytes Mark(const DffMarkFixture& mark) {
    Bytes data;
    PutBigEndian(data, mark.hours, 2);
    PutBigEndian(data, mark.minutes, 1);
    PutBigEndian(data, mark.seconds, 1);
    PutBigEndian(data, mark.samples, 4);
    PutBigEndian(data, static_cast<std::uint32_t>(mark.offset), 4);
    PutBigEndian(data, mark.type, 2);
    PutBigEndian(data, 0, 2);  // all channels
    PutBigEndian(data, 0, 2);  // no track flags
    PutBigEndian(data, mark.text.size(), 4);
    PutText(data, mark.text);
    return DffChunk("MARK", data);
}

std::optional<Bytes> MasterInfo(const DffFixture& fixture) {
    if (!fixture.artist && !fixture.title && fixture.marks.empty()) {
        return std::nullopt;
    }
    std::vector<Bytes> parts;
    if (fixture.artist) {
        parts.push_back(DffChunk("DIAR", CountedText(*fixture.artist)));
    }
    if (fixture.title) {
        parts.push_back(DffChunk("DITI", CountedText(*fixture.title)));
    }
    for (const DffMarkFixture& mark : fixture.marks) {
        parts.push_back(Mark(mark));
    }
    return DffChunk("DIIN", Concatenated(parts));
}

}  // namespace

Bytes DffChunk(std::string_view id, const Bytes& data) {
    Bytes chunk;
    PutText(chunk, id);
    PutBigEndian(chunk, data.size(), 8);
    chunk.insert(chunk.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) {
        chunk.push_back(0);
    }
    return chunk;
}

Bytes BuildDff(const DffFixture& fixture) {
    Bytes version;
    PutBigEndian(version, 0x01050000, 4);
    Bytes form;
    PutText(form, "DSD ");
    std::vector<Bytes> parts{form, DffChunk("FVER", version),
                             DffChunk("PROP", Properties(fixture))};
    if (std::optional<Bytes> info = MasterInfo(fixture)) {
        parts.push_back(*info);
    }
    parts.push_back(DffChunk(fixture.soundId, fixture.soundData));
    if (fixture.id3) {
        parts.push_back(DffChunk("ID3 ", *fixture.id3));
    }
    return DffChunk("FRM8", Concatenated(parts));
}

DffMarkFixture MarkAt(std::uint64_t position, std::uint32_t rate, std::string text) {
    DffMarkFixture mark;
    const std::uint64_t seconds = position / rate;
    mark.hours = static_cast<std::uint16_t>(seconds / 3600);
    mark.minutes = static_cast<std::uint8_t>(seconds / 60 % 60);
    mark.seconds = static_cast<std::uint8_t>(seconds % 60);
    mark.samples = static_cast<std::uint32_t>(position % rate);
    mark.text = std::move(text);
    return mark;
}

Bytes DffSoundData(std::uint32_t channels, std::uint64_t bytesPerChannel) {
    Bytes data;
    data.reserve(static_cast<std::size_t>(channels * bytesPerChannel));
    for (std::uint64_t frame = 0; frame < bytesPerChannel; ++frame) {
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            data.push_back(static_cast<std::uint8_t>(frame * 7 + frame / 251 + channel * 37 + 1));
        }
    }
    return data;
}

std::uint8_t ReversedBits(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if ((byte >> bit) & 1) {
            reversed = static_cast<std::uint8_t>(reversed | (0x80 >> bit));
        }
    }
    return reversed;
}

namespace {

std::uint64_t ChunkSizeAt(const Bytes& file, std::size_t offset) {
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        size = (size << 8) | file.at(offset + 4 + i);
    }
    return size;
}

// Walks the chunks in [begin, end), and those inside "PROP" and "DIIN", for the first with id.
std::optional<std::size_t> FindChunk(const Bytes& file, std::size_t begin, std::size_t end,
                                     std::string_view id) {
    for (std::size_t at = begin; at + 12 <= end;) {
        const std::string_view found(reinterpret_cast<const char*>(file.data() + at), 4);
        const auto size = static_cast<std::size_t>(ChunkSizeAt(file, at));
        if (found == id) {
            return at;
        }
        const std::size_t dataEnd = std::min(end, at + 12 + size);
        const std::size_t inner = found == "PROP" ? at + 16 : found == "DIIN" ? at + 12 : dataEnd;
        if (const std::optional<std::size_t> child = FindChunk(file, inner, dataEnd, id)) {
            return child;
        }
        at = dataEnd + size % 2;
    }
    return std::nullopt;
}

}  // namespace

std::size_t OffsetOfChunk(const Bytes& file, std::string_view id) {
    const std::size_t end = std::min<std::size_t>(file.size(), 12 + ChunkSizeAt(file, 0));
    if (const std::optional<std::size_t> at = FindChunk(file, 16, end, id)) {
        return *at;
    }
    throw std::runtime_error("no chunk " + std::string(id));
}

void SetChunkSize(Bytes& file, std::size_t offset, std::uint64_t size) {
    for (int i = 0; i < 8; ++i) {
        file.at(offset + 4 + static_cast<std::size_t>(i)) =
            static_cast<std::uint8_t>(size >> (8 * (7 - i)));
    }
}

}  // namespace dsftest
