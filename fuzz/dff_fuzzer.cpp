// Feeds arbitrary bytes, as a file named x.dff, to the DFF reader and checks that every range it
// reports lies inside the file and every chunk inside its parent; then converts an accepted file
// and checks each DSF made against the input bytes: the bits of each byte reversed, the channels
// in the layout's order, the fill, the sample count, the header's sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "dff_format.h"
#include "dff_to_dsf.h"
#include "dsf_format.h"
#include "fuzz_support.h"
#include "regular_file.h"

namespace {

namespace fs = std::filesystem;

// Conversions are checked for inputs whose sound data is at most this long, to keep runs fast.
constexpr std::uint64_t kMostConvertedSound = 1 << 20;

bool Inside(const dsf::ByteRange& range, const dsf::ByteRange& outer) {
    return range.begin <= range.end && range.begin >= outer.begin && range.end <= outer.end;
}

bool StartsAsDff(const std::uint8_t* data, std::size_t size) {
    return size >= 16 && std::equal(data, data + 4, "FRM8") &&
           std::equal(data + 12, data + 16, "DSD ");
}

void CheckChunks(const dsf::DffRead& read, std::uint64_t size) {
    const std::vector<dsf::DffChunk>& chunks = read.facts.chunks;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const dsf::DffChunk& chunk = chunks[i];
        HUSHFUZZ_CHECK(chunk.id.size() == 4, chunk.id);
        HUSHFUZZ_CHECK(chunk.data.begin == chunk.begin + dsf::kDffChunkHeaderSize, chunk.id);
        HUSHFUZZ_CHECK(Inside(chunk.data, {0, size}), "a chunk past the file: " + chunk.id);
        if (chunk.parent) {
            HUSHFUZZ_CHECK(*chunk.parent < i, "a parent after its child");
            const dsf::ByteRange parent = chunks[*chunk.parent].data;
            HUSHFUZZ_CHECK(chunk.begin >= parent.begin && Inside(chunk.data, parent),
                           "a chunk past its parent: " + chunk.id);
        }
        // A sibling before it ends before it starts.
        for (std::size_t j = i; j-- > 0;) {
            if (chunks[j].parent == chunk.parent) {
                HUSHFUZZ_CHECK(chunks[j].data.end <= chunk.begin, "siblings overlap: " + chunk.id);
                break;
            }
        }
    }
}

// The ranges the facts name are chunks' data: the sound chunk inside the form, the tag in the
// form or right after it.
void CheckRanges(const dsf::DffRead& read, std::uint64_t size) {
    const dsf::DffFacts& facts = read.facts;
    const auto isChunkData = [&](const dsf::ByteRange& range, const char* id) {
        return std::any_of(facts.chunks.begin(), facts.chunks.end(),
                           [&](const dsf::DffChunk& c) { return c.id == id && c.data == range; });
    };
    if (facts.soundData) {
        HUSHFUZZ_CHECK(Inside(*facts.soundData, {0, size}), "sound data past the file");
        HUSHFUZZ_CHECK(isChunkData(*facts.soundData, "DSD "), "sound data not a chunk's data");
    }
    if (facts.id3) {
        HUSHFUZZ_CHECK(Inside(*facts.id3, {0, size}), "tag past the file");
        HUSHFUZZ_CHECK(isChunkData(*facts.id3, "ID3 "), "tag not a chunk's data");
        HUSHFUZZ_CHECK(facts.id3->Size() >= 3, "a tag without its magic");
    }
    HUSHFUZZ_CHECK(facts.marks.size() <= dsf::kMostDffMarks, "too many marks kept");
    HUSHFUZZ_CHECK(facts.chunks.size() <= dsf::kMostDffChunks, "too many chunks kept");
}

void CheckVerdict(const dsf::DffRead& read, const std::uint8_t* data, std::size_t size) {
    HUSHFUZZ_CHECK(!read.error, read.error.message());
    HUSHFUZZ_CHECK((read.problem == dsf::DffProblem::kNotDff) == !StartsAsDff(data, size),
                   "not a DFF, or taken for none");
    if (!read.Accepted()) {
        return;
    }
    const dsf::DffFacts& facts = read.facts;
    HUSHFUZZ_CHECK(dsf::IsSupportedSampleRate(facts.sampleRate), std::to_string(facts.sampleRate));
    HUSHFUZZ_CHECK(facts.compression == dsf::DffCompression::kDsd, "accepted compressed");
    HUSHFUZZ_CHECK(facts.soundData && facts.layout, "accepted without sound or layout");
    HUSHFUZZ_CHECK(facts.layout->sourceChannel.size() == facts.channelIds.size(), "layout size");
    HUSHFUZZ_CHECK(facts.soundData->Size() % facts.channelIds.size() == 0, "partial frame");
}

std::uint64_t LittleEndian(const hushfuzz::Bytes& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    return value;
}

std::uint8_t Reversed(std::uint8_t byte) {
    std::uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        reversed = static_cast<std::uint8_t>(reversed | (((byte >> bit) & 1) << (7 - bit)));
    }
    return reversed;
}

// One DSF made from bytes [begin, end) of every channel of the input's sound data.
void CheckDsf(const hushfuzz::Bytes& dsf, const dsf::DffFacts& facts, const dsf::DffTrack& track,
              const std::uint8_t* data) {
    const std::uint64_t channels = facts.channelIds.size();
    const std::uint64_t bytes = track.end - track.begin;
    const std::uint64_t blocks = (bytes + 4095) / 4096;
    const std::uint64_t dataEnd = 92 + blocks * 4096 * channels;
    HUSHFUZZ_CHECK(dsf.size() >= dataEnd, "a DSF shorter than its blocks");
    HUSHFUZZ_CHECK(LittleEndian(dsf, 12, 8) == dsf.size(), "total size");
    HUSHFUZZ_CHECK(LittleEndian(dsf, 20, 8) == (dsf.size() > dataEnd ? dataEnd : 0), "pointer");
    HUSHFUZZ_CHECK(LittleEndian(dsf, 52, 4) == channels, "channel count");
    HUSHFUZZ_CHECK(LittleEndian(dsf, 56, 4) == facts.sampleRate, "rate");
    HUSHFUZZ_CHECK(LittleEndian(dsf, 64, 8) == bytes * 8, "sample count");
    HUSHFUZZ_CHECK(LittleEndian(dsf, 84, 8) == dataEnd - 80, "data chunk size");
    for (std::uint64_t channel = 0; channel < channels; ++channel) {
        const std::uint64_t from = facts.layout->sourceChannel[channel];
        for (std::uint64_t i = 0; i < blocks * 4096; ++i) {
            const std::uint8_t made = dsf[92 + ((i / 4096) * channels + channel) * 4096 + i % 4096];
            const std::uint8_t expected =
                i < bytes
                    ? Reversed(data[facts.soundData->begin + (track.begin + i) * channels + from])
                    : std::uint8_t{0x69};
            HUSHFUZZ_CHECK(made == expected, "a sample byte at " + std::to_string(i));
        }
    }
}

void CheckConversion(const fs::path& path, const dsf::DffRead& read, const std::uint8_t* data) {
    static const fs::path out = hushfuzz::ScratchDir() / "out";
    std::error_code error;
    fs::remove_all(out, error);
    const dsf::DffPlan plan = dsf::PlanDffConversion(path, true);
    HUSHFUZZ_CHECK(!plan.error, plan.error.message());
    if (!plan.Ready()) {
        HUSHFUZZ_CHECK(plan.problem.has_value(), "neither ready nor refused");
        return;
    }
    // The tracks cover the sound data, one after another.
    std::uint64_t next = 0;
    for (const dsf::DffTrack& track : plan.split.tracks) {
        HUSHFUZZ_CHECK(track.begin == next && track.end >= track.begin, "tracks out of step");
        next = track.end;
    }
    HUSHFUZZ_CHECK(next == read.facts.BytesPerChannel(), "tracks short of the sound data");
    dsf::DffConversionRequest request;
    request.outputFolder = out;
    for (const dsf::DffTrack& track : plan.split.tracks) {
        // Each track's number makes its name its own, so none is declined.
        const dsf::ConversionOutcome outcome = dsf::WriteDffTrack(plan, track, out, request);
        HUSHFUZZ_CHECK(outcome.Converted(), outcome.error.message());
        CheckDsf(hushfuzz::ReadBytes(outcome.output), read.facts, track, data);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path path = hushfuzz::ScratchDir() / "x.dff";
    hushfuzz::WriteBytes(path, data, size);

    dsf::RegularFile file;
    HUSHFUZZ_CHECK(!file.Open(path, dsf::RegularFile::Access::kRead), "cannot open the input");
    const dsf::DffRead read = dsf::ReadDff(file);
    CheckChunks(read, size);
    CheckRanges(read, size);
    CheckVerdict(read, data, size);
    if (read.Accepted() && read.facts.soundData->Size() <= kMostConvertedSound) {
        CheckConversion(path, read, data);
    }
    HUSHFUZZ_CHECK(hushfuzz::SameBytes(hushfuzz::ReadBytes(path), data, size),
                   "the input was changed");
    return 0;
}
