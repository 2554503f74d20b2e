#include "outside_judges.h"

#include <cstdlib>

namespace dsftest {

namespace fs = std::filesystem;

bool HaveFfmpeg() {
    static const bool found = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
    return found;
}

bool HaveWavPack() {
    static const bool found =
        std::system("command -v wavpack >/dev/null 2>&1 && command -v wvunpack >/dev/null 2>&1") ==
        0;
    return found;
}

std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::optional<Bytes> Decode(const fs::path& dsf, const fs::path& pcm) {
    const std::string command = "ffmpeg -nostdin -v error -y -i " + Quoted(dsf) + " -f f32le " +
                                Quoted(pcm) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return std::nullopt;
    }
    return ReadFile(pcm);
}

RoundTrip PackAndUnpack(const fs::path& dsf, const fs::path& dir) {
    const fs::path packed = dir / "packed.wv";
    const fs::path unpacked = dir / "unpacked.dsf";
    const fs::path warnings = dir / "warnings.txt";
    RoundTrip trip;
    const std::string pack = "wavpack -q -y " + Quoted(dsf) + " -o " + Quoted(packed) + " 2>" +
                             Quoted(warnings) + " >/dev/null";
    const std::string unpack =
        "wvunpack -q -y " + Quoted(packed) + " -o " + Quoted(unpacked) + " >/dev/null 2>&1";
    if (std::system(pack.c_str()) == 0 && std::system(unpack.c_str()) == 0) {
        trip.unpacked = ReadFile(unpacked);
    }
    const Bytes said = ReadFile(warnings);
    trip.warnings.assign(said.begin(), said.end());
    return trip;
}

}  // namespace dsftest
