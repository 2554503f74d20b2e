// The candidates named on the command line, gathered by the same intake rules as files
// dropped on the desktop window.
#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dsf_inspect.h"
#include "intake.h"

namespace hushtail {

// Hands accepted and refused candidates alike to take, in the order the intake met them,
// since the reports list both; a file met twice is handed over once.
class CandidateList : public dsf::IntakeList {
  public:
    using Take = std::function<void(const dsf::Inspection&)>;
    // keepPaths: whether a file can be met twice, so that the paths must be kept to tell.
    CandidateList(Take take, bool keepPaths) : take_(std::move(take)), keepPaths_(keepPaths) {}

    bool ContainsPath(const std::string& filePath) const override;
    void Append(const dsf::Inspection& inspection) override;
    void Refuse(const dsf::Inspection& inspection) override;

  private:
    Take take_;
    bool keepPaths_ = true;
    std::unordered_set<std::string> acceptedPaths_;
};

// Feeds every argument, made a full path, to the intake in order, and hands each candidate
// to take as soon as it and all before it are inspected.
// With diagnose, accepted files get their padding diagnosed too, as inspect reports it; a
// conversion, which works out the padding from the file it writes, does without. Once stop
// is requested, nothing more is found or handed over.
void ForEachCandidate(const std::vector<std::string>& arguments, bool diagnose,
                      const CandidateList::Take& take, std::stop_token stop = {});

// Like ForEachCandidate, with inspect in place of the intake's inspection: it may do more
// with each file while it has it open (a repair in place). It runs several at a time, and a
// file named twice is inspected once. Once finish is requested, no further file is taken up,
// and those already taken up are handed over all the same: each was repaired, and must be
// reported.
void ForEachRepair(const std::vector<std::string>& arguments, const dsf::InspectOne& inspect,
                   const CandidateList::Take& take, std::stop_token finish = {});

// The candidates of ForEachCandidate, all at once.
std::vector<dsf::Inspection> GatherCandidates(const std::vector<std::string>& arguments,
                                              bool diagnose);

// The line that says why a candidate was refused, on standard error.
void ReportRefusal(const dsf::Inspection& inspection);

// Writes the refusal of every refused candidate, with its reason, to standard error.
void ReportRefusals(const std::vector<dsf::Inspection>& candidates);

}  // namespace hushtail
