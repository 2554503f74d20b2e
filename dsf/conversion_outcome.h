// What a conversion or a repair ends in, and the mode it ran in: the typed outcome every
// writer of the library (the copy, the repair in place, the joins) returns and the front ends
// word. Its own header, so that the byte work beneath the writers names the same facts
// without reaching up to a writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "dff_format.h"
#include "dsf_format.h"
#include "padding_diagnosis.h"

namespace dsf {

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
    // A DFF source that is not converted: dffProblem says why (its layout, a compression that
    // is not decoded, a layout of channels DSF cannot hold, a track start inside a byte).
    kDffProblem,
    // The output name is that of a file this run converts: a copy never takes a source's
    // place (a DFF's <base>.dsf beside a DSF of that name, say), whatever the replace
    // question would answer.
    kOutputIsSource,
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
    // With kDffProblem: why the DFF source is not converted.
    DffProblem dffProblem = DffProblem::kNotDff;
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

}  // namespace dsf
