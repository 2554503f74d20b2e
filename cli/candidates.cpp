#include "candidates.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "reasons.h"
#include "terminal_text.h"

namespace hushtail {
bool CandidateList::ContainsPath(const std::string& filePath) const {
    return acceptedPaths_.contains(filePath);
}

void CandidateList::Append(const dsf::Inspection& inspection) {
    acceptedPaths_.insert(dsf::PathText(inspection.path));
    candidates_.push_back(inspection);
}

void CandidateList::Refuse(const dsf::Inspection& inspection) {
    candidates_.push_back(inspection);
}

std::vector<dsf::Inspection> GatherCandidates(const std::vector<std::string>& arguments,
                                              bool diagnose) {
    std::vector<std::filesystem::path> items;
    for (const std::string& argument : arguments) {
        items.push_back(dsf::FullPathOf(dsf::PathFromText(argument)));
    }
    CandidateList list;
    dsf::FileIntake intake(list);
    intake.Diagnose(diagnose);
    intake.AddItems(items);
    return list.Candidates();
}

void ReportRefusals(const std::vector<dsf::Inspection>& candidates) {
    for (const dsf::Inspection& inspection : candidates) {
        if (!inspection.IsAccepted()) {
            WriteVisibleLine(std::cerr, RefusalLine(inspection));
        }
    }
}

bool AllAccepted(const std::vector<dsf::Inspection>& candidates) {
    return std::all_of(candidates.begin(), candidates.end(),
                       [](const dsf::Inspection& inspection) { return inspection.IsAccepted(); });
}

}  // namespace hushtail
