#include "run_search.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "intake.h"

namespace hushtail::engine {
namespace {

namespace fs = std::filesystem;

// The items made full paths, as the intake searches them.
std::vector<fs::path> FullPathsOf(const std::vector<RunItem>& items) {
    std::vector<fs::path> paths;
    for (const RunItem& item : items) {
        paths.push_back(dsf::FullPathOf(item.path));
    }
    return paths;
}

bool IsUnder(const std::string& path, const std::string& root) {
    return path == root || (path.size() > root.size() && path.starts_with(root) &&
                            (root.ends_with('/') || root.ends_with('\\') ||
                             path[root.size()] == '/' || path[root.size()] == '\\'));
}

// Which item each candidate came from. The intake meets the items' candidates in the items'
// order, so the item in hand only ever moves on.
class ItemCursor {
  public:
    explicit ItemCursor(const std::vector<RunItem>& items)
        : items_(items), roots_(FullPathsOf(items)) {}

    const std::vector<fs::path>& Roots() const { return roots_; }

    Candidate CandidateOf(const dsf::Inspection& inspection) {
        const std::string path = dsf::PathText(inspection.path);
        std::size_t at = current_;
        while (at < roots_.size() && !IsUnder(path, dsf::PathText(roots_[at]))) {
            ++at;
        }
        if (at < roots_.size()) {
            current_ = at;
        }
        if (current_ >= items_.size()) {
            return {inspection, nullptr, {}};
        }
        return {inspection, &items_[current_], roots_[current_]};
    }

  private:
    const std::vector<RunItem>& items_;
    std::vector<fs::path> roots_;
    std::size_t current_ = 0;
};

// Hands accepted and refused candidates alike on, in the order the intake met them; a file
// met twice is handed over once.
class CandidateList : public dsf::IntakeList {
  public:
    CandidateList(ItemCursor& cursor, std::function<void(const Candidate&)> take, bool keepPaths)
        : cursor_(cursor), take_(std::move(take)), keepPaths_(keepPaths) {}

    bool ContainsPath(const std::string& filePath) const override {
        return acceptedPaths_.contains(filePath);
    }
    void Append(const dsf::Inspection& inspection) override {
        if (keepPaths_) {
            acceptedPaths_.insert(dsf::PathText(inspection.path));
        }
        Take(inspection);
    }
    void Refuse(const dsf::Inspection& inspection) override { Take(inspection); }

  private:
    void Take(const dsf::Inspection& inspection) { take_(cursor_.CandidateOf(inspection)); }

    ItemCursor& cursor_;
    std::function<void(const Candidate&)> take_;
    bool keepPaths_ = true;
    std::unordered_set<std::string> acceptedPaths_;
};

}  // namespace

void ForEachCandidate(const std::vector<RunItem>& items, bool diagnose,
                      const std::function<void(const Candidate&)>& take, std::stop_token stop) {
    ItemCursor cursor(items);
    // One file or one folder's search names no file twice; several items may.
    CandidateList list(cursor, take, items.size() > 1);
    dsf::FileIntake intake(list);
    intake.Diagnose(diagnose);
    intake.AcceptDff(true);
    intake.StopWhen(std::move(stop));
    intake.AddItems(cursor.Roots());
}

std::vector<Candidate> GatherCandidates(const std::vector<RunItem>& items, std::stop_token stop) {
    std::vector<Candidate> candidates;
    ForEachCandidate(
        items, false,
        [&candidates](const Candidate& candidate) { candidates.push_back(candidate); },
        std::move(stop));
    return candidates;
}

void ForEachInspected(const std::vector<RunItem>& items, const dsf::InspectOne& inspect,
                      const std::function<void(const Candidate&)>& take, std::stop_token finish) {
    ItemCursor cursor(items);
    const std::vector<fs::path>& roots = cursor.Roots();
    // Only several items can name a file twice; the first time counts.
    std::unordered_set<std::string> met;
    dsf::InspectInOrder(
        [&](const dsf::FoundCandidate& found) {
            dsf::FindCandidates(
                roots,
                [&](dsf::FoundPath candidate) {
                    if (roots.size() == 1 || met.insert(dsf::PathText(candidate.path)).second) {
                        found(std::move(candidate));
                    }
                },
                finish, true);
        },
        [&](const dsf::Inspection& inspection) { take(cursor.CandidateOf(inspection)); },
        {.finish = finish},
        [&inspect](fs::path path, std::stop_token, bool) {
            return inspect(std::move(path), {}, false);
        });
}

}  // namespace hushtail::engine
