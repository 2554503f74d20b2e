// Writes a DSF file of a given sample-data size, streaming, for timing whole-file work:
//   make_dsf PATH MEBIBYTES
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

#include "dsf_writer.h"

namespace {

// The "DSD " chunk's 8-byte total file size follows its identifier and its own size.
constexpr std::size_t kTotalSizeOffset = 12;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_dsf PATH MEBIBYTES\n";
        return 2;
    }
    const std::uint64_t sampleBytes = std::strtoull(argv[2], nullptr, 10) << 20;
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

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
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
