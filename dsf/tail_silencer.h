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

#include "conversion_outcome.h"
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

// The copies a run has made so far, so that it never replaces one of them with the copy of
// another file of the same name (two albums' "Disc 1/01.dsf"). Paths are compared as the
// file system compares names.
class RunOutputs {
  public:
    bool Contains(const std::filesystem::path& output) const;
    void Add(const std::filesystem::path& output);
    // The files the run converts: no copy is written in place of one (kOutputIsSource).
    bool IsSource(const std::filesystem::path& path) const;
    void AddSource(const std::filesystem::path& path);

  private:
    std::unordered_set<std::string> keys_;
    std::unordered_set<std::string> sources_;
};

// Why an output may not be written under its name in this run, if it may not: a source of the
// run, or the output of another of its files.
std::optional<FailureCause> OutputRefusedInRun(const RunOutputs* outputs,
                                               const std::filesystem::path& output);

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
