#include "dsf_inspect.h"

#include <array>
#include <fstream>
#include <system_error>

#include "dsf_format.h"

namespace dsf {
namespace {

const std::string& Verdict(bool present) {
    static const std::string kPresent(kVerdictPresent);
    static const std::string kNone(kVerdictNone);
    return present ? kPresent : kNone;
}

// The final byte of the sample data; an empty data chunk has no fill to end in.
bool EndsInZeroFill(std::istream& in, const DataChunkLocation& data) {
    if (data.WindowSize() == 0) {
        return false;
    }
    in.seekg(static_cast<std::streamoff>(data.sampleDataEnd - 1));
    char last = 1;
    return in.read(&last, 1) && last == 0;
}

// The 3 bytes after the data chunk, where a metadata chunk with an ID3v2 tag would start.
bool Id3TagFollows(std::istream& in, const DataChunkLocation& data) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(data.sampleDataEnd));
    std::array<char, kId3Magic.size()> magic{};
    return in.read(magic.data(), magic.size()) &&
           std::string_view(magic.data(), magic.size()) == kId3Magic;
}

// Reads the structures of an open file into info; false when the file is not accepted.
bool InspectContent(std::ifstream& in, std::uint64_t fileSize, DsfFileInfo& info) {
    const ScanResult scan = ScanDsfStructure(in, fileSize);
    if (!scan.sampleRate) {
        return false;
    }
    info.sampleRate = std::to_string(*scan.sampleRate);
    if (!IsSupportedSampleRate(*scan.sampleRate) || !scan.dataChunk) {
        return false;
    }
    in.clear();
    info.zeroFill = Verdict(EndsInZeroFill(in, *scan.dataChunk));
    info.id3Tag = Verdict(Id3TagFollows(in, *scan.dataChunk));
    return true;
}

// Only regular files are opened: a FIFO or device named *.dsf must not block or be read.
bool InspectFile(const std::filesystem::path& path, DsfFileInfo& info) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(0, std::ios::end)) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    return InspectContent(in, fileSize, info);
}

}  // namespace

std::string PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

std::filesystem::path PathFromText(const std::string& text) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(text);
#endif
}

NameParts SplitFileName(const std::filesystem::path& path) {
    const std::string name = PathText(path.filename());
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

bool HasDsfExtension(const std::filesystem::path& path) {
    const std::string extension = SplitFileName(path).extension;
    return extension == ".dsf" || extension == ".DSF";
}

void InspectDsfFile(const std::filesystem::path& path, DsfFileInfo& info) {
    info = DsfFileInfo{};
    info.status = kStatusRunning;
    info.filePath = PathText(path);
    info.fileName = SplitFileName(path).base;

    const bool accepted = HasDsfExtension(path) && InspectFile(path, info);
    info.status = accepted ? kStatusAccepted : kStatusRejected;
}

}  // namespace dsf
