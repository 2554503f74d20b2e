#include "candidates.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace hushtail {
bool CandidateList::ContainsPath(const std::string& filePath) const {
    return acceptedPaths_.contains(filePath);
}

void CandidateList::Append(const dsf::DsfFileInfo& info) {
    acceptedPaths_.insert(info.filePath);
    candidates_.push_back(info);
}

void CandidateList::Refuse(const dsf::DsfFileInfo& info) {
    candidates_.push_back(info);
}

std::vector<dsf::DsfFileInfo> GatherCandidates(const std::vector<std::string>& arguments) {
    CandidateList list;
    dsf::FileIntake intake(list);
    for (const std::string& argument : arguments) {
        intake.AddItem(dsf::FullPathOf(dsf::PathFromText(argument)));
    }
    return list.Candidates();
}

void ReportRefusals(const std::vector<dsf::DsfFileInfo>& candidates) {
    for (const dsf::DsfFileInfo& info : candidates) {
        if (!info.IsAccepted()) {
            std::cerr << dsf::NotDsfMessage(info.filePath) << '\n';
        }
    }
}

bool AllAccepted(const std::vector<dsf::DsfFileInfo>& candidates) {
    return std::all_of(candidates.begin(), candidates.end(),
                       [](const dsf::DsfFileInfo& info) { return info.IsAccepted(); });
}

}  // namespace hushtail
