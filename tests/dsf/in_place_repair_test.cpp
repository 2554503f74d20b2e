// The repair in place beyond its byte work (padding_only_test.cpp): what it writes when, the
// file's modification time, files that cannot be repaired, files that change between the
// reading and the writing, and two repairs of one file at once.
#include "in_place_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dsf_writer.h"
#include "file_times.h"
#include "recording_prompts.h"
#include "regular_file.h"

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using dsftest::ASecondLater;
using dsftest::Bytes;
using dsftest::kIn2300;
using dsftest::ModifiedOf;
using dsftest::ReadingFailed;
using dsftest::SetModified;
using dsftest::SystemTime;
using dsftest::TellOf;

class InPlaceRepairTest : public testing::Test {
  protected:
    // A stereo file whose last blocks end in 1000 bytes of zero padding, last written an
    // hour ago.
    InPlaceRepairTest() { WriteAnHourAgo(); }

    // The time as the file system keeps it, which may be coarser than the clock's.
    void WriteAnHourAgo() {
        dsftest::WriteFile(file, content);
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
        modified = fs::last_write_time(file);
    }

    static dsf::RepairOptions KeepingTheTime() {
        dsf::RepairOptions options;
        options.keepModificationTime = true;
        return options;
    }

    static Bytes Stereo() {
        dsftest::DsfFixture fixture;
        fixture.sampleData = dsftest::BlockedSampleData(2, 4096, 2 * 4096 - 1000, 2);
        fixture.sampleCount = (2 * 4096 - 1000) * 8;
        return dsftest::BuildDsf(fixture);
    }

    dsftest::TempDir dir;
    const fs::path file = dir / "t.dsf";
    const Bytes content = Stereo();
    fs::file_time_type modified;
};

// A repaired file is an edited file: backups see it, unless the user asked to keep the time.
TEST_F(InPlaceRepairTest, TheModificationTimeChangesUnlessKept) {
    ASSERT_TRUE(dsf::RepairInPlace(file).Converted());
    EXPECT_GT(fs::last_write_time(file), modified);

    WriteAnHourAgo();
    const auto kept = dsf::RepairInPlace(file, KeepingTheTime());
    ASSERT_TRUE(kept.Converted());
    EXPECT_EQ(kept.changedBytes, 2000u);
    EXPECT_EQ(fs::last_write_time(file), modified);
}

// Repairing twice changes nothing the second time: the file is not even written.
TEST_F(InPlaceRepairTest, AnAlreadyRepairedFileIsConvertedWithoutBeingWritten) {
    ASSERT_TRUE(dsf::RepairInPlace(file, KeepingTheTime()).Converted());
    const Bytes repaired = dsftest::ReadFile(file);
    bool written = false;
    const auto again = dsf::RepairInPlace(file, {.beforeWriting = [&] { written = true; }});
    EXPECT_TRUE(again.Converted());
    EXPECT_EQ(again.changedBytes, 0u);
    EXPECT_FALSE(written);
    EXPECT_EQ(fs::last_write_time(file), modified);
    EXPECT_EQ(dsftest::ReadFile(file), repaired);
    EXPECT_EQ(TellOf(again), std::nullopt);
}

// A file still being copied in grows between the reading and the writing: it is left as it
// is (with what was added), and the failure says why.
TEST_F(InPlaceRepairTest, AFileThatGrowsWhileBeingRepairedIsLeftAsItIs) {
    const Bytes tail = {'m', 'o', 'r', 'e'};
    const auto outcome =
        dsf::RepairInPlace(file, {.beforeWriting = [&] {
                               std::ofstream more(file, std::ios::binary | std::ios::app);
                               more.write("more", 4);
                           }});
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kSizeChanged);
    Bytes grown = content;
    grown.insert(grown.end(), tail.begin(), tail.end());
    EXPECT_EQ(dsftest::ReadFile(file), grown);
    EXPECT_EQ(TellOf(outcome), ReadingFailed(file));
}

// --keep-mtime keeps the time the system gave, to its last digit, even past 2262, where a
// std::filesystem time would overflow and make it some other time.
TEST_F(InPlaceRepairTest, AKeptTimePast2262StaysExactly) {
    SetModified(file, kIn2300);
    ASSERT_EQ(ModifiedOf(file), kIn2300);

    const auto kept = dsf::RepairInPlace(file, KeepingTheTime());

    ASSERT_TRUE(kept.Converted());
    EXPECT_EQ(kept.changedBytes, 2000u);
    EXPECT_EQ(ModifiedOf(file), kIn2300);
}

// A file cut short while the repair reads it changed size; its reads came up short for that
// reason, not for a fault of the system or of its header.
TEST_F(InPlaceRepairTest, AFileCutShortWhileBeingReadChangedSize) {
    // Inside the header; inside the group of blocks the audio ends in.
    for (const std::uint64_t cut : {std::uint64_t{50}, dsftest::kSampleDataOffset + 4096 + 100}) {
        SCOPED_TRACE(cut);
        dsftest::WriteFile(file, content);
        dsf::RegularFile open;
        ASSERT_FALSE(open.Open(file, dsf::RegularFile::Access::kReadWrite));
        fs::resize_file(file, cut);

        const auto outcome = dsf::RepairInPlace(file, open);

        EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
        EXPECT_EQ(outcome.cause, dsf::FailureCause::kSizeChanged);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(TellOf(outcome), ReadingFailed(file));
        EXPECT_EQ(dsftest::ReadFile(file), Bytes(content.begin(), content.begin() + cut));
    }
}

TEST_F(InPlaceRepairTest, AFileThatCannotBeOpenedForWritingFailsWithTheSystemsReason) {
    const fs::path missing = dir / "gone.dsf";
    const auto outcome = dsf::RepairInPlace(missing);
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kSystemError);
    EXPECT_EQ(outcome.error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(TellOf(outcome), dsftest::WritingFailed(missing));
    EXPECT_FALSE(fs::exists(missing));
}

#if !defined(_WIN32)
// "A file you made read-only is refused": by its permissions, whoever runs the repair, root
// too, whom the system would let write it. The file keeps its bytes, time and permissions.
TEST_F(InPlaceRepairTest, AFileNoOneMayWriteIsRefusedWhoeverRunsTheRepair) {
    const struct {
        const char* name;
        mode_t mode;
        bool repaired;
    } cases[] = {{"0444", 0444, false}, {"0555", 0555, false}, {"0644", 0644, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAnHourAgo();
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        const SystemTime before = ModifiedOf(file);

        const auto outcome = dsf::RepairInPlace(file);

        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        if (c.repaired) {
            EXPECT_TRUE(outcome.Converted());
            EXPECT_EQ(outcome.changedBytes, 2000u);
            continue;
        }
        EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
        EXPECT_EQ(outcome.cause, dsf::FailureCause::kSystemError);
        EXPECT_EQ(outcome.error, std::errc::permission_denied) << outcome.error.message();
        EXPECT_EQ(TellOf(outcome), dsftest::WritingFailed(file));
        EXPECT_EQ(dsftest::ReadFile(file), content);
        EXPECT_EQ(ModifiedOf(file), before);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    }
}
#endif

// Not a DSF file at all (it changed since it was listed): nothing is written.
TEST_F(InPlaceRepairTest, AFileWithoutADataChunkIsLeftAsItIs) {
    const Bytes text(5000, 0);
    dsftest::WriteFile(file, text);
    const auto outcome = dsf::RepairInPlace(file);
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kLayout);
    EXPECT_EQ(outcome.layoutProblem, dsf::LayoutProblem::kDsdChunk);
    EXPECT_EQ(TellOf(outcome), ReadingFailed(file));
    EXPECT_EQ(dsftest::ReadFile(file), text);
}

// Anything but a regular file is refused at the open, before it is read or waited on, with the
// same error whether it is opened to be read or to be repaired.
TEST(RegularFileTest, AFolderOrAFifoNamedDsfIsRefusedAtTheOpen) {
    const struct {
        const char* kind;
        std::function<void(const fs::path&)> make;
    } kinds[] = {
        {"folder", [](const fs::path& path) { fs::create_directory(path); }},
#if !defined(_WIN32)
        {"fifo", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
#endif
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        dsftest::TempDir dir;
        const fs::path path = dir / "x.dsf";
        kind.make(path);
        for (const auto access :
             {dsf::RegularFile::Access::kRead, dsf::RegularFile::Access::kReadWrite}) {
            dsf::RegularFile file;
            EXPECT_EQ(file.Open(path, access), std::errc::invalid_argument);
            EXPECT_FALSE(file.IsOpen());
        }
        const auto outcome = dsf::RepairInPlace(path);
        EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
        EXPECT_EQ(outcome.cause, dsf::FailureCause::kSystemError);
        EXPECT_EQ(outcome.error, std::errc::invalid_argument);
        EXPECT_EQ(TellOf(outcome), dsftest::WritingFailed(path));
    }
}

// A stereo file whose audio ends 1000 bytes into its second block, followed by a third group
// of whole blocks of 0x00 past the sample count, and whose header gives a wrong total size.
Bytes WithAWholeBlockOfPadding() {
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, 4096, 2 * 4096 - 1000, 3);
    fixture.sampleCount = (2 * 4096 - 1000) * 8;
    Bytes file = dsftest::BuildDsf(fixture);
    file[12] ^= 0x40;
    return file;
}

// A byte of the padding of the first channel's last audio block, and one of the second
// channel's whole block after the count.
constexpr std::uint64_t kLastAudioPadding = dsftest::kSampleDataOffset + 3 * 4096 - 500;
constexpr std::uint64_t kWholeBlockOfPadding = dsftest::kSampleDataOffset + 5 * 4096 + 10;

// Another file of the same size: audio all through, with a 0x00 now and then.
Bytes AnotherOfTheSameSize(const Bytes& file) {
    Bytes other = file;
    for (std::size_t i = dsftest::kSampleDataOffset; i < other.size(); ++i) {
        other[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : 0x33 + i % 5);
    }
    return other;
}

// Overwrites one byte where it stands and puts the modification time back, so that only the
// byte tells of the change.
void ChangeByteUnseen(const fs::path& file, std::uint64_t offset, char value) {
    const SystemTime modified = ModifiedOf(file);
    {
        std::fstream bytes(file, std::ios::binary | std::ios::in | std::ios::out);
        bytes.seekp(static_cast<std::streamoff>(offset));
        bytes.put(value);
    }
    SetModified(file, modified);
}

struct Race {
    const char* name;
    // What another program does to the file between the repair's reading and its writing.
    std::function<void(const fs::path& file, const fs::path& dir, const Bytes& content)> race;
    dsf::FailureCause cause;
    bool fixHeader = false;
    // Windows (Wine, where the tests run) refuses to let another file take the name of a file
    // that is open, as the repair holds it: the race cannot be staged there.
    bool onWindows = true;
    // The race moves the time by less than a second, which some file systems cannot keep.
    bool finerThanASecond = false;
};

void PrintTo(const Race& race, std::ostream* out) {
    *out << race.name;
}

const Race kRaces[] = {
    {"RewrittenWithAnotherFileOfTheSameSize",
     [](const fs::path& file, const fs::path&, const Bytes& content) {
         dsftest::WriteFile(file, AnotherOfTheSameSize(content));
     },
     dsf::FailureCause::kChangedWhileRepaired},
    {"AnotherFileRenamedOverIt",
     [](const fs::path& file, const fs::path& dir, const Bytes& content) {
         dsftest::WriteFile(dir / "new.dsf", AnotherOfTheSameSize(content));
         fs::rename(dir / "new.dsf", file);
     },
     dsf::FailureCause::kChangedWhileRepaired, false, false},
    {"Touched",
     [](const fs::path& file, const fs::path&, const Bytes&) {
         SetModified(file, ASecondLater(ModifiedOf(file)));
     },
     dsf::FailureCause::kChangedWhileRepaired},
    // Audio rewritten, the size and the padding as they were, and a time within the same
    // second: only the time's nanoseconds tell of the change.
    {"AudioRewrittenWithinTheSameSecond",
     [](const fs::path& file, const fs::path&, const Bytes& content) {
         const SystemTime modified = ModifiedOf(file);
         Bytes rewritten = content;
         rewritten[dsftest::kSampleDataOffset] ^= 0xff;
         dsftest::WriteFile(file, rewritten);
         SetModified(file, dsftest::TheLeastStepAway(modified));
     },
     dsf::FailureCause::kChangedWhileRepaired, false, true, true},
    {"PaddingOfTheLastAudioBlockChangedUnseen",
     [](const fs::path& file, const fs::path&, const Bytes&) {
         ChangeByteUnseen(file, kLastAudioPadding, 0x12);
     },
     dsf::FailureCause::kChangedWhileRepaired},
    {"WholeBlockOfPaddingChangedUnseen",
     [](const fs::path& file, const fs::path&, const Bytes&) {
         ChangeByteUnseen(file, kWholeBlockOfPadding, 0x12);
     },
     dsf::FailureCause::kChangedWhileRepaired},
    {"HeaderFieldToBeFixedChangedUnseen",
     [](const fs::path& file, const fs::path&, const Bytes&) { ChangeByteUnseen(file, 13, 0x7f); },
     dsf::FailureCause::kChangedWhileRepaired, true},
    {"CutShort",
     [](const fs::path& file, const fs::path&, const Bytes& content) {
         fs::resize_file(file, content.size() - 3000);
     },
     dsf::FailureCause::kSizeChanged},
    {"Grown",
     [](const fs::path& file, const fs::path&, const Bytes&) {
         std::ofstream(file, std::ios::binary | std::ios::app).write("more", 4);
     },
     dsf::FailureCause::kSizeChanged},
};

class UnracedTest : public testing::Test {
  protected:
    UnracedTest() { dsftest::WriteFile(file, content); }

    dsftest::TempDir dir;
    const fs::path file = dir / "t.dsf";
    const Bytes content = WithAWholeBlockOfPadding();
};

class RaceTest : public UnracedTest, public testing::WithParamInterface<Race> {};

// A file another program changes while it is being repaired is not the file the repair read:
// nothing is written into it, not even its old time, and the failure says why.
TEST_P(RaceTest, AFileChangedBeforeTheWritingIsLeftAsTheChangeLeftIt) {
#if defined(_WIN32)
    if (!GetParam().onWindows) {
        GTEST_SKIP() << "the name of an open file cannot be taken here";
    }
#endif
    if (GetParam().finerThanASecond && !dsftest::FineTimesKeptIn(dir.path())) {
        GTEST_SKIP() << "this file system keeps no time finer than a second";
    }
    Bytes raced;
    SystemTime racedTime{};
    dsf::RepairOptions options;
    options.keepModificationTime = true;
    options.fixHeader = GetParam().fixHeader;
    options.beforeWriting = [&] {
        GetParam().race(file, dir.path(), content);
        raced = dsftest::ReadFile(file);
        racedTime = ModifiedOf(file);
    };

    const auto outcome = dsf::RepairInPlace(file, options);

    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, GetParam().cause);
    EXPECT_EQ(dsftest::ReadFile(file), raced);
    EXPECT_EQ(ModifiedOf(file), racedTime);
    EXPECT_EQ(TellOf(outcome), ReadingFailed(file));
}

// Unchanged, the same file is repaired: the checks find what the plan read, the whole block
// after the count included.
TEST_F(UnracedTest, AFileLeftAloneMeanwhileIsRepaired) {
    const auto outcome = dsf::RepairInPlace(file, {.beforeWriting = [] {}});
    ASSERT_TRUE(outcome.Converted());
    EXPECT_EQ(outcome.changedBytes, 2 * (1000u + 4096u));
    EXPECT_EQ(TellOf(outcome), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Races, RaceTest, testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

class RepairLockTest : public InPlaceRepairTest {
  protected:
    static constexpr auto kReadWrite = dsf::RegularFile::Access::kReadWrite;
};

// The other repair lets the file go while the open waits: the open goes on, and not before.
// The pause only makes it likely that the open is already waiting; whenever it comes, the
// open must not succeed until the file is let go.
TEST_F(RepairLockTest, AnOpenForRepairWaitsForAnotherRepairToLetGo) {
    dsf::RegularFile first;
    ASSERT_FALSE(first.Open(file, kReadWrite));
    std::atomic<bool> letGoYet = false;
    std::thread letGo([&first, &letGoYet] {
        std::this_thread::sleep_for(300ms);
        letGoYet = true;
        first.Close();
    });
    dsf::RegularFile second;
    const std::error_code error = second.Open(file, kReadWrite, 60s);
    const bool openedAfterTheLetGo = letGoYet;
    letGo.join();

    EXPECT_FALSE(error) << error.message();
    EXPECT_TRUE(second.IsOpen());
    EXPECT_TRUE(openedAfterTheLetGo);
}

// Nothing waits without end: past its bound the open gives up and says the file is in use;
// reading goes on meanwhile, as for any other program.
TEST_F(RepairLockTest, AnOpenForRepairGivesUpAfterItsBoundAndReadersNeverWait) {
    dsf::RegularFile first;
    ASSERT_FALSE(first.Open(file, kReadWrite));
    const auto start = std::chrono::steady_clock::now();
    dsf::RegularFile second;
    const std::error_code error = second.Open(file, kReadWrite, 200ms);
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(error, std::errc::device_or_resource_busy);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_GE(waited, 200ms);
    EXPECT_LT(waited, 5s);
    dsf::RegularFile reader;
    ASSERT_FALSE(reader.Open(file, dsf::RegularFile::Access::kRead));
    char first4[4] = {};
    std::error_code readError;
    EXPECT_EQ(reader.ReadAt(0, first4, 4, readError), 4u);
    EXPECT_EQ(std::string(first4, 4), "DSD ");
}

// Two runs over one folder: the second repair of a file waits until the first has written,
// then works from the file as the first left it: a second silencing finds it silent, a
// restore puts the zeros back. Without the wait, both would have planned from the file before
// either wrote.
TEST_F(RepairLockTest, ASecondRepairMeanwhileWaitsAndWorksFromTheFirstsResult) {
    const struct {
        bool restore;
        std::uint64_t changed;
    } seconds[] = {{false, 0}, {true, 2000}};
    for (const auto& c : seconds) {
        SCOPED_TRACE(c.restore ? "restore" : "silence");
        WriteAnHourAgo();
        dsf::RepairOptions secondOptions;
        secondOptions.restore = c.restore;
        std::optional<dsf::ConversionOutcome> second;
        std::thread other;
        const auto first = dsf::RepairInPlace(
            file, {.beforeWriting = [&] {
                other = std::thread([&] { second = dsf::RepairInPlace(file, secondOptions); });
                std::this_thread::sleep_for(200ms);
            }});
        other.join();

        ASSERT_TRUE(first.Converted());
        EXPECT_EQ(first.changedBytes, 2000u);
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->Converted());
        EXPECT_EQ(second->changedBytes, c.changed);
        EXPECT_EQ(dsftest::ReadFile(file) == content, c.restore);
    }
}

// A stereo file of one block per channel whose audio ends 568 bytes before the block does,
// its padding filled with fills[channel]; no padding at all with padded false.
struct SilentPaddingCase {
    const char* name;
    bool padded;
    std::uint8_t fills[2];
    bool restore;
    bool paddingWasSilent;
    std::uint64_t changed;
};

Bytes OneBlockStereo(const SilentPaddingCase& c) {
    constexpr std::uint64_t kPadding = 568;
    const std::uint64_t audio = c.padded ? 4096 - kPadding : 4096;
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, 4096, audio, 1);
    fixture.sampleCount = audio * 8;
    for (std::size_t channel = 0; channel < 2; ++channel) {
        const auto start =
            fixture.sampleData.begin() + static_cast<std::ptrdiff_t>(channel * 4096 + audio);
        std::fill(start, start + static_cast<std::ptrdiff_t>(4096 - audio), c.fills[channel]);
    }
    return dsftest::BuildDsf(fixture);
}

// A restore tells of a file whose padding held no 0x00 before it: a writer that fills its
// padding with silence (or an earlier repair) had no click there, and the 0x00 fill the restore
// puts back brings one. Padding that held any 0x00, or none at all, is not such a file; nor
// does a repair ever say so.
TEST(RestoreTest, TellsOfPaddingThatWasSilentBeforeTheRestore) {
    const SilentPaddingCase cases[] = {
        {"writer's silence", true, {0x69, 0x69}, true, true, 1136},
        {"zero fill", true, {0x00, 0x00}, true, false, 0},
        {"silence in one channel", true, {0x69, 0x00}, true, false, 568},
        {"no padding", false, {0x00, 0x00}, true, false, 0},
        {"repair of the writer's silence", true, {0x69, 0x69}, false, false, 0},
        {"repair of a zero fill", true, {0x00, 0x00}, false, false, 1136},
    };
    for (const SilentPaddingCase& c : cases) {
        SCOPED_TRACE(c.name);
        dsftest::TempDir dir;
        const fs::path file = dir / "t.dsf";
        dsftest::WriteFile(file, OneBlockStereo(c));
        dsf::RepairOptions options;
        options.restore = c.restore;

        const dsf::ConversionOutcome outcome = dsf::RepairInPlace(file, options);

        ASSERT_TRUE(outcome.Converted());
        EXPECT_EQ(outcome.paddingWasSilent, c.paddingWasSilent);
        EXPECT_EQ(outcome.changedBytes, c.changed);
        if (c.restore) {
            SilentPaddingCase zeroFill = c;
            zeroFill.fills[0] = zeroFill.fills[1] = 0;
            EXPECT_EQ(dsftest::ReadFile(file), OneBlockStereo(zeroFill));
        }
    }
}

}  // namespace
