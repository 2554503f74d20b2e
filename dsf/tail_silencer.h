// Writing the converted copy: the source copied into the output folder under its
// "_Hushtail" name, with every 0x00 in the last 8192 bytes of sample data made 0x69.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "padding_diagnosis.h"
#include "padding_layout.h"

namespace dsf {

// The two things the silencer asks of the user interface that calls it.
class UserPrompts {
  public:
    virtual ~UserPrompts() = default;
    // A yes/no question; true for yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // An information message with a single OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

inline constexpr std::string_view kOutputSuffix = "_Hushtail";

// Message texts: the path comes first, the phrase follows it directly.
inline constexpr std::string_view kOverwriteQuestion = "は既に存在します。上書きしますか？";
inline constexpr std::string_view kOverwriteCaption = "上書き確認";
inline constexpr std::string_view kCopyFailed = "を読み込めませんでした";
inline constexpr std::string_view kCopyFailedCaption = "DSFファイル読み込み失敗";
inline constexpr std::string_view kWriteFailed = "に書き込めませんでした";
inline constexpr std::string_view kWriteFailedCaption = "DSFファイル書き込み失敗";
// An output path that an earlier file of the same run has produced (with kWriteFailedCaption).
inline constexpr std::string_view kSameOutputInRun = "は、この実行で別のファイルから作成済みです";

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

// Where a failed conversion stopped: reading the source (the message names the source), or
// making, rewriting or naming the copy (the message names the copy, or the output folder
// that could not be created). In the padding-only mode a source whose layout does not add
// up stops before the copy.
enum class FailureStage { kCopy, kWrite };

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
};

struct ConversionOutcome {
    ConversionStatus status = ConversionStatus::kFailed;
    std::filesystem::path output;  // the output path, whatever the status
    // The rest describes a failure only.
    FailureStage stage = FailureStage::kCopy;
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
    // The header fields set right, when that was asked for.
    std::vector<FileProblem> headerFixes;

    bool Converted() const { return status == ConversionStatus::kConverted; }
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

// Writes the converted copy of source. Converted when the complete converted copy stands
// under the output name; declined when the user chose not to overwrite; failed otherwise,
// after the failure was reported through prompts. The source is only read. A copy is
// assembled under a temporary name in the output folder and renamed into place only when
// complete, so nothing half-made ever stands under the output name. With runOutputs, an
// output path it holds fails at once (kSameOutputInRun), and a converted copy is added.
// With fixHeader, a padding-only copy also gets the header fields its writer got wrong set
// right (FixHeader).
ConversionOutcome SilenceTail(const std::filesystem::path& source,
                              const std::filesystem::path& outputFolder, UserPrompts& prompts,
                              SilenceMode mode = SilenceMode::kTail,
                              RunOutputs* runOutputs = nullptr, bool fixHeader = false);

}  // namespace dsf
