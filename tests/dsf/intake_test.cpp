#include "intake.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <ostream>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#ifndef _WIN32
#include "deep_folders.h"
#endif
#include "dff_writer.h"
#include "dsf_writer.h"

namespace {

namespace fs = std::filesystem;

// A folder that could not be searched, as the list was told of it.
struct Unsearched {
    std::string path;
    std::error_code error;
};

// A candidate the inspection rejected, as the list was told of it: the front ends name the
// path and word the reason.
struct Refused {
    std::string path;
    dsf::RejectReason reason;
    bool operator==(const Refused&) const = default;
};

void PrintTo(const Refused& refused, std::ostream* out) {
    *out << refused.path << " (reason " << static_cast<int>(refused.reason) << ")";
}

// What a row of the list would name.
struct Row {
    std::string fileName;
    std::string filePath;
};

// A list that keeps what the intake did with each candidate.
class RecordingList : public dsf::IntakeList {
  public:
    bool ContainsPath(const std::string& filePath) const override {
        return std::any_of(rows.begin(), rows.end(),
                           [&](const Row& row) { return row.filePath == filePath; });
    }
    void Append(const dsf::Inspection& inspection) override {
        rows.push_back({dsf::SplitFileName(inspection.path).base, dsf::PathText(inspection.path)});
        order.push_back(dsf::PathText(inspection.path));
    }
    void Refuse(const dsf::Inspection& inspection) override {
        if (inspection.rejection == dsf::RejectReason::kFolderUnsearched) {
            unsearched.push_back({dsf::PathText(inspection.path), inspection.error});
        } else {
            refusals.push_back({dsf::PathText(inspection.path), inspection.rejection.value()});
        }
        order.push_back(dsf::PathText(inspection.path));
    }

    std::set<std::string> RowPaths() const {
        std::set<std::string> paths;
        for (const auto& row : rows) {
            paths.insert(row.filePath);
        }
        return paths;
    }

    std::vector<std::string> RowPathsInOrder() const {
        std::vector<std::string> paths;
        for (const auto& row : rows) {
            paths.push_back(row.filePath);
        }
        return paths;
    }

    std::vector<Row> rows;
    std::vector<Refused> refusals;
    std::vector<Unsearched> unsearched;
    std::vector<std::string> order;  // every path the list was told of, in turn
};

class IntakeTest : public testing::Test {
  protected:
    fs::path Dsf(const fs::path& relative) {
        return Write(relative, dsftest::BuildDsf(dsftest::SampleData(9000, 3)));
    }

    // The path in the system's own form, as the front ends give it (FullPathOf): on Windows
    // "a/b" names the same file as "a\\b" but is not the same text.
    fs::path Write(const fs::path& relative, const dsftest::Bytes& content) {
        const fs::path path = (dir.path() / relative).make_preferred();
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, content);
        return path;
    }

    static Refused Refusal(const fs::path& path, dsf::RejectReason reason) {
        return {path.string(), reason};
    }

    // Windows gives symlinks only to administrators and developer mode, and libstdc++ makes
    // none there at all.
    bool CanMakeFolderSymlinks() {
        std::error_code error;
        fs::create_directory_symlink(dir.path(), dir / "probe-link", error);
        std::error_code ignored;
        fs::remove(dir / "probe-link", ignored);
        return !error;
    }

    dsftest::TempDir dir;
    RecordingList list;
    dsf::FileIntake intake{list};
};

TEST_F(IntakeTest, FolderSearchTakesOnlyPathsThatMentionDsf) {
    const fs::path a = Dsf("music/a.dsf");
    const fs::path b = Dsf("music/deep/er/b.DSF");
    const fs::path bak = Dsf("music/x.dsf.bak");
    Write("music/notes.txt", {'h', 'i'});
    Write("music/cover.jpg", {1, 2});

    intake.AddItem(dir / "music");

    EXPECT_EQ(list.RowPaths(), (std::set<std::string>{a.string(), b.string()}));
    EXPECT_EQ(list.refusals, std::vector<Refused>{Refusal(bak, dsf::RejectReason::kExtension)});
}

// A front end that converts DFF files asks for them: they are then found in folders and
// inspected as DFF files. Without it (the windows, for now) a DFF is no candidate of a folder,
// and a dropped one is refused by its extension as before.
TEST_F(IntakeTest, DffFilesAreCandidatesOnlyWhenAsked) {
    const fs::path a = Dsf("music/a.dsf");
    dsftest::DffFixture fixture;
    fixture.soundData = dsftest::DffSoundData(2, 100);
    const fs::path b = Write("music/b.dff", dsftest::BuildDff(fixture));
    fixture.compression = "DST ";
    fixture.soundId = "DST ";
    const fs::path c = Write("music/c.DFF", dsftest::BuildDff(fixture));

    intake.AddItem(dir / "music");
    EXPECT_EQ(list.RowPathsInOrder(), std::vector<std::string>{a.string()});
    EXPECT_TRUE(list.refusals.empty());
    intake.AddItem(b);
    EXPECT_EQ(list.refusals, std::vector<Refused>{Refusal(b, dsf::RejectReason::kExtension)});

    RecordingList withDff;
    dsf::FileIntake dffIntake(withDff);
    dffIntake.AcceptDff(true);
    dffIntake.AddItem(dir / "music");
    EXPECT_EQ(withDff.RowPathsInOrder(), (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_EQ(withDff.refusals, std::vector<Refused>{Refusal(c, dsf::RejectReason::kDffProblem)});
}

TEST_F(IntakeTest, EveryFileBelowAFolderNamedDsfIsACandidate) {
    const fs::path a = Dsf("old.dsf files/a.dsf");
    const fs::path text = Write("old.dsf files/sub/readme.txt", {'x'});

    intake.AddItem(dir / "old.dsf files");

    EXPECT_EQ(list.RowPaths(), std::set<std::string>{a.string()});
    EXPECT_EQ(list.refusals, std::vector<Refused>{Refusal(text, dsf::RejectReason::kExtension)});
}

TEST_F(IntakeTest, DroppedFileIsACandidateWhateverItsName) {
    const fs::path text = Write("readme.txt", {'x'});
    const fs::path a = Dsf("a.dsf");

    intake.AddItem(text);
    intake.AddItem(a);
    intake.AddItem(dir / "missing.dsf");

    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].fileName, "a");
    EXPECT_EQ(list.rows[0].filePath, a.string());
    EXPECT_EQ(list.refusals,
              (std::vector<Refused>{Refusal(text, dsf::RejectReason::kExtension),
                                    Refusal(dir / "missing.dsf", dsf::RejectReason::kUnreadable)}));
}

TEST_F(IntakeTest, DuplicatesAreSkippedSilently) {
    const fs::path a = Dsf("m/a.dsf");

    intake.AddItem(a);
    intake.AddItem(dir / "m");
    intake.AddItem(a);

    EXPECT_EQ(list.rows.size(), 1u);
    EXPECT_TRUE(list.refusals.empty());
}

TEST_F(IntakeTest, SymlinkCycleEndsAndEachFolderIsEnteredOnce) {
    if (!CanMakeFolderSymlinks()) {
        GTEST_SKIP() << "symlinks to folders cannot be made here";
    }
    const fs::path a = Dsf("m/sub/a.dsf");
    fs::create_directory_symlink("..", dir / "m/sub/up");
    fs::create_directory_symlink(dir / "m", dir / "m/again");

    intake.AddItem(dir / "m");

    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_TRUE(list.refusals.empty());
}

// Links to folders lead out of the chosen tree (to other disks, or under /proc to other
// processes' folders) and are not followed, as find does not follow them; a link to a file is
// that file, and a dropped link to a folder is the folder the user chose.
TEST_F(IntakeTest, FolderSearchFollowsLinksToFilesButNotToFolders) {
    if (!CanMakeFolderSymlinks()) {
        GTEST_SKIP() << "symlinks to folders cannot be made here";
    }
    const fs::path a = Dsf("m/a.dsf");
    fs::create_directory_symlink("/", dir / "m/root.dsf");
    fs::create_directory_symlink(dir.path(), dir / "m/up");
    const fs::path b = Dsf("elsewhere/b.dsf");
    fs::create_directory_symlink(dir / "elsewhere", dir / "m/link");
    fs::create_symlink(b, dir / "m/c.dsf");

    intake.AddItem(dir / "m");

    EXPECT_EQ(list.RowPaths(), (std::set<std::string>{a.string(), (dir / "m" / "c.dsf").string()}));
    EXPECT_TRUE(list.refusals.empty());

    intake.AddItem(dir / "m" / "link");
    EXPECT_TRUE(list.RowPaths().contains((dir / "m" / "link" / "b.dsf").string()));
}

// As root, permissions do not stop reading, so the search runs as an unprivileged user in a
// child process and reports what it found through its exit status. Windows folders are
// locked by access control lists, which the standard library cannot set.
#ifndef _WIN32
TEST_F(IntakeTest, UnreadableSubfolderIsNamedWithItsReasonAndTheRestSearched) {
    Dsf("m/a.dsf");
    Dsf("m/locked/hidden.dsf");
    Dsf("m/z/b.dsf");
    fs::permissions(dir / "m/locked", fs::perms::none);
    fs::permissions(dir.path(), fs::perms::all);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(100);
        }
        intake.AddItem(dir / "m");
        const std::vector<std::string> expectedOrder = {
            (dir / "m/a.dsf").string(), (dir / "m/locked").string(), (dir / "m/z/b.dsf").string()};
        const bool expected = list.order == expectedOrder && list.rows.size() == 2 &&
                              list.refusals.empty() && list.unsearched.size() == 1 &&
                              list.unsearched[0].path == (dir / "m/locked").string() &&
                              list.unsearched[0].error == std::errc::permission_denied;
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    fs::permissions(dir / "m/locked", fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

// Natural, byte and case-sensitive order all differ for these names, and the disc folders
// fall between files, so rows that came in disk order, byte order, or files before folders
// would all show.
TEST_F(IntakeTest, FolderIsSearchedInNaturalNameOrderEnteringSubfoldersWhereTheyFall) {
    for (const char* name :
         {"Album/zz.dsf", "Album/Disc 10/track10.dsf", "Album/disc 3.dsf", "Album/10 Outro.dsf",
          "Album/B track.dsf", "Album/Disc 2/a.dsf", "Album/Disc 10/track9.dsf",
          "Album/2 Intro.dsf", "Album/a track.dsf", "Album/01 Overture.dsf"}) {
        Dsf(name);
    }

    intake.AddItem(dir / "Album");

    const fs::path album = dir / "Album";
    EXPECT_EQ(list.RowPathsInOrder(), (std::vector<std::string>{
                                          (album / "01 Overture.dsf").string(),
                                          (album / "2 Intro.dsf").string(),
                                          (album / "10 Outro.dsf").string(),
                                          (album / "a track.dsf").string(),
                                          (album / "B track.dsf").string(),
                                          (album / "Disc 2" / "a.dsf").string(),
                                          (album / "disc 3.dsf").string(),
                                          (album / "Disc 10" / "track9.dsf").string(),
                                          (album / "Disc 10" / "track10.dsf").string(),
                                          (album / "zz.dsf").string(),
                                      }));
    EXPECT_TRUE(list.refusals.empty());
}

// A folder deep enough that its files' paths are past 260 characters, the old limit of
// Windows paths, is searched like any other.
TEST_F(IntakeTest, SearchesAFolderWhosePathIsLongerThan260Characters) {
    const std::string longName(120, 'x');
    const fs::path deep = fs::path(longName + "1") / (longName + "2");
    const fs::path a = Dsf(deep / "a.dsf");
    const fs::path b = Dsf(deep / "sub" / "b.dsf");
    ASSERT_GT(b.native().size(), 260u);

    intake.AddItem(dir / (longName + "1"));

    EXPECT_EQ(list.RowPathsInOrder(), (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_TRUE(list.refusals.empty());
    // One by one: MinGW's folder listing, which remove_all uses, stops at 260 characters.
    fs::remove(b);
    fs::remove(b.parent_path());
    fs::remove(a);
}

// Dropped items are taken as given; only the entries of a folder are put in order.
TEST_F(IntakeTest, DroppedItemsKeepTheirOrder) {
    const fs::path b10 = Dsf("m/b10.dsf");
    const fs::path a = Dsf("a.dsf");
    const fs::path b9 = Dsf("m/b9.dsf");

    intake.AddItem(dir / "m");
    intake.AddItem(a);

    EXPECT_EQ(list.RowPathsInOrder(),
              (std::vector<std::string>{b9.string(), b10.string(), a.string()}));
}

// A folder too deep to be named stops root as well as anyone: the folder is named where it
// falls in its parent's order, with the system's reason, and the folders around it are
// searched. Only the one folder is named, not each folder below it.
#ifndef _WIN32
TEST_F(IntakeTest, AFolderTooDeepToNameIsNamedInItsTurnWithItsReason) {
    const fs::path a = Dsf("lib/a.dsf");
    const fs::path z = Dsf("lib/z.dsf");
    const dsftest::DeepFolders deep(dir / "lib");
    const fs::path near =
        Dsf(fs::path("lib") / "deep" / dsftest::DeepFolders::LinkName() / "n.dsf");

    intake.AddItem(dir / "lib");

    // The chain goes on before n.dsf, as "d…" comes before "n.dsf".
    EXPECT_EQ(list.order, (std::vector<std::string>{a.string(), deep.FirstTooDeep().string(),
                                                    near.string(), z.string()}));
    ASSERT_EQ(list.unsearched.size(), 1u);
    EXPECT_EQ(list.unsearched[0].error, std::errc::filename_too_long);
    EXPECT_EQ(list.rows.size(), 3u);
    EXPECT_TRUE(list.refusals.empty());
    fs::remove(near);
}
#endif

TEST_F(IntakeTest, AMissingFolderIsNamedAsUnsearched) {
    intake.AddFolder(dir / "nowhere");
    EXPECT_TRUE(list.rows.empty());
    EXPECT_TRUE(list.refusals.empty());
    ASSERT_EQ(list.unsearched.size(), 1u);
    EXPECT_EQ(list.unsearched[0].path, (dir / "nowhere").string());
#ifdef _WIN32
    EXPECT_TRUE(list.unsearched[0].error);  // in whichever category the library chose
#else
    EXPECT_EQ(list.unsearched[0].error, std::errc::no_such_file_or_directory);
#endif
}

// A stop asked for while a search is going ends it: no further folder is listed and nothing
// more is named, so a stopped intake of a large tree does not go on reading it.
TEST_F(IntakeTest, AStopEndsTheSearchOfTheFoldersLeft) {
    for (const char* folder : {"A", "B", "C"}) {
        Dsf(fs::path("Lib") / folder / "1.dsf");
        Dsf(fs::path("Lib") / folder / "2.dsf");
    }
    std::stop_source stop;
    std::vector<std::string> named;
    dsf::FindCandidates(
        {dir / "Lib", dir / "Lib" / "C"},
        [&](const dsf::FoundPath& found) {
            named.push_back(dsf::PathText(found.path.filename()));
            if (named.size() == 3) {
                stop.request_stop();
            }
        },
        stop.get_token());
    EXPECT_EQ(named, (std::vector<std::string>{"1.dsf", "2.dsf", "1.dsf"}));
}

}  // namespace
