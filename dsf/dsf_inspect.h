// Inspection of one candidate file: is it a DSF file this program accepts, and the facts the
// file list and the reports show for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dff_format.h"
#include "file_read_buffer.h"
#include "padding_diagnosis.h"
#include "regular_file.h"

namespace dsf {

// Why a candidate is not accepted.
enum class RejectReason {
    kExtension,          // the extension is not exactly ".dsf" or ".DSF"
    kUnreadable,         // missing, not a regular file, or not readable; Inspection::error says why
    kNotDsf,             // no "fmt " or no "data" chunk where a DSF file has them
    kSampleRate,         // a sampling frequency this program does not handle
    kTruncated,          // the file ends inside a header field or before its data chunk does
    kDataChunkTooSmall,  // the data chunk's size is smaller than its own 12-byte header
    kDffProblem,         // a DFF file that cannot be converted; Inspection::dffProblem says why
    kDffInPlace,  // a DFF file in a repair in place: it is converted to a copy, never written
    // Not a file: a folder below a dropped or named one that could not be searched, named in
    // the place its files would have taken; Inspection::error says why.
    kFolderUnsearched,
};

// What kind of file a candidate is, by its extension.
enum class FileFormat { kDsf, kDff };

// What inspection found out about one file. Each fact is present only when the file got far
// enough to tell it.
struct Inspection {
    std::filesystem::path path;
    std::optional<RejectReason> rejection;  // empty when the file is accepted
    std::error_code error;  // why an unreadable file could not be read, or a folder searched
    FileFormat format = FileFormat::kDsf;
    std::optional<DffProblem> dffProblem;  // with RejectReason::kDffProblem
    std::optional<std::uint32_t> sampleRate;
    std::optional<bool> zeroFill;  // the sample data ends in 0x00
    std::optional<bool> id3Tag;    // an ID3v2 tag follows the data chunk
    std::optional<std::uint32_t> channels;
    std::optional<std::uint64_t> sampleCount;   // per channel
    std::optional<std::uint64_t> paddingBytes;  // per channel, when the layout adds up
    // The diagnosis of an accepted file (padding_diagnosis.h): whether its padding needs a
    // repair, why it cannot be found, and its writer's faults.
    PaddingState padding = PaddingState::kUnknown;
    std::optional<LayoutProblem> paddingUnknownBecause;
    std::vector<FileProblem> problems;

    bool IsAccepted() const { return !rejection; }
};

// Inspects the file at path. Reads a bounded amount of a well-formed file whatever its
// length, never writes it, never throws. A file without the chunks is searched to its end,
// unless stop is requested meanwhile: the result then says nothing, and the caller drops it.
// With diagnose, an accepted file's padding is diagnosed too (padding, problems), which reads
// its last blocks; a list that shows only the five texts does without.
Inspection InspectDsf(std::filesystem::path path, std::stop_token stop = {}, bool diagnose = true);
// The same, but a file with a DFF extension is inspected as a DFF file (ReadDff): its rate,
// channels and ID3 tag, and whether it can be converted. The sound data is not read.
Inspection InspectCandidate(std::filesystem::path path, std::stop_token stop = {},
                            bool diagnose = true);
// Whether the file at path, open with the stream in, is accepted, from its header alone: the
// verdicts on the end of the sample data stay unknown. A repair in place inspects the file it
// has opened for writing, so that each file is opened and its header read once.
Inspection InspectHeaderOf(std::filesystem::path path, FileStream& in);

// A path as narrow text and back: the native bytes on POSIX systems (so names that are not
// valid UTF-8 still name their file), UTF-8 on Windows. Never throws.
std::string PathText(const std::filesystem::path& path);
std::filesystem::path PathFromText(const std::string& text);

// The key under which paths name one file: the path text itself, or on Windows, whose file
// systems ignore case, the path in upper case.
std::string PathKey(const std::string& pathText);
// The same key made of the path itself, for a path that may have no text: a Windows name with
// a lone surrogate, which no UTF-8 spells, gets a key of its own UTF-16, apart from every
// other. Never throws.
std::string PathKeyOf(const std::filesystem::path& path);

// A file name split at its last dot: "a.b.dsf" gives "a.b" and ".dsf", ".dsf" gives "" and
// ".dsf", a name without a dot has an empty extension. Native bytes, unchanged.
struct NameParts {
    std::string base;
    std::string extension;
};
NameParts SplitFileName(const std::filesystem::path& path);

// The extension rule: exactly ".dsf" or ".DSF".
bool HasDsfExtension(const std::filesystem::path& path);
// The same for DFF files: exactly ".dff" or ".DFF".
bool HasDffExtension(const std::filesystem::path& path);

}  // namespace dsf
