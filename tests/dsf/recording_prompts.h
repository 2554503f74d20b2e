// What a user would have been asked and told of a conversion: the replace question answered
// by the test and the files it was asked about recorded; what a failure is about, as the
// front ends tell it; and the folder listing that shows whether anything was left behind.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tail_silencer.h"

namespace dsftest {

// Answers every replace question with a fixed answer and records the files it was asked
// about.
class RecordingPrompts {
  public:
    explicit RecordingPrompts(bool answer = true) : answer_(answer) {}
    // The question as the converter takes it; the prompts must outlive it.
    dsf::ReplaceQuestion Question() {
        return [this](const std::filesystem::path& existing) {
            questions.push_back(existing);
            return answer_;
        };
    }
    std::vector<std::filesystem::path> questions;

  private:
    bool answer_;
};

// The copy of source into outputFolder, asked through prompts.
inline dsf::ConversionOutcome Convert(const std::filesystem::path& source,
                                      const std::filesystem::path& outputFolder,
                                      RecordingPrompts& prompts,
                                      dsf::SilenceMode mode = dsf::SilenceMode::kTail,
                                      dsf::RunOutputs* runOutputs = nullptr,
                                      bool fixHeader = false) {
    dsf::CopyRequest request;
    request.outputFolder = outputFolder;
    request.mode = mode;
    request.replaceExisting = prompts.Question();
    request.runOutputs = runOutputs;
    request.fixHeader = fixHeader;
    return dsf::WriteSilencedCopy(source, request);
}

// What a failure is told of: reading (the source) or writing (the copy or its folder) of
// which path. The front ends word it ("…を読み込めませんでした", "…could not be written").
struct Told {
    dsf::FailureStage stage;
    std::filesystem::path subject;
    bool operator==(const Told&) const = default;
};

inline void PrintTo(const Told& told, std::ostream* out) {
    *out << (told.stage == dsf::FailureStage::kReadingSource ? "reading " : "writing ")
         << told.subject;
}

// What the user is told of the outcome: nothing unless it failed.
inline std::optional<Told> TellOf(const dsf::ConversionOutcome& outcome) {
    if (outcome.status != dsf::ConversionStatus::kFailed) {
        return std::nullopt;
    }
    return Told{outcome.stage, outcome.Subject()};
}

inline Told ReadingFailed(const std::filesystem::path& path) {
    return {dsf::FailureStage::kReadingSource, path};
}

inline Told WritingFailed(const std::filesystem::path& path) {
    return {dsf::FailureStage::kWritingOutput, path};
}

// Every name in the folder, sorted: a temporary file left behind shows here.
inline std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace dsftest
