// How dropped or named files and folders become rows of a file list: one set of rules for
// every front end.
#pragma once

#include <filesystem>
#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsf_inspect.h"
#include "ordered_inspection.h"

namespace dsf {

// Inside a folder, a file is a candidate when its full path contains ".dsf" or ".DSF"
// anywhere (a substring test on the whole path, not an extension test); with dff, also when
// it contains ".dff" or ".DFF".
bool IsFolderCandidate(std::string_view pathText, bool dff = false);

// A dropped item always carries a full path: a path given relative to the current folder is
// made absolute, and "." and ".." are folded, so the duplicate test and the default output
// folder see one text for one file.
std::filesystem::path FullPathOf(const std::filesystem::path& path);

// Names each candidate, and each folder that could not be searched, in intake order, as it is
// found.
using FoundCandidate = std::function<void(FoundPath)>;

// The candidates of dropped or named items, in order: a folder is searched as
// FileIntake::AddFolder describes, anything else is a candidate itself. Once stop is
// requested no further folder is listed and nothing more is named.
// With dff, DFF files are candidates too.
void FindCandidates(const std::vector<std::filesystem::path>& items, const FoundCandidate& found,
                    std::stop_token stop = {}, bool dff = false);
// The candidates in a folder and every folder below it. A folder that cannot be searched is
// named, with the system's reason, where it falls in its parent's order (before the entries
// it did list, when its listing broke off); the rest of the tree is searched all the same.
void FindCandidatesInFolder(const std::filesystem::path& folder, const FoundCandidate& found,
                            std::stop_token stop = {}, bool dff = false);

// The list that takes accepted files. The front end owns the rows; the intake only asks.
class IntakeList {
  public:
    virtual ~IntakeList() = default;
    // Exact, case-sensitive test of a filePath against the rows' paths.
    virtual bool ContainsPath(const std::string& filePath) const = 0;
    virtual void Append(const Inspection& inspection) = 0;
    // A candidate the inspection rejected, or a folder that could not be searched
    // (RejectReason::kFolderUnsearched).
    virtual void Refuse(const Inspection& inspection) = 0;
};

class FileIntake {
  public:
    // parallelInspections: how many candidates are inspected at once.
    explicit FileIntake(IntakeList& list, unsigned parallelInspections = kParallelInspections)
        : list_(list), parallelInspections_(parallelInspections) {}

    // Whether accepted files are diagnosed too (InspectDsf); on unless turned off.
    void Diagnose(bool diagnose) { diagnose_ = diagnose; }
    // Once stop is requested, the search ends and nothing more reaches the list.
    void StopWhen(std::stop_token stop) { stop_ = std::move(stop); }
    // Whether DFF files are candidates too, inspected as DFF files; off unless turned on,
    // for a front end that cannot convert them.
    void AcceptDff(bool dff) { dff_ = dff; }

    // Dropped or named items, in order: a folder is searched as AddFolder does, anything
    // else is a candidate itself. The candidates of all of them are inspected several at a
    // time and reach the list in the order they were found.
    void AddItems(const std::vector<std::filesystem::path>& items);
    void AddItem(const std::filesystem::path& path) { AddItems({path}); }
    // Searches the folder and every folder below it. Symbolic links to folders, and junctions,
    // are not followed: they lead out of the folder the user chose. A symbolic link to a file
    // is taken as that file. A folder that cannot be searched reaches the list as a refusal,
    // in its turn, and the search goes on with the next.
    void AddFolder(const std::filesystem::path& folder);

  private:
    void Take(const Inspection& inspection);
    InspectionOptions Options() const;

    IntakeList& list_;
    unsigned parallelInspections_;
    bool diagnose_ = true;
    bool dff_ = false;
    std::stop_token stop_;
};

}  // namespace dsf
