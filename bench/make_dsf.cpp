// Writes DSF files for the benchmarks and for the checks of the scripts and the packages:
//   make_dsf PATH MEBIBYTES
//       a large stereo file, streamed, for timing whole-file work
//   make_dsf [--channels N] [--groups N] [--audio-bytes N] [--audio-zeros N] PATH
//       a short file laid out block by block as the format fixes it, built in memory
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dsf_writer.h"

namespace {

constexpr std::string_view kUsage =
    "usage: make_dsf PATH MEBIBYTES\n"
    "       make_dsf [--channels N] [--groups N] [--audio-bytes N] [--audio-zeros N] PATH\n"
    "  --channels N     channels, 1 to 6 (default 2)\n"
    "  --groups N       blocks of 4096 bytes per channel (default 2)\n"
    "  --audio-bytes N  audio bytes in each channel's last block, 1 to 4096 (default 3000);\n"
    "                   the rest of the block is 0x00 padding\n"
    "  --audio-zeros N  the last N audio bytes of each channel are 0x00 (default 0)\n";

constexpr std::uint32_t kBlockSize = 4096;
constexpr std::uint32_t kMaxChannels = 6;

// The "DSD " chunk's 8-byte total file size follows its identifier and its own size.
constexpr std::size_t kTotalSizeOffset = 12;

// What the short form writes: groups of one block per channel, each channel's audio ending
// audioBytes into its last block.
struct BlockedLayout {
    std::uint64_t channels = 2;
    std::uint64_t groups = 2;
    std::uint64_t audioBytes = 3000;
    std::uint64_t audioZeros = 0;
    std::string path;
};

int Usage() {
    std::cerr << kUsage;
    return 2;
}

std::optional<std::uint64_t> ParseCount(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::uint64_t AudioPerChannel(const BlockedLayout& layout) {
    return (layout.groups - 1) * kBlockSize + layout.audioBytes;
}

bool Fits(const BlockedLayout& layout) {
    return layout.channels >= 1 && layout.channels <= kMaxChannels && layout.groups >= 1 &&
           layout.audioBytes >= 1 && layout.audioBytes <= kBlockSize &&
           layout.audioZeros <= AudioPerChannel(layout) && !layout.path.empty();
}

// The option's field, or nullptr for a name that is not an option.
std::uint64_t* OptionField(BlockedLayout& layout, std::string_view name) {
    if (name == "--channels") {
        return &layout.channels;
    }
    if (name == "--groups") {
        return &layout.groups;
    }
    if (name == "--audio-bytes") {
        return &layout.audioBytes;
    }
    if (name == "--audio-zeros") {
        return &layout.audioZeros;
    }
    return nullptr;
}

std::optional<BlockedLayout> ParseBlocked(const std::vector<std::string_view>& args) {
    BlockedLayout layout;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::uint64_t* field = OptionField(layout, args[i]);
        if (field == nullptr) {
            if (!layout.path.empty() || args[i].starts_with("-")) {
                return std::nullopt;
            }
            layout.path = std::string(args[i]);
            continue;
        }
        const std::optional<std::uint64_t> value =
            i + 1 < args.size() ? ParseCount(args[i + 1]) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        *field = *value;
        ++i;
    }
    if (!Fits(layout)) {
        return std::nullopt;
    }
    return layout;
}

bool WriteBytes(const std::string& path, const dsftest::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Sets the last audioZeros audio bytes of every channel to 0x00: audio that ends in zeros
// its writer counted as samples.
void ZeroAudioEnd(dsftest::Bytes& data, const BlockedLayout& layout) {
    const std::uint64_t audio = AudioPerChannel(layout);
    for (std::uint64_t i = audio - layout.audioZeros; i < audio; ++i) {
        const std::uint64_t group = i / kBlockSize;
        for (std::uint64_t channel = 0; channel < layout.channels; ++channel) {
            data[(group * layout.channels + channel) * kBlockSize + i % kBlockSize] = 0;
        }
    }
}

int WriteBlocked(const BlockedLayout& layout) {
    const auto channels = static_cast<std::uint32_t>(layout.channels);
    dsftest::DsfFixture fixture;
    fixture.channels = channels;
    fixture.sampleData =
        dsftest::BlockedSampleData(channels, kBlockSize, AudioPerChannel(layout), layout.groups);
    ZeroAudioEnd(fixture.sampleData, layout);
    fixture.sampleCount = AudioPerChannel(layout) * 8;
    return WriteBytes(layout.path, dsftest::BuildDsf(fixture)) ? 0 : 1;
}

int WriteStreamed(const char* path, std::uint64_t mebibytes) {
    const std::uint64_t sampleBytes = mebibytes << 20;
    dsftest::DsfFixture header;
    header.dataChunkSize = 12 + sampleBytes;
    // Stereo in 4096-byte blocks, each channel's audio ending 1500 bytes short of its last
    // block: a layout the padding-only mode accepts.
    header.sampleCount = (sampleBytes / 2 - 1500) * 8;
    dsftest::Bytes head = dsftest::BuildDsf(header);
    // The header was built without the sample data, so its total file size counts only
    // itself: give it the size of the whole file.
    const std::uint64_t total = head.size() + sampleBytes;
    for (std::size_t i = 0; i < 8; ++i) {
        head[kTotalSizeOffset + i] = static_cast<std::uint8_t>(total >> (8 * i));
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(head.data()),
              static_cast<std::streamsize>(head.size()));
    const dsftest::Bytes block = dsftest::SampleData(1 << 20);
    for (std::uint64_t written = 0; written < sampleBytes; written += block.size()) {
        const bool last = written + block.size() >= sampleBytes;
        // The last block ends in zero fill, as a real track's padding does.
        const dsftest::Bytes& bytes = last ? dsftest::SampleData(block.size(), 3000) : block;
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 2 && !args[0].starts_with("-")) {
        const std::optional<std::uint64_t> mebibytes = ParseCount(args[1]);
        return mebibytes ? WriteStreamed(argv[1], *mebibytes) : Usage();
    }
    const std::optional<BlockedLayout> layout = ParseBlocked(args);
    return layout ? WriteBlocked(*layout) : Usage();
}
