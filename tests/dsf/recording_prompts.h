// What a user would have seen of a conversion: questions answered by the test, messages
// recorded; and the folder listing that shows whether anything was left behind.
#pragma once

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tail_silencer.h"

namespace dsftest {

struct Shown {
    std::string text;
    std::string caption;
    bool operator==(const Shown&) const = default;
};

inline void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.caption << ": " << shown.text;
}

// Answers every question with a fixed answer and records what the user would have seen.
class RecordingPrompts : public dsf::UserPrompts {
  public:
    explicit RecordingPrompts(bool answer = true) : answer_(answer) {}
    bool AskYesNo(const std::string& text, const std::string& caption) override {
        questions.push_back({text, caption});
        return answer_;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        messages.push_back({text, caption});
    }
    std::vector<Shown> questions;
    std::vector<Shown> messages;

  private:
    bool answer_;
};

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
