// The join of an album in its own folder: the tracks it leaves must be the joined copies byte
// for byte, a second join must write nothing, and a join killed at any of its steps must end,
// once run again, with exactly the bytes of a join that was never stopped and no file of its
// own left behind. Then the journal's text, and what a later run does with a journal that
// is not whole or a track that changed after the kill.
#include "album_join_in_place.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "album_fixture.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "durable_steps.h"
#include "folder_lock.h"
#include "held_elsewhere.h"
#include "in_place_repair.h"
#include "join_journal.h"

namespace {

namespace fs = std::filesystem;
using albumtest::AlbumShape;
using albumtest::BytesThatDiffer;
using albumtest::kBlock;
using dsftest::Bytes;

// Tagged and untagged tracks, a zero run its writer counted, a track that ends on a block (and
// still moves, since it receives a fragment), and names whose natural order is not their
// bytes' ("2" before "10").
const AlbumShape kAlbum{
    "InPlace",
    2,
    1,
    {{5 * kBlock + 777, true, 30}, {2 * kBlock + 3000}, {kBlock}, {kBlock + 5, false}}};

// Every file in the folder, hidden ones too, by name; a folder in it by its name and a slash.
std::map<std::string, Bytes> FolderContents(const fs::path& folder) {
    std::map<std::string, Bytes> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            contents[name + "/"] = {};
        } else {
            contents[name] = dsftest::ReadFile(entry.path());
        }
    }
    return contents;
}

std::vector<fs::path> WriteAlbum(const fs::path& folder) {
    std::vector<fs::path> paths = albumtest::WriteAlbum(kAlbum, folder);
    // 10.dsf after 02.dsf and 03.dsf: the last track, by its name's number.
    fs::rename(paths.back(), folder / "10.dsf");
    paths.back() = folder / "10.dsf";
    return paths;
}

dsf::InPlaceJoin Join(const std::vector<fs::path>& paths, dsf::InPlaceJoinOptions options = {}) {
    dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);
    EXPECT_FALSE(join.error) << join.error.message();
    EXPECT_TRUE(join.plan.Joined());
    return join;
}

// The folder as a join that nobody stopped leaves it.
std::map<std::string, Bytes> UninterruptedJoin(const fs::path& folder) {
    Join(WriteAlbum(folder));
    return FolderContents(folder);
}

TEST(InPlaceJoin, TheTracksBecomeTheJoinedCopiesAndNothingElseIsLeft) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    std::vector<Bytes> originals;
    for (const fs::path& path : paths) {
        originals.push_back(dsftest::ReadFile(path));
    }
    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbum(paths, error);
    ASSERT_TRUE(plan.Joined());
    dsf::CopyRequest request;
    request.outputFolder = dir / "copies";
    const std::vector<dsf::JoinedTrack> copies = dsf::WriteJoinedCopies(plan, request);

    const dsf::InPlaceJoin join = Join(paths);

    ASSERT_EQ(join.tracks.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const Bytes joined = dsftest::ReadFile(paths[i]);
        EXPECT_TRUE(joined == dsftest::ReadFile(copies[i].outcome.output));
        ASSERT_TRUE(join.tracks[i].outcome.Converted());
        EXPECT_EQ(join.tracks[i].outcome.changedBytes, BytesThatDiffer(originals[i], joined));
        EXPECT_EQ(copies[i].outcome.changedBytes, join.tracks[i].outcome.changedBytes);
        EXPECT_EQ(join.tracks[i].sampleCount, albumtest::SampleCountOf(joined));
    }
    EXPECT_EQ(FolderContents(dir / "album").size(), paths.size());
    EXPECT_FALSE(join.interrupted.found);
}

TEST(InPlaceJoin, ASecondJoinChangesNoByteAndRewritesNoFile) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    Join(paths);
    const std::map<std::string, Bytes> once = FolderContents(dir / "album");
    std::vector<fs::file_time_type> times;
    for (const fs::path& path : paths) {
        times.push_back(fs::last_write_time(path));
    }

    const dsf::InPlaceJoin again = Join(paths);

    EXPECT_EQ(FolderContents(dir / "album"), once);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_TRUE(again.tracks[i].outcome.Converted()) << paths[i];
        EXPECT_EQ(again.tracks[i].outcome.changedBytes, 0u) << paths[i];
        EXPECT_TRUE(dsf::MovesNothing(again.plan, again.plan.tracks[i])) << paths[i];
        EXPECT_EQ(fs::last_write_time(paths[i]), times[i]) << paths[i];
    }
}

TEST(InPlaceJoin, ASourceThatChangesBeforeTheReplacementStopsTheWholeJoin) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    dsf::InPlaceJoinOptions options;
    Bytes changed = dsftest::ReadFile(paths[2]);
    changed[albumtest::kHeaderSize + 5] ^= 0x5a;
    options.atStep = [&](dsf::JoinStep step, std::size_t track) {
        if (step == dsf::JoinStep::kTrackWritten && track == 0) {
            dsftest::WriteFile(paths[2], changed);
            fs::last_write_time(paths[2], fs::last_write_time(paths[2]) + std::chrono::seconds(5));
        }
    };
    std::map<std::string, Bytes> expected = FolderContents(dir / "album");
    expected["03.dsf"] = changed;

    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);

    for (const dsf::JoinedTrack& track : join.tracks) {
        EXPECT_FALSE(track.outcome.Converted());
        EXPECT_EQ(track.outcome.cause, dsf::FailureCause::kChangedWhileRepaired);
    }
    EXPECT_EQ(FolderContents(dir / "album"), expected);
}

#if !defined(_WIN32)

TEST(InPlaceJoin, EachTrackKeepsItsPermissionsAndOnRequestItsTime) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    fs::permissions(paths[1],
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
    for (const fs::path& path : paths) {
        fs::last_write_time(path, time);
    }
    dsf::InPlaceJoinOptions options;
    options.keepModificationTime = true;

    Join(paths, options);

    struct stat status {};
    ASSERT_EQ(::stat(paths[1].c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    for (const fs::path& path : paths) {
        EXPECT_EQ(fs::last_write_time(path), time) << path;
    }
}

// A moved track is a new file: under another name, the old track would stay.
TEST(InPlaceJoin, AnAlbumWithALinkedTrackIsNotJoined) {
    dsftest::TempDir dir;
    const std::vector<fs::path> hardLinked = WriteAlbum(dir / "hard");
    fs::create_hard_link(hardLinked[1], dir / "elsewhere.dsf");
    std::vector<fs::path> symbolic = WriteAlbum(dir / "symbolic");
    fs::rename(symbolic[2], dir / "target.dsf");
    fs::create_symlink(dir / "target.dsf", symbolic[2]);

    for (const auto& [paths, linked] :
         {std::pair{hardLinked, hardLinked[1]}, std::pair{symbolic, symbolic[2]}}) {
        const std::map<std::string, Bytes> before = FolderContents(paths[0].parent_path());
        const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths);
        EXPECT_EQ(join.plan.notJoined, dsf::JoinCause::kLinked);
        EXPECT_EQ(join.plan.causedBy, linked);
        EXPECT_TRUE(join.tracks.empty());
        EXPECT_EQ(FolderContents(paths[0].parent_path()), before);
    }
}

// Every step a join takes, from a join that nobody stops.
std::vector<std::pair<dsf::JoinStep, std::size_t>> StepsOfAJoin(const fs::path& folder) {
    std::vector<std::pair<dsf::JoinStep, std::size_t>> steps;
    dsf::InPlaceJoinOptions options;
    options.atStep = [&](dsf::JoinStep step, std::size_t track) {
        steps.emplace_back(step, track);
    };
    Join(WriteAlbum(folder), options);
    return steps;
}

// Joins the album in a child process that is killed (SIGKILL, as kill -9) at its stop-th step.
void JoinKilledAt(const std::vector<fs::path>& paths, std::size_t stop) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::size_t step = 0;
        dsf::InPlaceJoinOptions options;
        options.atStep = [&](dsf::JoinStep, std::size_t) {
            if (step++ == stop) {
                ::raise(SIGKILL);
            }
        };
        dsf::JoinAlbumInPlace(paths, options);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << stop;
}

TEST(InPlaceJoinKilled, AtEveryStepTheNextJoinEndsWithTheBytesOfOneNeverStopped) {
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> expected = UninterruptedJoin(dir / "expected");
    const auto steps = StepsOfAJoin(dir / "steps");
    // A track written per track, the journal, an original kept aside and a track replaced per
    // track, the journal gone.
    ASSERT_EQ(steps.size(), 3 * kAlbum.tracks.size() + 2);

    for (std::size_t stop = 0; stop < steps.size(); ++stop) {
        SCOPED_TRACE("killed at step " + std::to_string(stop));
        const fs::path folder = dir / ("killed" + std::to_string(stop));
        const std::vector<fs::path> paths = WriteAlbum(folder);
        JoinKilledAt(paths, stop);
        // In between, every track is a DSF file whose padding can be found.
        for (const fs::path& path : paths) {
            EXPECT_TRUE(dsf::InspectDsf(path, {}, false).IsAccepted()) << path;
        }

        const dsf::InPlaceJoin again = Join(paths);

        // Killed once the journal was gone, it had nothing left to do.
        EXPECT_EQ(again.interrupted.found, stop + 1 < steps.size());
        EXPECT_FALSE(again.interrupted.problem);
        EXPECT_EQ(FolderContents(folder), expected);
    }
}

// Copies of an album whose join in place is half done would copy a fragment twice, or lose
// it: the album is not joined until a join in place finishes.
TEST(InPlaceJoinKilled, AHalfJoinedAlbumIsNotPlannedForCopies) {
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> expected = UninterruptedJoin(dir / "expected");
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    JoinKilledAt(paths, kAlbum.tracks.size() + 2);  // two tracks replaced

    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbum(paths, error);

    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(plan.notJoined, dsf::JoinCause::kInterruptedJoin);
    EXPECT_EQ(plan.causedBy, dsf::JournalPathIn(dir / "album"));
    // Nor is any track copied on its own: a copy would keep the doubled or missing fragment.
    for (const dsf::SilenceMode mode : {dsf::SilenceMode::kTail, dsf::SilenceMode::kPaddingOnly}) {
        dsf::CopyRequest request;
        request.outputFolder = dir / "copies";
        request.mode = mode;
        const dsf::ConversionOutcome copy = dsf::WriteSilencedCopy(paths[0], request);
        EXPECT_EQ(copy.cause, dsf::FailureCause::kUnfinishedJoin);
        EXPECT_FALSE(fs::exists(copy.output));
    }
    Join(paths);
    EXPECT_EQ(FolderContents(dir / "album"), expected);
}

struct ChangeAfterKill {
    const char* name;
    std::size_t killedAt;  // the step, as StepsOfAJoin counts them
    std::size_t changed;   // the track a tagger rewrites after the kill
    bool finished;         // else undone
};

// A join cut short and a track changed before the next run. A source changed before its
// replacement would lose its fragment, or double it, if the join were finished: every other
// track is put back as it was, and the changed one keeps its change. A joined track changed
// once in place keeps the album whole when the others are joined too. n = 4 tracks: steps 0-3
// write them, 4 is the journal, then an original kept aside and a track replaced, in turn.
TEST(InPlaceJoinKilled, ATrackChangedAfterTheKillKeepsItsChangeAndTheAlbumStaysWhole) {
    ASSERT_EQ(kAlbum.tracks.size(), 4u);
    const ChangeAfterKill cases[] = {
        {"NoTrackReplacedYet", 4, 3, false},
        {"OneOriginalAsideAnotherChanged", 5, 3, false},
        {"OneReplacedAnotherChanged", 6, 2, false},
        {"AllButOneReplacedTheLastChanged", 10, 3, false},
        {"TwoReplacedTheFirstChanged", 8, 0, true},
    };
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> joined = UninterruptedJoin(dir / "expected");
    for (const ChangeAfterKill& change : cases) {
        SCOPED_TRACE(change.name);
        const fs::path folder = dir / change.name;
        const std::vector<fs::path> paths = WriteAlbum(folder);
        std::map<std::string, Bytes> expected = change.finished ? joined : FolderContents(folder);
        JoinKilledAt(paths, change.killedAt);
        ASSERT_TRUE(fs::exists(dsf::JournalPathIn(folder)));
        const fs::path& changed = paths[change.changed];
        Bytes retagged = dsftest::ReadFile(changed);
        retagged.push_back('!');
        dsftest::WriteFile(changed, retagged);
        expected[changed.filename().string()] = retagged;

        const dsf::InterruptedJoin settled = dsf::FinishInterruptedJoin(folder);

        EXPECT_FALSE(settled.problem);
        EXPECT_EQ(settled.causedBy, change.finished ? fs::path() : changed);
        EXPECT_EQ(settled.finished > 0, change.finished);
        EXPECT_EQ(FolderContents(folder), expected);
    }
}

// Killed once every track was replaced and the originals were being removed, the join can
// only be finished, whatever changed since.
TEST(InPlaceJoinKilled, OnceTheOriginalsGoTheJoinIsFinished) {
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> expected = UninterruptedJoin(dir / "expected");
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    JoinKilledAt(paths, 3 * kAlbum.tracks.size());       // the last track replaced
    fs::remove(dsf::KeptTrackPathIn(dir / "album", 0));  // as if the removal had begun

    const dsf::InterruptedJoin settled = dsf::FinishInterruptedJoin(dir / "album");

    EXPECT_FALSE(settled.problem);
    EXPECT_EQ(FolderContents(dir / "album"), expected);
}

// What another program does to a track while the join writes its journal, when every track
// was already read and checked.
struct ChangeWhileJournaled {
    const char* name;
    std::function<void(const fs::path& track)> change;
    bool stopsTheJoin;
};

// Each track is checked again just before it is replaced: a change made meanwhile is kept,
// and stops the join with every other track as it was.
TEST(InPlaceJoin, AChangeMadeWhileTheJournalIsWrittenIsKept) {
    const ChangeWhileJournaled cases[] = {
        {"Retagged",
         [](const fs::path& track) {
             Bytes bytes = dsftest::ReadFile(track);
             bytes.push_back('!');
             dsftest::WriteFile(track, bytes);
         },
         true},
        {"TouchedWithinTheSecond",
         [](const fs::path& track) {
             fs::last_write_time(track, fs::last_write_time(track) + std::chrono::nanoseconds(1));
         },
         true},
        {"DeletedAndMadeAgain",
         [](const fs::path& track) {
             const Bytes bytes = dsftest::ReadFile(track);
             fs::remove(track);
             dsftest::WriteFile(track, bytes);
         },
         true},
        {"RenamedAway",
         [](const fs::path& track) { fs::rename(track, track.parent_path() / "moved.dsf"); }, true},
#if !defined(_WIN32)
        {"MadePrivate",
         [](const fs::path& track) {
             fs::permissions(track, fs::perms::owner_read | fs::perms::owner_write);
         },
         false},
#endif
    };
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> joined = UninterruptedJoin(dir / "expected");
    for (const ChangeWhileJournaled& change : cases) {
        SCOPED_TRACE(change.name);
        const fs::path folder = dir / change.name;
        const std::vector<fs::path> paths = WriteAlbum(folder);
        const std::map<std::string, Bytes> before = FolderContents(folder);
        dsf::InPlaceJoinOptions options;
        options.atStep = [&](dsf::JoinStep step, std::size_t) {
            if (step == dsf::JoinStep::kJournalWritten) {
                change.change(paths[2]);
            }
        };
        std::map<std::string, Bytes> changed = before;
        if (fs::exists(paths[2])) {
            changed.erase("03.dsf");
        }

        const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);

        EXPECT_EQ(join.stopped, change.stopsTheJoin);
        if (!change.stopsTheJoin) {
            EXPECT_EQ(FolderContents(folder), joined);
#if !defined(_WIN32)
            struct stat status {};
            ASSERT_EQ(::stat(paths[2].c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0600u);
#endif
            continue;
        }
        EXPECT_EQ(join.stoppedBy, 2u);
        EXPECT_FALSE(join.undoError);
        for (const dsf::JoinedTrack& track : join.tracks) {
            EXPECT_FALSE(track.outcome.Converted());
        }
        std::map<std::string, Bytes> now = FolderContents(folder);
        for (const auto& [name, bytes] : before) {
            if (name != "03.dsf") {
                EXPECT_TRUE(now[name] == bytes) << name;
            }
        }
        EXPECT_FALSE(fs::exists(dsf::JournalPathIn(folder)));
        EXPECT_EQ(now.size(), before.size());
    }
}

// A track whose replacement the system refuses (on Windows, one a player holds open; here, a
// folder in the way of its original's place) puts every track back, whichever it is.
TEST(InPlaceJoin, AReplacementThatFailsPutsEveryTrackBack) {
    dsftest::TempDir dir;
    for (std::size_t refused = 0; refused < kAlbum.tracks.size(); ++refused) {
        SCOPED_TRACE("track " + std::to_string(refused) + " refused");
        const fs::path folder = dir / ("refused" + std::to_string(refused));
        const std::vector<fs::path> paths = WriteAlbum(folder);
        const std::map<std::string, Bytes> before = FolderContents(folder);
        dsf::InPlaceJoinOptions options;
        options.atStep = [&](dsf::JoinStep step, std::size_t) {
            if (step == dsf::JoinStep::kJournalWritten) {
                fs::create_directories(dsf::KeptTrackPathIn(folder, refused) / "in the way");
            }
        };

        const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);

        EXPECT_TRUE(join.stopped);
        EXPECT_EQ(join.stoppedBy, refused);
        EXPECT_FALSE(join.undoError) << join.undoError.message();
        for (const dsf::JoinedTrack& track : join.tracks) {
            EXPECT_FALSE(track.outcome.Converted());
            EXPECT_TRUE(track.outcome.error);
        }
        fs::remove_all(dsf::KeptTrackPathIn(folder, refused));
        EXPECT_EQ(FolderContents(folder), before);
    }
}

#endif

TEST(InPlaceJoinJournal, AJournalThatIsNotWholeLeavesTheFolderAsItIs) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    const dsf::JournalEntry entry{
        dsf::JoinedTrackPathIn({}, 0), "01.dsf", {}, dsf::KeptTrackPathIn({}, 0), {}};
    std::string text = dsf::JournalText({entry});
    text.resize(text.size() - 3);  // its last line cut short
    dsftest::WriteFile(dsf::JournalPathIn(dir / "album"), Bytes(text.begin(), text.end()));
    dsftest::WriteFile(dsf::JoinedTrackPathIn(dir / "album", 0), Bytes(100, 0x69));
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");

    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths);

    EXPECT_EQ(join.interrupted.problem, dsf::InterruptedJoinProblem::kJournalUnreadable);
    EXPECT_EQ(join.interrupted.causedBy, dsf::JournalPathIn(dir / "album"));
    EXPECT_TRUE(join.tracks.empty());
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

TEST(InPlaceJoinJournal, JoinedTracksWithoutAJournalAreRemovedAndTheSourcesKept) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    dsftest::WriteFile(dsf::JoinedTrackPathIn(dir / "album", 1), Bytes(100, 0x69));
    // A journal never renamed into place.
    dsftest::WriteFile(dir / "album" / ".hushtail-join.tmp", Bytes(10, 'x'));
    // Not a name a join writes.
    dsftest::WriteFile(dir / "album" / ".hushtail-join-1b.tmp", Bytes(10, 'y'));

    const dsf::InterruptedJoin interrupted = dsf::FinishInterruptedJoin(dir / "album");

    EXPECT_TRUE(interrupted.found);
    EXPECT_EQ(interrupted.discarded, 2u);
    EXPECT_EQ(FolderContents(dir / "album").size(), paths.size() + 1);
}

struct JournalCase {
    const char* name;
    std::string text;
};

TEST(InPlaceJoinJournal, OnlyAWholeJournalOfSafeNamesIsRead) {
    const std::vector<dsf::JournalEntry> entries = {
        {".hushtail-join-0.tmp",
         "01 one, two.dsf",
         {123456, -5, 999999999},
         ".hushtail-kept-0.tmp",
         {654321, 7, 1}},
        {".hushtail-join-12.tmp",
         "line\nbreak\xff.DSF",
         {0, 1 << 30, 0},
         ".hushtail-kept-12.tmp",
         {}},
    };
    const std::string whole = dsf::JournalText(entries);
    EXPECT_EQ(dsf::JournalEntriesOf(whole), entries);
    // Read from the first version's journal, entries are written back in that version.
    const std::vector<dsf::JournalEntry> firstVersion = {
        {".hushtail-join-0.tmp", "01.dsf", {1, 2, 3}, {}, {}}};
    EXPECT_TRUE(dsf::JournalText(firstVersion).starts_with("dsf-hushtail join journal 1\n"));
    EXPECT_EQ(dsf::JournalEntriesOf(dsf::JournalText(firstVersion)), firstVersion);

    const std::string first = whole.substr(0, whole.find('\n') + 1);
    const std::string hexName = "30312e647366";      // 01.dsf
    const std::string notes = "6e6f7465732e747874";  // notes.txt
    const std::string joinedName = "2e687573687461696c2d6a6f696e2d302e746d70";
    const std::string keptName = "2e687573687461696c2d6b6570742d302e746d70";
    const std::string otherKept = "2e687573687461696c2d6b6570742d312e746d70";
    const std::string stamps = " 1 2 3 4 5 6\n";
    const auto line = [&](const std::string& joined, const std::string& track,
                          const std::string& kept) {
        return joined + " " + track + " " + kept + stamps;
    };
    const JournalCase cases[] = {
        {"Empty", ""},
        {"WithoutItsLastLine", whole.substr(0, whole.rfind("end"))},
        {"CountWrong", first + "end 1\n"},
        {"SomethingAfterTheEnd", whole + "x"},
        {"FirstLineWrong", "journal\nend 0\n"},
        {"NameWithAFolder", first + line(joinedName, "2e2e2f782e647366", keptName) + "end 1\n"},
        {"JoinedNameNotAJoinsOwn", first + line(hexName, hexName, keptName) + "end 1\n"},
        {"TrackNotADsfFile", first + line(joinedName, notes, keptName) + "end 1\n"},
        {"KeptNameNotAJoinsOwn", first + line(joinedName, hexName, notes) + "end 1\n"},
        {"OneNameTwice", first + line(joinedName, hexName, keptName) +
                             line(joinedName, hexName, otherKept) + "end 2\n"},
        {"NotHex", first + line(joinedName, "3g", keptName) + "end 1\n"},
        {"FieldMissing",
         first + joinedName + " " + hexName + " " + keptName + " 1 2 3 4 5\nend 1\n"},
    };
    for (const JournalCase& journal : cases) {
        EXPECT_FALSE(dsf::JournalEntriesOf(journal.text).has_value()) << journal.name;
    }
}

// A journal that names a file of the folder that no join writes is not followed: the file is
// left as it is, and so is the album.
TEST(InPlaceJoinJournal, APlantedJournalRenamesNothingOverAnotherFile) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    dsftest::WriteFile(dir / "album" / "notes.txt", Bytes{'m', 'y', ' ', 'n', 'o', 't', 'e', 's'});
    dsftest::WriteFile(dsf::JoinedTrackPathIn(dir / "album", 0), Bytes(100, 0x69));
    const std::string planted =
        "dsf-hushtail join journal 2\n"
        "2e687573687461696c2d6a6f696e2d302e746d70 6e6f7465732e747874 "
        "2e687573687461696c2d6b6570742d302e746d70 8 1 2 100 3 4\nend 1\n";
    dsftest::WriteFile(dsf::JournalPathIn(dir / "album"), Bytes(planted.begin(), planted.end()));
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");

    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths);

    EXPECT_EQ(join.interrupted.problem, dsf::InterruptedJoinProblem::kJournalUnreadable);
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

#if !defined(_WIN32)

// A join cut short by the version that kept no originals is still finished.
TEST(InPlaceJoinKilled, AJournalOfTheFirstVersionIsFinished) {
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> expected = UninterruptedJoin(dir / "expected");
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    JoinKilledAt(paths, kAlbum.tracks.size());  // the journal written, nothing replaced
    std::error_code error;
    std::vector<dsf::JournalEntry> entries = *dsf::ReadJournal(dir / "album", error);
    std::string text = "dsf-hushtail join journal 1\n";
    for (const dsf::JournalEntry& entry : entries) {
        const std::string line = dsf::JournalText({entry});
        const std::size_t from = line.find('\n') + 1;
        std::istringstream fields(line.substr(from));
        std::string joined, track, kept, size, seconds, nanoseconds;
        fields >> joined >> track >> kept >> size >> seconds >> nanoseconds;
        text += joined + " " + track + " " + size + " " + seconds + " " + nanoseconds + "\n";
    }
    text += "end " + std::to_string(entries.size()) + "\n";
    dsftest::WriteFile(dsf::JournalPathIn(dir / "album"), Bytes(text.begin(), text.end()));

    const dsf::InterruptedJoin settled = dsf::FinishInterruptedJoin(dir / "album");

    EXPECT_FALSE(settled.problem);
    EXPECT_EQ(settled.finished, paths.size());
    EXPECT_EQ(FolderContents(dir / "album"), expected);
}

#endif

// A shell gives 1, 10, 11, 2; the window's rows may be in any order: the album's order is
// the natural order of its names, in the join itself.
TEST(InPlaceJoin, TheTracksAreJoinedInTheNaturalOrderOfTheirNamesWhateverOrderTheyComeIn) {
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> expected = UninterruptedJoin(dir / "expected");
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    const std::vector<fs::path> shellOrder = {paths[3], paths[0], paths[2], paths[1]};

    std::error_code error;
    const dsf::AlbumPlan plan = dsf::PlanAlbum(shellOrder, error);
    ASSERT_TRUE(plan.Joined());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(plan.sources[i].path, paths[i]);
    }
    const dsf::InPlaceJoin join = Join(shellOrder);

    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(join.tracks[i].outcome.source, paths[i]);
    }
    EXPECT_EQ(FolderContents(dir / "album"), expected);
}

// The journal's bytes are on the disk before it takes its name, and its name before the first
// track is replaced; every joined track is on the disk before the journal names it.
TEST(InPlaceJoin, EachStepIsOnTheDiskBeforeTheNextReliesOnIt) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    const fs::path folder = dir / "album";
    const fs::path journalWritten = folder / ".hushtail-join.tmp";
    std::vector<std::pair<dsf::DurableStep, fs::path>> steps;
    dsf::ObserveDurableSteps(
        [&](dsf::DurableStep step, const fs::path& path) { steps.emplace_back(step, path); });
    Join(paths);
    dsf::ObserveDurableSteps(nullptr);

    const auto at = [&](dsf::DurableStep step, const fs::path& path) {
        const auto found = std::find(steps.begin(), steps.end(), std::pair(step, path));
        EXPECT_NE(found, steps.end()) << path;
        return found - steps.begin();
    };
    const auto journalSynced = at(dsf::DurableStep::kFileSynced, journalWritten);
    const auto journalNamed = at(dsf::DurableStep::kRenamed, journalWritten);
    const auto firstTrackTouched =
        std::find_if(steps.begin(), steps.end(),
                     [&](const auto& step) {
                         return (step.first == dsf::DurableStep::kLinked ||
                                 step.first == dsf::DurableStep::kRenamed) &&
                                step.second.extension() == ".dsf";
                     }) -
        steps.begin();
    const auto folderSyncedAfterNaming =
        std::find(steps.begin() + journalNamed, steps.end(),
                  std::pair(dsf::DurableStep::kFolderSynced, folder)) -
        steps.begin();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_LT(at(dsf::DurableStep::kFileSynced, dsf::JoinedTrackPathIn(folder, i)),
                  journalSynced);
    }
    EXPECT_LT(journalSynced, journalNamed);
    EXPECT_LT(journalNamed, folderSyncedAfterNaming);
    EXPECT_LT(folderSyncedAfterNaming, firstTrackTouched);
    ASSERT_LT(firstTrackTouched, static_cast<std::ptrdiff_t>(steps.size()));
}

// Another join working on the folder: this one waits for its bound, then touches nothing, not
// even what looks like the other's leftovers.
TEST(InPlaceJoin, AFolderThatAnotherJoinHoldsIsLeftAsItIs) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    dsftest::WriteFile(dsf::JoinedTrackPathIn(dir / "album", 1), Bytes(100, 0x69));
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");
    dsftest::HeldElsewhere other(dir / "album");
    ASSERT_FALSE(other.Held());
    dsf::InPlaceJoinOptions options;
    options.lockWait = std::chrono::milliseconds(50);

    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);

    EXPECT_FALSE(join.error);
    EXPECT_EQ(join.plan.notJoined, dsf::JoinCause::kBusy);
    EXPECT_EQ(join.plan.causedBy, dir / "album");
    EXPECT_TRUE(join.tracks.empty());
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

// A joined track that cannot be made beside its source is the folder's failure: the user must
// let this program write the folder, not the track.
TEST(InPlaceJoin, AJoinedTrackThatCannotBeMadeNamesTheFolder) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    fs::create_directories(dsf::JoinedTrackPathIn(dir / "album", 0) / "in the way");
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");

    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths);

    ASSERT_TRUE(join.stopped);
    ASSERT_EQ(join.stoppedBy, 0u);
    EXPECT_EQ(join.tracks[0].outcome.Subject(), dir / "album");
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

#if !defined(_WIN32)

// A track changed once every joined track is written, before the journal: the join stops.
TEST(InPlaceJoin, ATrackChangedOnceAllAreWrittenStopsTheJoin) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");
    dsf::InPlaceJoinOptions options;
    options.atStep = [&](dsf::JoinStep step, std::size_t track) {
        if (step == dsf::JoinStep::kTrackWritten && track + 1 == paths.size()) {
            fs::last_write_time(paths[0],
                                fs::last_write_time(paths[0]) + std::chrono::nanoseconds(1));
        }
    };

    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);

    EXPECT_TRUE(join.stopped);
    EXPECT_EQ(join.stoppedBy, 0u);
    EXPECT_FALSE(fs::exists(dsf::JournalPathIn(dir / "album")));
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

// A track its owner made read-only is not one this program may write, whoever runs it: the
// join stops before it writes anything.
TEST(InPlaceJoin, ATrackMadeReadOnlyStopsTheJoin) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    fs::permissions(paths[1],
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");

    const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths);

    ASSERT_TRUE(join.stopped);
    EXPECT_EQ(join.stoppedBy, 1u);
    EXPECT_EQ(join.tracks[1].outcome.error, std::errc::permission_denied);
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

// More tracks than the process may hold open: the album is not joined, and its tracks are left
// for the repair one by one. In a child, whose lowered limit cannot be raised again.
TEST(InPlaceJoin, AnAlbumOfMoreTracksThanMayBeOpenAtOnceIsNotJoined) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit few{40, 40};
        ::setrlimit(RLIMIT_NOFILE, &few);
        const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths);
        ::_exit(join.plan.notJoined == dsf::JoinCause::kTooManyTracks && join.tracks.empty() ? 0
                                                                                             : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

// A plain repair in place of a folder whose join was cut short finishes that join first: had
// it repaired the tracks, the next join would take them for a user's change and lose their
// fragments.
TEST(InPlaceJoinKilled, ARepairInPlaceSettlesTheJoinFirst) {
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> expected = UninterruptedJoin(dir / "expected");
    // Each track opened by its name, or (as the command line repairs what it inspected) all
    // of them opened before the first repair, whose settling replaces the others.
    for (const bool openedFirst : {false, true}) {
        for (const std::size_t stop : {kAlbum.tracks.size(), kAlbum.tracks.size() + 4}) {
            SCOPED_TRACE("killed at step " + std::to_string(stop) +
                         (openedFirst ? ", opened first" : ""));
            const fs::path folder =
                dir / ("killed" + std::to_string(stop) + (openedFirst ? "opened" : ""));
            const std::vector<fs::path> paths = WriteAlbum(folder);
            JoinKilledAt(paths, stop);

            std::vector<dsf::RegularFile> opened(paths.size());
            for (std::size_t i = 0; openedFirst && i < paths.size(); ++i) {
                ASSERT_FALSE(opened[i].Open(paths[i], dsf::RegularFile::Access::kReadWrite));
            }
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const dsf::ConversionOutcome repaired =
                    openedFirst ? dsf::RepairInPlace(paths[i], opened[i])
                                : dsf::RepairInPlace(paths[i]);
                // A track another repair's settling replaced since it was opened is no longer
                // the file that was read: it is never written, and left for the next run.
                EXPECT_TRUE(repaired.Converted() ||
                            (i > 0 && openedFirst &&
                             repaired.cause == dsf::FailureCause::kChangedWhileRepaired))
                    << paths[i];
                opened[i].Close();
            }
            EXPECT_FALSE(fs::exists(dsf::JournalPathIn(folder)));
            Join(paths);

            EXPECT_EQ(FolderContents(folder), expected);
        }
    }
}

#endif

TEST(InPlaceJoinJournal, ARepairInPlaceLeavesAFolderWhoseJoinCannotBeSettled) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    dsftest::WriteFile(dsf::JournalPathIn(dir / "album"), Bytes{'x'});
    const std::map<std::string, Bytes> before = FolderContents(dir / "album");

    const dsf::ConversionOutcome repaired = dsf::RepairInPlace(paths[0]);

    EXPECT_FALSE(repaired.Converted());
    EXPECT_EQ(repaired.cause, dsf::FailureCause::kUnfinishedJoin);
    EXPECT_EQ(FolderContents(dir / "album"), before);
}

TEST(InPlaceJoin, TwoJoinsOfOneAlbumAtOnceEndAsOneJoin) {
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> expected = UninterruptedJoin(dir / "expected");
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");

    dsf::InPlaceJoin first, second;
    std::thread other([&] { first = dsf::JoinAlbumInPlace(paths); });
    second = dsf::JoinAlbumInPlace(paths);
    other.join();

    EXPECT_FALSE(first.error) << first.error.message();
    EXPECT_FALSE(second.error) << second.error.message();
    EXPECT_EQ(FolderContents(dir / "album"), expected);
}

#if defined(_WIN32)

// A player's handle on a track: others may read the track, and write it where the player
// shares writing, but nobody may rename or delete it while the handle is open.
class PlayerHandle {
  public:
    PlayerHandle() = default;
    PlayerHandle(const PlayerHandle&) = delete;
    PlayerHandle& operator=(const PlayerHandle&) = delete;
    ~PlayerHandle() { Release(); }

    bool Open(const fs::path& track, DWORD sharing) {
        handle_ = ::CreateFileW(track.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle_ != INVALID_HANDLE_VALUE;
    }
    void Release() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

struct HeldByAPlayer {
    const char* name;
    DWORD sharing;
    // When the player opens the track: before the join, or at this step of it.
    std::optional<dsf::JoinStep> opensAt;
};

// A track that a player holds open without delete sharing can never take its joined form: the
// join stops with every track as it was and nothing of its own left, not even a second name of
// the held track (which it could not remove, and which would make the track look linked to
// the next join); once the player lets go, the next join joins the album as if never stopped.
// Held from the start, the join stops before it writes anything; a player that cannot share
// writing is met when the join opens the track for writing.
TEST(InPlaceJoin, ATrackAPlayerHoldsWithoutDeleteSharingStopsTheJoinWithEveryTrackAsItWas) {
    const HeldByAPlayer cases[] = {
        {"SharesReadingAndWriting", FILE_SHARE_READ | FILE_SHARE_WRITE, std::nullopt},
        {"SharesReadingOnly", FILE_SHARE_READ, std::nullopt},
        {"OpenedWhileTheJournalIsWritten", FILE_SHARE_READ | FILE_SHARE_WRITE,
         dsf::JoinStep::kJournalWritten},
    };
    dsftest::TempDir dir;
    const std::map<std::string, Bytes> joined = UninterruptedJoin(dir / "expected");
    for (const HeldByAPlayer& held : cases) {
        for (std::size_t k = 0; k < kAlbum.tracks.size(); ++k) {
            SCOPED_TRACE(std::string(held.name) + ", track " + std::to_string(k) + " held");
            const fs::path folder = dir / (held.name + std::to_string(k));
            const std::vector<fs::path> paths = WriteAlbum(folder);
            const std::map<std::string, Bytes> before = FolderContents(folder);
            PlayerHandle player;
            if (!held.opensAt) {
                ASSERT_TRUE(player.Open(paths[k], held.sharing));
            }
            std::size_t steps = 0;
            dsf::InPlaceJoinOptions options;
            options.atStep = [&](dsf::JoinStep step, std::size_t) {
                ++steps;
                if (step == held.opensAt) {
                    ASSERT_TRUE(player.Open(paths[k], held.sharing));
                }
            };

            const dsf::InPlaceJoin join = dsf::JoinAlbumInPlace(paths, options);

            EXPECT_FALSE(join.error) << join.error.message();
            EXPECT_TRUE(join.stopped);
            EXPECT_EQ(join.stoppedBy, k);
            EXPECT_FALSE(join.undoError) << join.undoError.message();
            for (const dsf::JoinedTrack& track : join.tracks) {
                EXPECT_FALSE(track.outcome.Converted()) << track.outcome.source;
                EXPECT_TRUE(track.outcome.error) << track.outcome.source;
            }
            if (!held.opensAt) {
                EXPECT_EQ(steps, 0u) << "the join wrote before it met the held track";
            }
            EXPECT_EQ(FolderContents(folder), before);
            player.Release();

            const dsf::InPlaceJoin again = Join(paths);

            EXPECT_FALSE(again.interrupted.found);
            EXPECT_EQ(FolderContents(folder), joined);
        }
    }
}

#endif

}  // namespace
