// The programs nobody here wrote that judge a file this program made: FFmpeg's DSF decoder,
// which trims playback to the sample count, and WavPack, the lossless packer archivists keep
// DSD in. Tests that use them skip when they are not installed (the set-up installs both).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dsf_writer.h"

namespace dsftest {

bool HaveFfmpeg();
bool HaveWavPack();

// A path as one word for the shell.
std::string Quoted(const std::filesystem::path& path);

// The decoded audio as 32-bit float samples, written to pcm and read back, or nothing when
// ffmpeg refuses the file.
std::optional<Bytes> Decode(const std::filesystem::path& dsf, const std::filesystem::path& pcm);

// What WavPack makes of a file: what it warned of while packing ("not padded with NULLs" for
// a last block whose padding is not 0x00), and the file it unpacks again.
struct RoundTrip {
    std::string warnings;
    std::optional<Bytes> unpacked;
};
RoundTrip PackAndUnpack(const std::filesystem::path& dsf, const std::filesystem::path& dir);

}  // namespace dsftest
