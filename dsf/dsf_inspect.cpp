#include "dsf_inspect.h"

#include <algorithm>
#include <array>
#include <istream>
#include <string_view>
#include <system_error>
#include <utility>

#include "dsf_format.h"
#include "file_read_buffer.h"
#include "padding_diagnosis.h"
#include "padding_layout.h"
#include "regular_file.h"

#if defined(_WIN32)
#include "windows_api.h"
#ifdef _WIN32
#include "windows_text.h"
#endif
#endif

namespace dsf {
namespace {

// Read-ahead reads no more than the file: below the most it reads at once (Linux's default),
// the advice not to read ahead would cost a system call for nothing.
constexpr std::uint64_t kMostReadAhead = 128 * 1024;

// The final byte of the sample data; an empty data chunk has no fill to end in.
bool EndsInZeroFill(std::istream& in, const DataChunkLocation& data) {
    if (data.TailSize() == 0) {
        return false;
    }
    in.seekg(static_cast<std::streamoff>(data.sampleDataEnd - 1));
    char last = 1;
    return in.read(&last, 1) && last == 0;
}

// The 3 bytes after the data chunk, where a metadata chunk with an ID3v2 tag would start.
bool Id3TagFollows(std::istream& in, const DataChunkLocation& data) {
    return Id3TagAt(in, data.sampleDataEnd);
}

void NoteLayout(const ScanResult& scan, Inspection& result) {
    if (scan.fmt) {
        result.channels = scan.fmt->channelCount;
        result.sampleCount = scan.fmt->sampleCount;
    }
    if (scan.dataChunk) {
        const LayoutCheck check = CheckPaddingLayout(scan.fmt, *scan.dataChunk);
        if (check.layout) {
            result.paddingBytes = check.layout->PaddingBytes();
        }
    }
}

// Reads the structures of an open file into result; the rejection, if any, is the first
// rule the file breaks.
void InspectContent(std::istream& in, std::uint64_t fileSize, Inspection& result,
                    std::optional<DataChunkLocation>& data) {
    const ScanResult scan = ScanDsfStructure(in, fileSize);
    const RejectReason incomplete =
        scan.truncated ? RejectReason::kTruncated : RejectReason::kNotDsf;
    if (!scan.sampleRate) {
        result.rejection = incomplete;
        return;
    }
    result.sampleRate = *scan.sampleRate;
    NoteLayout(scan, result);
    if (!IsSupportedSampleRate(*scan.sampleRate)) {
        result.rejection = RejectReason::kSampleRate;
        return;
    }
    if (!scan.dataChunk) {
        result.rejection = scan.dataChunkTooSmall ? RejectReason::kDataChunkTooSmall : incomplete;
        return;
    }
    data = scan.dataChunk;
}

void NoteSampleDataEnd(std::istream& in, const DataChunkLocation& data, Inspection& result) {
    in.clear();
    result.zeroFill = EndsInZeroFill(in, data);
    result.id3Tag = Id3TagFollows(in, data);
}

// Opens the file for the inspection. Anything but a regular file is refused without being
// waited on or read (a FIFO or a device named *.dsf), and reported as not a regular file
// rather than with the system's word for why the open failed. Any other failure keeps the
// open's own error: on Windows that is the system's, which it words in the user's language,
// where the file's status would give the C runtime's errno and its English.
bool OpenForInspection(Inspection& result, RegularFile& file) {
    result.error = file.Open(result.path, RegularFile::Access::kRead);
    if (!result.error) {
        return true;
    }
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(result.path, statusError);
    if (!statusError && !std::filesystem::is_regular_file(status)) {
        result.error.clear();
    }
    result.rejection = RejectReason::kUnreadable;
    return false;
}

void NoteDiagnosis(FileStream& in, Inspection& result) {
    std::error_code readError;
    const Diagnosis diagnosis = Diagnose(in, readError);
    result.padding = diagnosis.padding;
    result.paddingUnknownBecause = diagnosis.unknownBecause;
    result.problems = diagnosis.problems;
    if (diagnosis.padding != PaddingState::kUnknown) {
        // The layout the repair works from, which may correct the data chunk's extent.
        result.paddingBytes = diagnosis.paddingBytesPerChannel;
    } else if (diagnosis.unknownBecause == LayoutProblem::kAudioAfterCount) {
        // The layout adds up, but what it takes for padding is audio.
        result.paddingBytes.reset();
    }
}

void AdviseIfLarge(const RegularFile& file) {
    if (file.Size() > kMostReadAhead) {
        file.AdviseScatteredReads();
    }
}

// Only the pieces the inspection looks at are read.
void InspectOpened(const RegularFile& file, Inspection& result, std::stop_token stop,
                   bool diagnose) {
    if (!HasDsfExtension(result.path)) {
        result.rejection = RejectReason::kExtension;
        return;
    }
    AdviseIfLarge(file);
    FileStream in(file, std::move(stop));
    std::optional<DataChunkLocation> data;
    InspectContent(in, file.Size(), result, data);
    if (!data) {
        return;
    }
    // The diagnosis reads the header where the inspection left it, and leaves the end of
    // the sample data in the buffer for the last byte and the tag.
    if (diagnose) {
        NoteDiagnosis(in, result);
    }
    NoteSampleDataEnd(in, *data, result);
}

// The extension is judged only once the file is known to be there, so a mistyped name is
// reported as missing rather than as the wrong kind of file.
void InspectFile(Inspection& result, std::stop_token stop, bool diagnose) {
    RegularFile file;
    if (OpenForInspection(result, file)) {
        InspectOpened(file, result, std::move(stop), diagnose);
    }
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

#if defined(_WIN32)

namespace {

// NTFS and FAT compare names after mapping them to upper case with a fixed table; the
// invariant locale's mapping is that table's nearest public form. Nothing when it fails.
std::optional<std::wstring> UpperCase(const std::wstring& wide) {
    const int length = static_cast<int>(wide.size());
    std::wstring upper(wide.size(), L'\0');
    if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), length, upper.data(),
                        length, nullptr, nullptr, 0) != length) {
        return std::nullopt;
    }
    return upper;
}

}  // namespace

std::string PathKey(const std::string& pathText) {
    const std::wstring wide = PathFromText(pathText).wstring();
    if (wide.empty()) {
        return pathText;
    }
    const std::optional<std::wstring> upper = UpperCase(wide);
    return upper ? PathText(std::filesystem::path(*upper)) : pathText;
}

// A key that is UTF-8 is the one PathKey gives; the UTF-16 of a name without UTF-8 follows a
// byte that begins no UTF-8 text.
std::string PathKeyOf(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const std::wstring upper = wide.empty() ? wide : UpperCase(wide).value_or(wide);
    std::string key = Utf8FromWide(upper);
    if (WideFromUtf8(key) != upper) {
        key.assign(1, '\xFF');
        key.append(reinterpret_cast<const char*>(upper.data()), upper.size() * sizeof(wchar_t));
    }
    return key;
}

#else

std::string PathKey(const std::string& pathText) {
    return pathText;
}

std::string PathKeyOf(const std::filesystem::path& path) {
    return path.native();
}

#endif

NameParts SplitFileName(const std::filesystem::path& path) {
    const std::string name = PathText(path.filename());
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return {name, {}};
    }
    return {name.substr(0, dot), name.substr(dot)};
}

// Read from the path's own text, since the rule is asked of every file a search meets: the
// name's last dot starts ".dsf" exactly when the text ends in it.
namespace {

bool EndsIn(const std::filesystem::path& path, std::string_view extension) {
    using Char = std::filesystem::path::value_type;
    const std::basic_string_view<Char> text = path.native();
    return text.size() >= extension.size() &&
           std::equal(extension.begin(), extension.end(), text.end() - extension.size(),
                      [](char want, Char have) { return have == Char(want); });
}

// The facts of a DFF file the list and the reports show; the sound data is not read.
void InspectDff(Inspection& result, std::stop_token stop) {
    result.format = FileFormat::kDff;
    RegularFile file;
    if (!OpenForInspection(result, file)) {
        return;
    }
    const DffRead read = ReadDff(file, std::move(stop));
    if (read.error) {
        result.rejection = RejectReason::kUnreadable;
        result.error = read.error;
        return;
    }
    if (read.facts.sampleRate != 0) {
        result.sampleRate = read.facts.sampleRate;
    }
    if (!read.facts.channelIds.empty()) {
        result.channels = read.facts.ChannelCount();
    }
    result.id3Tag = read.facts.id3.has_value();
    if (read.facts.soundData && read.facts.ChannelCount() != 0) {
        result.sampleCount = read.facts.BytesPerChannel() * 8;
    }
    if (read.problem) {
        result.rejection = RejectReason::kDffProblem;
        result.dffProblem = read.problem;
    }
}

}  // namespace

bool HasDsfExtension(const std::filesystem::path& path) {
    return EndsIn(path, ".dsf") || EndsIn(path, ".DSF");
}

bool HasDffExtension(const std::filesystem::path& path) {
    return EndsIn(path, ".dff") || EndsIn(path, ".DFF");
}

Inspection InspectCandidate(std::filesystem::path path, std::stop_token stop, bool diagnose) {
    if (!HasDffExtension(path)) {
        return InspectDsf(std::move(path), std::move(stop), diagnose);
    }
    Inspection result;
    result.path = std::move(path);
    InspectDff(result, std::move(stop));
    return result;
}

Inspection InspectDsf(std::filesystem::path path, std::stop_token stop, bool diagnose) {
    Inspection result;
    result.path = std::move(path);
    InspectFile(result, std::move(stop), diagnose);
    return result;
}

Inspection InspectHeaderOf(std::filesystem::path path, FileStream& in) {
    Inspection result;
    result.path = std::move(path);
    if (!HasDsfExtension(result.path)) {
        result.rejection = RejectReason::kExtension;
        return result;
    }
    const RegularFile& file = in.Buffer().File();
    AdviseIfLarge(file);
    std::optional<DataChunkLocation> data;
    InspectContent(in, file.Size(), result, data);
    return result;
}

}  // namespace dsf
