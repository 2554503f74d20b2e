// What a conversion run tells its caller as it goes, in run order, on the caller's thread:
// facts, never text for people. Each front end words and draws them (a sink per form).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "album_join.h"
#include "album_join_in_place.h"
#include "dsf_inspect.h"
#include "run_request.h"
#include "tail_silencer.h"

namespace hushtail::engine {

// What became of one file, in the order a run's summary counts them.
enum class Verdict {
    kJoined,           // joined at its blocks with its album's other tracks
    kRepaired,         // in place, with bytes changed
    kConverted,        // a copy written
    kRestored,         // in place, the 0x00 fill put back
    kAlreadySilent,    // padding-only or in place, with no byte of the padding to change
    kNothingToChange,  // a restore that found the 0x00 fill already there, or no padding
    kKept,             // an existing copy kept, as the question's answer chose
    kRefused,
    kFailed,
    kUnsearched,  // not a file: a folder that could not be searched
};
// Made from the last verdict, so that a new one at the end cannot be left out of the count.
inline constexpr std::size_t kVerdictCount = static_cast<std::size_t>(Verdict::kUnsearched) + 1;

// The files of a run by verdict, the headers fixed among them, and the restored ones whose
// padding was silent before.
struct RunTally {
    std::array<std::size_t, kVerdictCount> files{};
    std::size_t headersFixed = 0;
    std::size_t silentBeforeRestore = 0;
    // Whether every file was converted (repaired, joined, restored or left as it was already).
    bool allConverted = true;

    std::size_t Of(Verdict verdict) const { return files[static_cast<std::size_t>(verdict)]; }
};

// Why a file of an album was left as it stands, when the album's fate, not its own, decided.
enum class LeftBecause {
    kNone,
    kStoppedJoin,     // the join stopped at another track, and put every track back
    kPartJoined,      // the join stopped and could not put every track back
    kUnfinishedJoin,  // a join of its folder cut short before could not be finished
    kBusy,            // another join is working on its folder
};

// The file in hand: a file of a run file by file, or an album's folder.
struct StepEvent {
    std::filesystem::path subject;
    bool album = false;
    std::size_t number = 0;  // from 1
    std::size_t total = 0;   // 0 while a search is still finding files
};

// A candidate the intake refused, as soon as it is known (its place among the files comes
// with its FileDone).
struct RefusalEvent {
    const RunItem* item = nullptr;
    const dsf::Inspection* inspection = nullptr;
};

struct FileDoneEvent {
    const RunItem* item = nullptr;
    // The file as inspected: always in a search; in a run of listed items, none.
    const dsf::Inspection* inspection = nullptr;
    std::filesystem::path path;
    Verdict verdict = Verdict::kFailed;
    // What the conversion returned; for a refused file, nothing was converted.
    dsf::ConversionOutcome outcome;
    // In a run that joins albums: whether the file was joined, the cause its album was not
    // joined for (when the file has no failure of its own), and the sample count the file
    // has after the run (a copy's, or in place the file's own).
    std::optional<bool> joined;
    std::optional<dsf::JoinCause> albumCause;
    std::optional<std::uint64_t> sampleCount;
    LeftBecause left = LeftBecause::kNone;
    // With kStoppedJoin or kPartJoined: the file the join stopped at (a track, the journal, or
    // the folder), and its failure.
    std::filesystem::path stoppedAt;
    const dsf::ConversionOutcome* stoppedBy = nullptr;
    // Whether the file's own failure is to be told: not for the other tracks of a join that
    // stopped at one of them.
    bool tellsFailure = true;
};

// Why an album was not joined, as a fact.
struct AlbumNotJoinedEvent {
    std::filesystem::path folder;
    // The plan's cause, with the file it is about.
    std::optional<dsf::JoinCause> cause;
    std::filesystem::path causedBy;
    // Or the error that kept it from being planned or held (causedBy: the file, or empty or
    // the folder for the folder itself).
    std::error_code error;
    // Or a join cut short before that could not be finished.
    const dsf::InterruptedJoin* interrupted = nullptr;
    // Or a join that stopped: the file it stopped at (a track; the journal when
    // stoppedAtJournal; the folder when it could not be written), its failure, and the
    // error when not every track could be put back.
    bool stopped = false;
    bool stoppedAtJournal = false;
    std::filesystem::path stoppedAt;
    const dsf::ConversionOutcome* stoppedBy = nullptr;
    std::error_code undoError;
};

struct AlbumEvent {
    std::filesystem::path folder;
    std::size_t tracks = 0;
    std::size_t written = 0;  // tracks joined (copies written, or tracks joined in place)
    bool joined = false;
};

// Where a run's events go. Every call is on the thread that called RunConversion. What an
// event points to (the inspection, the failure a join stopped at) lives only as long as the
// call; the item lives as long as the request.
class RunSink {
  public:
    virtual ~RunSink() = default;
    virtual void Refused(const RefusalEvent&) {}
    virtual void Step(const StepEvent&) {}
    virtual void AlbumBegins(const AlbumEvent&) {}
    // A join cut short before, found in the album's folder, and what this run did about it.
    virtual void InterruptedJoinFound(const std::filesystem::path& /*folder*/,
                                      const dsf::InterruptedJoin&) {}
    virtual void AlbumNotJoined(const AlbumNotJoinedEvent&) {}
    virtual void FileDone(const FileDoneEvent&) {}
    virtual void AlbumDone(const AlbumEvent&) {}
    virtual void RunEnded(const RunTally&) {}
};

}  // namespace hushtail::engine
