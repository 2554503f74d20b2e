#include "tail_silencer.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "recording_prompts.h"

namespace {

namespace fs = std::filesystem;
using dsftest::BuildDsf;
using dsftest::Bytes;
using dsftest::DsfFixture;
using dsftest::SampleData;
using dsftest::Silenced;

using dsftest::Entries;
using dsftest::RecordingPrompts;
using dsftest::TellOf;
using dsftest::WritingFailed;

std::size_t CountDifferences(const Bytes& a, const Bytes& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        count += a[i] != b[i];
    }
    return count;
}

class SilenceTailTest : public testing::Test {
  protected:
    fs::path MakeSource(const std::string& name, const Bytes& content) {
        const fs::path folder = dir / "Album";
        fs::create_directories(folder);
        dsftest::WriteFile(folder / name, content);
        return folder / name;
    }

    dsftest::TempDir dir;
    fs::path out = dir / "out";
    RecordingPrompts prompts;
};

TEST_F(SilenceTailTest, SilencesEveryZeroOfTheWindowAndNothingElse) {
    // 300 zeros at the end, 2 more inside the window, 5 before the window.
    Bytes samples = SampleData(20000, 300);
    for (const std::size_t i : {20000 - 8192, 20000 - 1000}) {
        samples[i] = 0;
    }
    for (std::size_t i = 100; i < 105; ++i) {
        samples[i] = 0;
    }
    DsfFixture fixture;
    fixture.sampleData = samples;
    fixture.trailer = dsftest::Id3Trailer();  // holds zero bytes of its own
    const Bytes original = BuildDsf(fixture);
    const fs::path source = MakeSource("t1.dsf", original);
    fs::create_directory(out);

    ASSERT_TRUE(dsftest::Convert(source, out, prompts).Converted());

    const Bytes copy = dsftest::ReadFile(out / "t1_Hushtail.dsf");
    EXPECT_EQ(copy, Silenced(original, samples.size()));
    EXPECT_EQ(CountDifferences(copy, original), 302u);
    EXPECT_EQ(dsftest::ReadFile(source), original);
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(Entries(out), std::vector<std::string>{"t1_Hushtail.dsf"});
}

TEST_F(SilenceTailTest, ConvertsOnlyTheSampleDataOfAShortFile) {
    DsfFixture fixture;
    fixture.sampleData = Bytes(100, 0);
    fixture.trailer = dsftest::Id3Trailer();
    const Bytes original = BuildDsf(fixture);
    const fs::path source = MakeSource("short.dsf", original);

    ASSERT_TRUE(dsftest::Convert(source, out, prompts).Converted());

    const Bytes copy = dsftest::ReadFile(out / "short_Hushtail.dsf");
    EXPECT_EQ(copy, Silenced(original, 100));
    EXPECT_EQ(CountDifferences(copy, original), 100u);
}

TEST_F(SilenceTailTest, CopiesAFileWithoutZerosUnchanged) {
    const Bytes original = BuildDsf(SampleData(10000));
    const fs::path source = MakeSource("b.DSF", original);

    ASSERT_TRUE(dsftest::Convert(source, out, prompts).Converted());

    // The extension keeps its case.
    EXPECT_EQ(dsftest::ReadFile(out / "b_Hushtail.DSF"), original);
}

TEST_F(SilenceTailTest, DefaultFolderIsTheSourceFolderNameInTheCurrentDirectory) {
    const Bytes original = BuildDsf(SampleData(9000, 9));
    const fs::path source = MakeSource("t1.dsf", original);
    const fs::path work = dir / "work";
    fs::create_directory(work);
    dsftest::CurrentDir cwd(work);

    ASSERT_TRUE(dsftest::Convert(source, {}, prompts).Converted());

    EXPECT_EQ(dsftest::ReadFile(work / "Album" / "t1_Hushtail.dsf"), Silenced(original, 9000));
}

TEST_F(SilenceTailTest, OutputFolderRule) {
    dsftest::CurrentDir cwd(dir.path());
    const fs::path here = fs::current_path();
    EXPECT_EQ(dsf::OutputPathFor("/Rec/Live/t1.dsf", {}), here / "Live" / "t1_Hushtail.dsf");
    EXPECT_EQ(dsf::OutputPathFor("/Rec/ソロ/t1.dsf", {}), here / "ソロ" / "t1_Hushtail.dsf");
    EXPECT_EQ(dsf::OutputPathFor("/t1.dsf", {}), here / "t1_Hushtail.dsf");
    EXPECT_EQ(dsf::OutputPathFor("/Rec/Live/t1.dsf", "/E/Out"), fs::path("/E/Out/t1_Hushtail.dsf"));
    EXPECT_EQ(dsf::OutputPathFor("/Rec/a.b.dsf", "/o"), fs::path("/o/a.b_Hushtail.dsf"));
}

TEST_F(SilenceTailTest, AsksBeforeOverwritingAndKeepsTheCopyOnNo) {
    const Bytes original = BuildDsf(SampleData(9000, 9));
    const fs::path source = MakeSource("t1.dsf", original);
    const fs::path target = out / "t1_Hushtail.dsf";
    ASSERT_TRUE(dsftest::Convert(source, out, prompts).Converted());
    dsftest::WriteFile(target, {1, 2, 3});  // tell the earlier copy apart

    RecordingPrompts no(false);
    const dsf::ConversionOutcome declined = dsftest::Convert(source, out, no);
    EXPECT_EQ(declined.status, dsf::ConversionStatus::kDeclined);
    EXPECT_EQ(no.questions, std::vector<fs::path>{target});
    EXPECT_EQ(TellOf(declined), std::nullopt);
    EXPECT_EQ(dsftest::ReadFile(target), (Bytes{1, 2, 3}));

    RecordingPrompts yes(true);
    const dsf::ConversionOutcome replaced = dsftest::Convert(source, out, yes);
    EXPECT_TRUE(replaced.Converted());
    EXPECT_EQ(replaced.output, target);
    EXPECT_EQ(yes.questions, std::vector<fs::path>{target});
    EXPECT_EQ(dsftest::ReadFile(target), Silenced(original, 9000));
    EXPECT_EQ(Entries(out), std::vector<std::string>{"t1_Hushtail.dsf"});
}

// A caller that gives no way to ask never loses a file that stands under the output name: the
// copy is declined, whatever the mode.
TEST_F(SilenceTailTest, WithoutAQuestionAnExistingFileIsNeverReplaced) {
    // Laid out in whole blocks, so that the padding-only mode gets as far as the question.
    DsfFixture fixture;
    fixture.sampleData = dsftest::BlockedSampleData(2, 4096, 2 * 4096 - 1000, 2);
    fixture.sampleCount = (2 * 4096 - 1000) * 8;
    const Bytes original = BuildDsf(fixture);
    const fs::path source = MakeSource("t1.dsf", original);
    const fs::path target = out / "t1_Hushtail.dsf";
    fs::create_directory(out);
    dsftest::WriteFile(target, {1, 2, 3});

    for (const dsf::SilenceMode mode : {dsf::SilenceMode::kTail, dsf::SilenceMode::kPaddingOnly}) {
        dsf::CopyRequest request;
        request.outputFolder = out;
        request.mode = mode;
        const dsf::ConversionOutcome outcome = dsf::WriteSilencedCopy(source, request);
        EXPECT_EQ(outcome.status, dsf::ConversionStatus::kDeclined);
        EXPECT_EQ(outcome.output, target);
        EXPECT_EQ(dsftest::ReadFile(target), (Bytes{1, 2, 3}));
        EXPECT_EQ(Entries(out), std::vector<std::string>{"t1_Hushtail.dsf"});
    }
    // Where nothing stands under the name there is nothing to ask, and the copy is made.
    fs::remove(target);
    dsf::CopyRequest request;
    request.outputFolder = out;
    EXPECT_TRUE(dsf::WriteSilencedCopy(source, request).Converted());
    EXPECT_EQ(dsftest::ReadFile(target), Silenced(original, fixture.sampleData.size()));
}

// Two albums' "Disc 1/01.dsf" share one output path. Within one run the second never replaces
// the first's copy: it fails as a write of that output, without a question; a later run asks
// as usual.
TEST_F(SilenceTailTest, ARunNeverReplacesACopyItMadeItself) {
    const Bytes first = BuildDsf(SampleData(9000, 9));
    const Bytes second = BuildDsf(SampleData(9500, 30));
    const fs::path a = dir / "A" / "Disc 1" / "01.dsf";
    const fs::path b = dir / "B" / "Disc 1" / "01.dsf";
    for (const auto& [path, bytes] : {std::pair{a, first}, std::pair{b, second}}) {
        fs::create_directories(path.parent_path());
        dsftest::WriteFile(path, bytes);
    }
    const fs::path work = dir / "work";
    fs::create_directory(work);
    dsftest::CurrentDir cwd(work);
    const fs::path target = fs::current_path() / "Disc 1" / "01_Hushtail.dsf";

    dsf::RunOutputs run;
    RecordingPrompts yes(true);
    ASSERT_TRUE(dsftest::Convert(a, {}, yes, dsf::SilenceMode::kTail, &run).Converted());
    const dsf::ConversionOutcome again =
        dsftest::Convert(b, {}, yes, dsf::SilenceMode::kTail, &run);
    EXPECT_EQ(again.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(again.cause, dsf::FailureCause::kSameOutputInRun);
    EXPECT_EQ(again.output, target);
    EXPECT_TRUE(yes.questions.empty());
    EXPECT_EQ(TellOf(again), WritingFailed(target));
    EXPECT_EQ(dsftest::ReadFile(target), Silenced(first, 9000));

    dsf::RunOutputs nextRun;
    EXPECT_TRUE(dsftest::Convert(b, {}, yes, dsf::SilenceMode::kTail, &nextRun).Converted());
    EXPECT_EQ(yes.questions, std::vector<fs::path>{target});
    EXPECT_EQ(dsftest::ReadFile(target), Silenced(second, 9500));
}

// A read-only source (from a write-protected archive, say) gives an ordinary copy, which is
// rewritten in place and can be replaced by a later run.
TEST_F(SilenceTailTest, ReadOnlySourceGivesACopyThatCanBeRewrittenAndReplaced) {
    const Bytes original = BuildDsf(SampleData(9000, 9));
    const fs::path source = MakeSource("t1.dsf", original);
    fs::permissions(source, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path target = out / "t1_Hushtail.dsf";

    const dsf::ConversionOutcome first = dsftest::Convert(source, out, prompts);
    const dsf::ConversionOutcome second = dsftest::Convert(source, out, prompts);
    // Windows will not delete a read-only file, and the folder goes at the end.
    fs::permissions(source, fs::perms::owner_all);

    EXPECT_TRUE(first.Converted());
    EXPECT_TRUE(second.Converted());
    EXPECT_EQ(prompts.questions, std::vector<fs::path>{target});
    EXPECT_EQ(TellOf(first), std::nullopt);
    EXPECT_EQ(TellOf(second), std::nullopt);
    EXPECT_EQ(dsftest::ReadFile(target), Silenced(original, 9000));
    EXPECT_NE(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(Entries(out), std::vector<std::string>{"t1_Hushtail.dsf"});
}

// Paths well past 260 characters, the old limit of Windows paths: the source, the folder, the
// temporary file and the copy.
TEST_F(SilenceTailTest, ConvertsBetweenPathsLongerThan260Characters) {
    const std::string longName(120, 'x');
    const fs::path deep = dir.path() / (longName + "1") / (longName + "2");
    const fs::path source = deep / (longName + ".dsf");
    fs::create_directories(deep);
    const Bytes original = BuildDsf(SampleData(9000, 9));
    dsftest::WriteFile(source, original);
    out = deep / "out";
    const fs::path target = out / (longName + "_Hushtail.dsf");
    ASSERT_GT(target.native().size(), 400u);

    const bool accepted = dsf::InspectDsf(source).IsAccepted();
    const dsf::ConversionOutcome outcome = dsftest::Convert(source, out, prompts);
    const dsf::ConversionOutcome again = dsftest::Convert(source, out, prompts);

    EXPECT_TRUE(accepted);
    EXPECT_TRUE(outcome.Converted()) << outcome.error.message();
    EXPECT_TRUE(again.Converted()) << again.error.message();
    EXPECT_EQ(outcome.output, target);
    EXPECT_EQ(dsftest::ReadFile(target), Silenced(original, 9000));
    EXPECT_EQ(TellOf(outcome), std::nullopt);
    EXPECT_EQ(TellOf(again), std::nullopt);
    EXPECT_EQ(prompts.questions, std::vector<fs::path>{target});
    // One by one: MinGW's folder listing, which remove_all uses, stops at 260 characters.
    fs::remove(target);
    fs::remove(out);
    fs::remove(source);
}

// Each failure: the right outcome, and the right path to tell of, the source untouched, nothing
// under the output name and no temporary file left in the output folder.
struct Expected {
    dsf::FailureStage stage;
    dsf::FailureCause cause;
    std::error_code error;  // empty where the cause is not the system's
};

class SilenceTailFailure : public SilenceTailTest {
  protected:
    void ExpectFailure(const fs::path& source, const Bytes& original, const Expected& expected) {
        ExpectReported(dsftest::Convert(source, out, prompts), source, original, expected);
    }

    void ExpectReported(const dsf::ConversionOutcome& outcome, const fs::path& source,
                        const Bytes& original, const Expected& expected) {
        EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
        EXPECT_EQ(outcome.stage, expected.stage);
        EXPECT_EQ(outcome.cause, expected.cause);
        // Compared as conditions: Windows reports its own error codes for the errno values.
        EXPECT_EQ(outcome.error.default_error_condition(), expected.error.default_error_condition())
            << outcome.error.message();
        const fs::path target = out / (source.stem().string() + "_Hushtail.dsf");
        EXPECT_EQ(outcome.source, source);
        EXPECT_EQ(outcome.output, target);
        // A failure to read is told of the source; one to write of the copy, or of the output
        // folder that could not be made.
        const fs::path written = expected.cause == dsf::FailureCause::kOutputFolder ? out : target;
        EXPECT_EQ(TellOf(outcome), expected.stage == dsf::FailureStage::kReadingSource
                                       ? dsftest::ReadingFailed(source)
                                       : WritingFailed(written));
        if (!original.empty()) {
            EXPECT_EQ(dsftest::ReadFile(source), original);
        }
        if (fs::is_directory(out)) {
            EXPECT_EQ(Entries(out), std::vector<std::string>{});
        }
    }
};

std::error_code Errc(std::errc code) {
    return std::make_error_code(code);
}

constexpr auto kReading = dsf::FailureStage::kReadingSource;
constexpr auto kWriting = dsf::FailureStage::kWritingOutput;
constexpr auto kSystemError = dsf::FailureCause::kSystemError;

TEST_F(SilenceTailFailure, MissingSourceIsAReadFailure) {
    ExpectFailure(dir / "Album" / "gone.dsf", {},
                  {kReading, kSystemError, Errc(std::errc::no_such_file_or_directory)});
}

TEST_F(SilenceTailFailure, OutputFolderThatIsAFileIsAWriteFailure) {
    const Bytes original = BuildDsf(SampleData(9000, 9));
    const fs::path source = MakeSource("t1.dsf", original);
    dsftest::WriteFile(out, {7});
#ifdef _WIN32
    // Windows says a path that runs through a file is not found.
    const std::errc expected = std::errc::no_such_file_or_directory;
#else
    const std::errc expected = std::errc::not_a_directory;
#endif
    ExpectFailure(source, original, {kWriting, kSystemError, Errc(expected)});
    EXPECT_EQ(dsftest::ReadFile(out), Bytes(1, 7));
}

TEST_F(SilenceTailFailure, OutputFolderThatCannotBeCreatedSaysSo) {
    const Bytes original = BuildDsf(SampleData(9000, 9));
    const fs::path source = MakeSource("t1.dsf", original);
    out = dir / "no" / "such" / "out";
    ExpectFailure(
        source, original,
        {kWriting, dsf::FailureCause::kOutputFolder, Errc(std::errc::no_such_file_or_directory)});
    EXPECT_FALSE(fs::exists(dir / "no"));
}

// On Windows a file that a player holds open cannot be replaced; POSIX systems replace it.
#ifdef _WIN32
TEST_F(SilenceTailFailure, CopyInUseIsKeptAndTheNewOneRemoved) {
    const Bytes original = BuildDsf(SampleData(9000, 9));
    const fs::path source = MakeSource("t1.dsf", original);
    const fs::path target = out / "t1_Hushtail.dsf";
    fs::create_directory(out);
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    dsftest::WriteFile(target, earlier);
    std::ifstream player(target, std::ios::binary);
    ASSERT_TRUE(player.is_open());

    const dsf::ConversionOutcome outcome = dsftest::Convert(source, out, prompts);
    player.close();

    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.stage, kWriting);
    EXPECT_EQ(outcome.cause, kSystemError);
    // The system's own reason, not a made-up input/output error.
    EXPECT_TRUE(outcome.error.category() == std::system_category()) << outcome.error.message();
    EXPECT_EQ(TellOf(outcome), WritingFailed(target));
    EXPECT_EQ(dsftest::ReadFile(target), earlier);
    EXPECT_EQ(Entries(out), std::vector<std::string>{"t1_Hushtail.dsf"});
}
#endif

TEST_F(SilenceTailFailure, SourceWithoutDataChunkIsAWriteFailure) {
    Bytes original = BuildDsf(SampleData(9000, 9));
    original.resize(80);  // ends where "data" would start
    ExpectFailure(MakeSource("t1.dsf", original), original,
                  {kWriting, dsf::FailureCause::kNoSampleData, {}});
}

TEST_F(SilenceTailFailure, TruncatedSourceIsAWriteFailure) {
    Bytes original = BuildDsf(SampleData(9000, 9));
    original.resize(original.size() - 1);
    ExpectFailure(MakeSource("t1.dsf", original), original,
                  {kWriting, dsf::FailureCause::kNoSampleData, {}});
}

TEST_F(SilenceTailFailure, FolderUnderTheOutputNameIsAWriteFailure) {
    const Bytes original = BuildDsf(SampleData(9000, 9));
    const fs::path source = MakeSource("t1.dsf", original);
    fs::create_directories(out / "t1_Hushtail.dsf");
    const dsf::ConversionOutcome outcome = dsftest::Convert(source, out, prompts);
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
    EXPECT_EQ(outcome.stage, kWriting);
    EXPECT_EQ(outcome.error, Errc(std::errc::is_a_directory)) << outcome.error.message();
    EXPECT_EQ(prompts.questions, std::vector<fs::path>{out / "t1_Hushtail.dsf"});
    EXPECT_EQ(TellOf(outcome), WritingFailed(out / "t1_Hushtail.dsf"));
    EXPECT_TRUE(fs::is_directory(out / "t1_Hushtail.dsf"));
    EXPECT_EQ(Entries(out), std::vector<std::string>{"t1_Hushtail.dsf"});
}

// A full disk while copying: the size limit makes every write past it fail with EFBIG.
// Windows has no file size limit to set.
#ifndef _WIN32
TEST_F(SilenceTailFailure, FullDiskDuringTheCopyIsAWriteFailure) {
    const Bytes original = BuildDsf(SampleData(1 << 20, 9));
    const fs::path source = MakeSource("big.dsf", original);
    fs::create_directory(out);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    const dsf::ConversionOutcome outcome = dsftest::Convert(source, out, prompts);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);
    ExpectReported(outcome, source, original,
                   {kWriting, kSystemError, Errc(std::errc::file_too_large)});
}
#endif

}  // namespace
