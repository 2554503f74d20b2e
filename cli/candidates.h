// The candidates named on the command line, gathered by the same intake rules as files
// dropped on the desktop window.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "dsf_inspect.h"
#include "intake.h"

namespace hushtail {

// Keeps accepted and refused candidates alike, in the order the intake met them, since
// the reports list both.
class CandidateList : public dsf::IntakeList {
  public:
    bool ContainsPath(const std::string& filePath) const override;
    void Append(const dsf::Inspection& inspection) override;
    void Refuse(const dsf::Inspection& inspection) override;

    const std::vector<dsf::Inspection>& Candidates() const { return candidates_; }

  private:
    std::vector<dsf::Inspection> candidates_;
    std::unordered_set<std::string> acceptedPaths_;
};

// Feeds every argument, made a full path, to the intake in order.
// With diagnose, accepted files get their padding diagnosed too, as inspect reports it; a
// conversion, which works out the padding from the file it writes, does without.
std::vector<dsf::Inspection> GatherCandidates(const std::vector<std::string>& arguments,
                                              bool diagnose);

// Writes the refusal of every refused candidate, with its reason, to standard error.
void ReportRefusals(const std::vector<dsf::Inspection>& candidates);

bool AllAccepted(const std::vector<dsf::Inspection>& candidates);

}  // namespace hushtail
