#include "candidates.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "reasons.h"
#include "terminal_text.h"

namespace hushtail {
bool CandidateList::ContainsPath(const std::string& filePath) const {
    return acceptedPaths_.contains(filePath);
}

void CandidateList::Append(const dsf::Inspection& inspection) {
    if (keepPaths_) {
        acceptedPaths_.insert(dsf::PathText(inspection.path));
    }
    take_(inspection);
}

void CandidateList::Refuse(const dsf::Inspection& inspection) {
    take_(inspection);
}

namespace {

std::vector<std::filesystem::path> ItemsOf(const std::vector<std::string>& arguments) {
    std::vector<std::filesystem::path> items;
    for (const std::string& argument : arguments) {
        items.push_back(dsf::FullPathOf(dsf::PathFromText(argument)));
    }
    return items;
}

}  // namespace

void ForEachRepair(const std::vector<std::string>& arguments, const dsf::InspectOne& inspect,
                   const CandidateList::Take& take, std::stop_token finish) {
    const std::vector<std::filesystem::path> items = ItemsOf(arguments);
    // Only several arguments can name a file twice; the first time counts.
    std::unordered_set<std::string> met;
    dsf::InspectInOrder(
        [&](const dsf::FoundCandidate& found) {
            dsf::FindCandidates(
                items,
                [&](dsf::FoundPath item) {
                    if (items.size() == 1 || met.insert(dsf::PathText(item.path)).second) {
                        found(std::move(item));
                    }
                },
                finish);
        },
        take, {.finish = finish},
        [&inspect](std::filesystem::path path, std::stop_token, bool) {
            return inspect(std::move(path), {}, false);
        });
}

void ForEachCandidate(const std::vector<std::string>& arguments, bool diagnose,
                      const CandidateList::Take& take, std::stop_token stop) {
    const std::vector<std::filesystem::path> items = ItemsOf(arguments);
    // One file or one folder's search names no file twice; several arguments may.
    CandidateList list(take, items.size() > 1);
    dsf::FileIntake intake(list);
    intake.Diagnose(diagnose);
    intake.StopWhen(std::move(stop));
    intake.AddItems(items);
}

std::vector<dsf::Inspection> GatherCandidates(const std::vector<std::string>& arguments,
                                              bool diagnose) {
    std::vector<dsf::Inspection> candidates;
    ForEachCandidate(arguments, diagnose, [&candidates](const dsf::Inspection& inspection) {
        candidates.push_back(inspection);
    });
    return candidates;
}

void ReportRefusal(const dsf::Inspection& inspection) {
    WriteVisibleLine(std::cerr, RefusalLine(inspection));
}

void ReportRefusals(const std::vector<dsf::Inspection>& candidates) {
    for (const dsf::Inspection& inspection : candidates) {
        if (!inspection.IsAccepted()) {
            ReportRefusal(inspection);
        }
    }
}

}  // namespace hushtail
