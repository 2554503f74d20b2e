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
    void Append(const dsf::DsfFileInfo& info) override;
    void Refuse(const dsf::DsfFileInfo& info) override;

    const std::vector<dsf::DsfFileInfo>& Candidates() const { return candidates_; }

  private:
    std::vector<dsf::DsfFileInfo> candidates_;
    std::unordered_set<std::string> acceptedPaths_;
};

// Feeds every argument, made a full path, to the intake in order.
std::vector<dsf::DsfFileInfo> GatherCandidates(const std::vector<std::string>& arguments);

// Writes the refusal message of every refused candidate to standard error.
void ReportRefusals(const std::vector<dsf::DsfFileInfo>& candidates);

bool AllAccepted(const std::vector<dsf::DsfFileInfo>& candidates);

}  // namespace hushtail
