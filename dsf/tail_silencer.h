// Writing the converted copy: the source copied into the output folder under its
// "_Hushtail" name, with every 0x00 in the last 8192 bytes of sample data made 0x69.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "padding_diagnosis.h"
#include "padding_layout.h"

namespace dsf {

inline constexpr std::string_view kOutputSuffix = "_Hushtail";

// Asked before a copy replaces a file that stands under its name: the path of that file; true
// replaces it. The front end words the question.
using ReplaceQuestion = std::function<bool(const std::filesystem::path& existing)>;

// The folder the copy of source goes to: outputFolder when it is not empty, else the
// current directory followed by the name of the source's own folder (the current directory
// itself for a source in the root directory).
std::filesystem::path OutputFolderFor(const std::filesystem::path& source,
                                      const std::filesystem::path& outputFolder);

// The output folder, then base name + "_Hushtail" + extension (case kept).
std::filesystem::path OutputPathFor(const std::filesystem::path& source,
                                    const std::filesystem::path& outputFolder);

// Which zero bytes of the copy become silence.
enum class SilenceMode {
    // Every 0x00 among the last 8192 bytes of the sample data. For stereo files with the
    // usual block size that is the last block of both channels.
    kTail,
    // Every 0x00 in the padding of every channel's last block, and nothing else. Needs a
    // file whose "fmt " layout fields agree with its data chunk.
    kPaddingOnly,
};

enum class ConversionStatus { kConverted, kDeclined, kFailed };

// Where a failed conversion stopped: reading the source (Subject() is the source), or
// making, rewriting or naming the copy (Subject() is the copy, or the output folder that
// could not be created). In the padding-only mode a source whose layout does not add up
// stops before the copy. A repair in place reads and writes the file itself.
enum class FailureStage { kReadingSource, kWritingOutput };

enum class FailureCause {
    kSystemError,      // error holds what the operating system reported
    kOutputFolder,     // the output folder could not be created; error holds why
    kNoSampleData,     // the copy holds no complete data chunk: the source changed or is cut short
    kLayout,           // padding-only mode: layoutProblem says why the padding cannot be found
    kSameOutputInRun,  // an earlier file of the same run produced the output path
    kSizeChanged,      // in place: the file changed size between its opening and the writing
    // In place: between the reading and the writing, the file's modification time or the
    // bytes to be written changed, or another file was put under its name.
    kChangedWhileRepaired,
    // The file's folder holds a join in place that was cut short: in place, it could not be
    // finished or undone first (a repair of one of its tracks would keep that join from
    // ending whole; error holds why, where the system said); a copy is not made at all, since
    // the half-joined tracks hold a fragment of audio twice, or not at all.
    kUnfinishedJoin,
};

struct ConversionOutcome {
    ConversionStatus status = ConversionStatus::kFailed;
    std::filesystem::path source;
    std::filesystem::path output;  // the output path, whatever the status; in place the source
    // The rest describes a failure only.
    FailureStage stage = FailureStage::kReadingSource;
    FailureCause cause = FailureCause::kSystemError;
    std::error_code error;
    LayoutProblem layoutProblem = LayoutProblem::kFieldsMissing;
    // A converted copy in the tail mode: the channels whose padding begins before the
    // tail, so that zeros of it were left (the first channels of a file with more than two
    // in 4096-byte blocks). 0 when the layout fields do not add up.
    std::uint32_t channelsMissedByTail = 0;
    // The bytes changed (a converted file only): 0x00 made 0x69, or in a restore the padding
    // made 0x00 again.
    std::uint64_t changedBytes = 0;
    // Of changedBytes, those inside the sample count: a run of 0x00 at the end of the audio
    // that the writer counted as samples.
    std::uint64_t changedInsideSamples = 0;
    // A restore only: its padding held no 0x00 before it, but a repair's 0x69 or its writer's
    // own silence, so the 0x00 fill put back adds the click back for players that play it.
    bool paddingWasSilent = false;
    // The header fields set right, when that was asked for.
    std::vector<FileProblem> headerFixes;

    bool Converted() const { return status == ConversionStatus::kConverted; }
    // The file or folder a failure is about: the source when it could not be read, the
    // output folder when it could not be made, else the copy.
    std::filesystem::path Subject() const;
};

// The copies a run has made so far, so that it never replaces one of them with the copy of
// another file of the same name (two albums' "Disc 1/01.dsf"). Paths are compared as the
// file system compares names.
class RunOutputs {
  public:
    bool Contains(const std::filesystem::path& output) const;
    void Add(const std::filesystem::path& output);

  private:
    std::unordered_set<std::string> keys_;
};

// Before a copy is written under output in folder: the folder made when it is missing (only
// that one folder; a failure to make it is kept in folderError and shows when the copy cannot
// be created), then, when a file stands under the output name, the question asked. False when
// the copy is not to be written: the answer was no, or there was no one to ask.
bool ReadyForCopy(const std::filesystem::path& folder, const std::filesystem::path& output,
                  const ReplaceQuestion& replaceExisting, std::error_code& folderError);

// What a copy is made with, beside its source.
struct CopyRequest {
    std::filesystem::path outputFolder;  // empty: OutputFolderFor's rule
    SilenceMode mode = SilenceMode::kTail;
    // Asked before an existing file is replaced; without it, none is.
    ReplaceQuestion replaceExisting;
    // With it, an output path it holds fails at once (kSameOutputInRun), and a converted copy
    // is added.
    RunOutputs* runOutputs = nullptr;
    // A padding-only copy also gets the header fields its writer got wrong set right
    // (FixHeader).
    bool fixHeader = false;
    // Joined copies only: called once a copy's bytes are all read from its sources, before
    // the sources are checked again; lets tests change a source in that moment.
    std::function<void()> afterReading;
};

// Writes the converted copy of source in the request's mode: converted when the complete
// converted copy stands under the output name; declined when replaceExisting said no; failed
// otherwise, with the outcome saying where and why. The source is only read. A copy is
// assembled under a temporary name in the output folder and renamed into place only when
// complete, so nothing half-made ever stands under the output name.
ConversionOutcome WriteSilencedCopy(const std::filesystem::path& source,
                                    const CopyRequest& request);

}  // namespace dsf
