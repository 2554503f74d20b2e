// The candidates a run's items name, by the intake's rules, each with the item it came from:
// a file item is its own candidate, a folder item's candidates are the files found in it.
#pragma once

#include <functional>
#include <stop_token>
#include <vector>

#include "dsf_inspect.h"
#include "ordered_inspection.h"
#include "run_request.h"

namespace hushtail::engine {

// One candidate, accepted or refused, and the item that named it.
struct Candidate {
    dsf::Inspection inspection;
    const RunItem* item = nullptr;
    std::filesystem::path root;  // the item, as a full path
};

// Hands each candidate of items to take as soon as it and all before it are inspected, in the
// order the intake met them; a file met twice is handed over once. With diagnose, accepted
// files get their padding diagnosed too, as a listing shows it. Once stop is requested,
// nothing more is found or handed over.
void ForEachCandidate(const std::vector<RunItem>& items, bool diagnose,
                      const std::function<void(const Candidate&)>& take, std::stop_token stop = {});

// Every candidate of items, inspected (without a diagnosis of the padding: a conversion
// works it out from the file it writes), in the order the intake met them; a file met twice
// counts once. Once stop is requested, nothing more is found.
std::vector<Candidate> GatherCandidates(const std::vector<RunItem>& items,
                                        std::stop_token stop = {});

// Like GatherCandidates, with inspect in place of the intake's inspection, several at a time:
// it may do more with each file while it has it open (a repair in place). Each candidate is
// handed to take on the calling thread as soon as it and all before it are done. Once finish
// is requested, no further file is taken up, and those already taken up are handed over all
// the same: each was repaired, and must be told.
void ForEachInspected(const std::vector<RunItem>& items, const dsf::InspectOne& inspect,
                      const std::function<void(const Candidate&)>& take,
                      std::stop_token finish = {});

}  // namespace hushtail::engine
