// The repair in place beyond its byte work (padding_only_test.cpp): what it writes when, the
// file's modification time, and files that cannot be repaired.
#include "in_place_repair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "dsf_writer.h"
#include "recording_prompts.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;
using dsftest::Shown;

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
    dsftest::RecordingPrompts prompts;
};

// A repaired file is an edited file: backups see it, unless the user asked to keep the time.
TEST_F(InPlaceRepairTest, TheModificationTimeChangesUnlessKept) {
    ASSERT_TRUE(dsf::RepairInPlace(file, prompts).Converted());
    EXPECT_GT(fs::last_write_time(file), modified);

    WriteAnHourAgo();
    const auto kept = dsf::RepairInPlace(file, prompts, KeepingTheTime());
    ASSERT_TRUE(kept.Converted());
    EXPECT_EQ(kept.changedBytes, 2000u);
    EXPECT_EQ(fs::last_write_time(file), modified);
}

// Repairing twice changes nothing the second time: the file is not even written.
TEST_F(InPlaceRepairTest, AnAlreadyRepairedFileIsConvertedWithoutBeingWritten) {
    ASSERT_TRUE(dsf::RepairInPlace(file, prompts, KeepingTheTime()).Converted());
    const Bytes repaired = dsftest::ReadFile(file);
    bool written = false;
    const auto again =
        dsf::RepairInPlace(file, prompts, {.beforeWriting = [&] { written = true; }});
    EXPECT_TRUE(again.Converted());
    EXPECT_EQ(again.changedBytes, 0u);
    EXPECT_FALSE(written);
    EXPECT_EQ(fs::last_write_time(file), modified);
    EXPECT_EQ(dsftest::ReadFile(file), repaired);
    EXPECT_TRUE(prompts.messages.empty());
}

// A file still being copied in grows between the reading and the writing: it is left as it
// is (with what was added), and the failure says why.
TEST_F(InPlaceRepairTest, AFileThatGrowsWhileBeingRepairedIsLeftAsItIs) {
    const Bytes tail = {'m', 'o', 'r', 'e'};
    const auto outcome =
        dsf::RepairInPlace(file, prompts, {.beforeWriting = [&] {
                               std::ofstream more(file, std::ios::binary | std::ios::app);
                               more.write("more", 4);
                           }});
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kSizeChanged);
    Bytes grown = content;
    grown.insert(grown.end(), tail.begin(), tail.end());
    EXPECT_EQ(dsftest::ReadFile(file), grown);
    EXPECT_EQ(prompts.messages, (std::vector<Shown>{{file.string() + "を読み込めませんでした",
                                                     "DSFファイル読み込み失敗"}}));
}

TEST_F(InPlaceRepairTest, AFileThatCannotBeOpenedForWritingFailsWithTheSystemsReason) {
    const fs::path missing = dir / "gone.dsf";
    const auto outcome = dsf::RepairInPlace(missing, prompts);
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kSystemError);
    EXPECT_EQ(outcome.error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(prompts.messages, (std::vector<Shown>{{missing.string() + "に書き込めませんでした",
                                                     "DSFファイル書き込み失敗"}}));
    EXPECT_FALSE(fs::exists(missing));
}

// Not a DSF file at all (it changed since it was listed): nothing is written.
TEST_F(InPlaceRepairTest, AFileWithoutADataChunkIsLeftAsItIs) {
    const Bytes text(5000, 0);
    dsftest::WriteFile(file, text);
    const auto outcome = dsf::RepairInPlace(file, prompts);
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.cause, dsf::FailureCause::kLayout);
    EXPECT_EQ(outcome.layoutProblem, dsf::LayoutProblem::kDsdChunk);
    EXPECT_EQ(dsftest::ReadFile(file), text);
}

}  // namespace
