// The join of an album in its own folder: the tracks it leaves must be the joined copies byte
// for byte, a second join must write nothing, and a join killed at any of its steps must end,
// once run again, with exactly the bytes of a join that was never stopped and no file of its
// own left behind. Then the journal's text, and what a later run does with a journal that
// is not whole or a track that changed after the kill.
#include "album_join_in_place.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "album_fixture.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "join_journal.h"

namespace {

namespace fs = std::filesystem;
using albumtest::AlbumShape;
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

// Every file in the folder, hidden ones too, by name.
std::map<std::string, Bytes> FolderContents(const fs::path& folder) {
    std::map<std::string, Bytes> contents;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        contents[entry.path().filename().string()] = dsftest::ReadFile(entry.path());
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

std::uint64_t BytesThatDiffer(const Bytes& before, const Bytes& after) {
    std::uint64_t count =
        before.size() > after.size() ? before.size() - after.size() : after.size() - before.size();
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        count += before[i] != after[i] ? 1 : 0;
    }
    return count;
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
    // A track written per track, the journal, a track replaced per track, the journal gone.
    ASSERT_EQ(steps.size(), 2 * kAlbum.tracks.size() + 2);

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
    Join(paths);
    EXPECT_EQ(FolderContents(dir / "album"), expected);
}

TEST(InPlaceJoinKilled, ATrackChangedAfterTheKillKeepsItsChange) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    // Killed with the journal in place and no track replaced yet.
    JoinKilledAt(paths, kAlbum.tracks.size());
    ASSERT_TRUE(fs::exists(dsf::JournalPathIn(dir / "album")));
    Bytes retagged = dsftest::ReadFile(paths[3]);
    retagged.push_back('!');
    dsftest::WriteFile(paths[3], retagged);

    const dsf::InPlaceJoin again = dsf::JoinAlbumInPlace(paths);

    EXPECT_EQ(again.interrupted.problem, dsf::InterruptedJoinProblem::kTrackChanged);
    EXPECT_EQ(again.interrupted.causedBy, paths[3]);
    EXPECT_EQ(again.interrupted.finished, paths.size() - 1);
    EXPECT_FALSE(again.plan.Joined());
    EXPECT_TRUE(dsftest::ReadFile(paths[3]) == retagged);
    EXPECT_EQ(FolderContents(dir / "album").size(), paths.size());
}

#endif

TEST(InPlaceJoinJournal, AJournalThatIsNotWholeLeavesTheFolderAsItIs) {
    dsftest::TempDir dir;
    const std::vector<fs::path> paths = WriteAlbum(dir / "album");
    const dsf::JournalEntry entry{dsf::JoinedTrackPathIn({}, 0), "01.dsf", {}};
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
        {".hushtail-join-0.tmp", "01 one, two.dsf", {123456, -5, 999999999}},
        {".hushtail-join-12.tmp", "line\nbreak\xff.dsf", {0, 1 << 30, 0}},
    };
    const std::string whole = dsf::JournalText(entries);
    EXPECT_EQ(dsf::JournalEntriesOf(whole), entries);

    const std::string first = whole.substr(0, whole.find('\n') + 1);
    const std::string hexName = "30312e647366";  // 01.dsf
    const std::string joinedName = "2e687573687461696c2d6a6f696e2d302e746d70";
    const JournalCase cases[] = {
        {"Empty", ""},
        {"WithoutItsLastLine", whole.substr(0, whole.rfind("end"))},
        {"CountWrong", first + "end 1\n"},
        {"SomethingAfterTheEnd", whole + "x"},
        {"FirstLineWrong", "journal\nend 0\n"},
        {"NameWithAFolder", first + joinedName + " 2e2e2f782e647366 1 2 3\nend 1\n"},
        {"JoinedNameNotAJoinsOwn", first + hexName + " " + hexName + " 1 2 3\nend 1\n"},
        {"NotHex", first + joinedName + " 3g 1 2 3\nend 1\n"},
        {"FieldMissing", first + joinedName + " " + hexName + " 1 2\nend 1\n"},
    };
    for (const JournalCase& journal : cases) {
        EXPECT_FALSE(dsf::JournalEntriesOf(journal.text).has_value()) << journal.name;
    }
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

}  // namespace
