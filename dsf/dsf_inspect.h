// Inspection of one candidate file: is it a DSF file this program accepts, and what the
// file list shows for it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dsf {

// Status texts of DsfFileInfo::status.
inline constexpr std::string_view kStatusRunning = "0";
inline constexpr std::string_view kStatusAccepted = "1";
inline constexpr std::string_view kStatusRejected = "2";

// Verdict texts (UTF-8).
inline constexpr std::string_view kVerdictPresent = "有";
inline constexpr std::string_view kVerdictNone = "無し";

// Six narrow strings in the platform's file-name encoding (UTF-8 on Linux); filePath holds
// the path's native bytes unchanged, so it names the file even when it is not valid UTF-8.
struct DsfFileInfo {
    std::string fileName;    // base name: no folder, no extension
    std::string sampleRate;  // decimal hertz, empty when the fmt chunk was not reached
    std::string zeroFill;    // kVerdictPresent when the sample data ends in 0x00
    std::string id3Tag;      // kVerdictPresent when an ID3v2 tag follows the data chunk
    std::string filePath;    // the full path
    std::string status;      // kStatusRunning, kStatusAccepted or kStatusRejected

    bool IsAccepted() const { return status == kStatusAccepted; }
};

// Fills info for the file at path; the outcome is info.status. Reads a bounded amount of a
// well-formed file whatever its length, never writes it, never throws.
void InspectDsfFile(const std::filesystem::path& path, DsfFileInfo& info);

// A path as narrow text and back: the native bytes on POSIX systems (so names that are not
// valid UTF-8 still name their file), UTF-8 on Windows. Never throws.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromText(const std::string& text);

// A file name split at its last dot: "a.b.dsf" gives "a.b" and ".dsf", ".dsf" gives "" and
// ".dsf", a name without a dot has an empty extension. Native bytes, unchanged.
struct NameParts {
    std::string base;
    std::string extension;
};
NameParts SplitFileName(const std::filesystem::path& path);

// The extension rule: exactly ".dsf" or ".DSF".
bool HasDsfExtension(const std::filesystem::path& path);

}  // namespace dsf
