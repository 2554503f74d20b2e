// A source that changes between the moment it was listed (inspected) and the moment it is
// converted: the conversion must fail, told of the right stage and path, leave the source as
// it now is, and leave nothing under the output name and no temporary copy behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "in_place_repair.h"
#include "recording_prompts.h"
#include "tail_silencer.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;

using dsftest::Entries;
using dsftest::RecordingPrompts;
using dsftest::TellOf;

enum class Change { kDeleted, kTruncatedToHalf, kReplacedByText };

struct ChangeCase {
    Change change;
    bool earlierCopy;  // a complete copy from an earlier run stands under the output name
};

std::string CaseName(const testing::TestParamInfo<ChangeCase>& info) {
    const char* names[] = {"Deleted", "TruncatedToHalf", "ReplacedByText"};
    return std::string(names[static_cast<int>(info.param.change)]) +
           (info.param.earlierCopy ? "OverEarlierCopy" : "");
}

class SourceChangeTest : public testing::TestWithParam<ChangeCase> {
  protected:
    void SetUp() override {
        fs::create_directories(source.parent_path());
        dsftest::WriteFile(source, original);
        ASSERT_TRUE(dsf::InspectDsf(source).IsAccepted());
        if (GetParam().earlierCopy) {
            fs::create_directories(out);
            dsftest::WriteFile(output, earlier);
        }
    }

    // Changes the source; what it holds afterwards, if it still exists.
    std::optional<Bytes> ChangeSource(Change change) {
        switch (change) {
            case Change::kDeleted:
                fs::remove(source);
                return std::nullopt;
            case Change::kTruncatedToHalf:
                fs::resize_file(source, original.size() / 2);
                return Bytes(original.begin(), original.begin() + original.size() / 2);
            case Change::kReplacedByText: {
                const Bytes text = {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '\n'};
                dsftest::WriteFile(source, text);
                return text;
            }
        }
        return std::nullopt;
    }

    dsftest::TempDir dir;
    const fs::path source = dir / "Album/t1.dsf";
    const Bytes original = [] {
        dsftest::DsfFixture fixture;
        fixture.sampleData = dsftest::SampleData(20000, 300);
        fixture.trailer = dsftest::Id3Trailer();
        return dsftest::BuildDsf(fixture);
    }();
    const fs::path out = dir / "out";
    const fs::path output = out / "t1_Hushtail.dsf";
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    RecordingPrompts prompts;
};

TEST_P(SourceChangeTest, ConversionFailsAndLeavesNothingHalfMade) {
    const ChangeCase c = GetParam();
    const std::optional<Bytes> changed = ChangeSource(c.change);

    const dsf::ConversionOutcome outcome = dsftest::Convert(source, out, prompts);
    EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);

    // A source that is gone cannot be copied; a copy of one that is cut short or no longer
    // DSF has no sound data chunk to rewrite.
    EXPECT_EQ(TellOf(outcome), c.change == Change::kDeleted ? dsftest::ReadingFailed(source)
                                                            : dsftest::WritingFailed(output));
    EXPECT_EQ(prompts.questions,
              c.earlierCopy ? std::vector<fs::path>{output} : std::vector<fs::path>{});
    if (changed) {
        EXPECT_EQ(dsftest::ReadFile(source), *changed);
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(source)));
    }
    if (c.earlierCopy) {
        EXPECT_EQ(Entries(out), std::vector<std::string>{"t1_Hushtail.dsf"});
        EXPECT_EQ(dsftest::ReadFile(output), earlier);
    } else {
        EXPECT_EQ(Entries(out), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, SourceChangeTest,
                         testing::Values(ChangeCase{Change::kDeleted, false},
                                         ChangeCase{Change::kTruncatedToHalf, false},
                                         ChangeCase{Change::kReplacedByText, false},
                                         ChangeCase{Change::kDeleted, true},
                                         ChangeCase{Change::kTruncatedToHalf, true},
                                         ChangeCase{Change::kReplacedByText, true}),
                         CaseName);

// A source replaced by a named pipe: no mode may wait on it, for no writer may ever come.
// Windows has no named pipes in folders.
#ifndef _WIN32
// What an operation on the pipe came to: whether it claimed success, and what its failure is
// told of (an inspection only rejects, and tells of nothing).
struct PipeResult {
    bool succeeded;
    std::optional<dsftest::Told> told;
};

PipeResult ResultOf(const dsf::ConversionOutcome& outcome) {
    return {outcome.Converted(), TellOf(outcome)};
}

struct PipeCase {
    const char* name;
    // Runs the operation on the pipe at source.
    std::function<PipeResult(const fs::path& source, const fs::path& out, RecordingPrompts&)> run;
    std::optional<dsf::FailureStage> stage;  // what its failure is told of, with the source
};

void PrintTo(const PipeCase& c, std::ostream* out) {
    *out << c.name;
}

class SourceReplacedByPipeTest : public testing::TestWithParam<PipeCase> {};

TEST_P(SourceReplacedByPipeTest, FailsWithoutWaitingForAWriter) {
    dsftest::TempDir dir;
    const fs::path source = dir / "t1.dsf";
    dsftest::WriteFile(source, dsftest::BuildDsf(dsftest::SampleData(9000, 9)));
    ASSERT_TRUE(dsf::InspectDsf(source).IsAccepted());
    fs::remove(source);
    ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
    const fs::path out = dir / "out";
    RecordingPrompts prompts;

    std::future<PipeResult> result =
        std::async(std::launch::async, [&] { return GetParam().run(source, out, prompts); });
    const bool returnedAlone =
        result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // If it waits for a writer, become one for a moment, so that it goes on and the test ends.
    while (result.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(source.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }

    EXPECT_TRUE(returnedAlone) << "waited for a writer to open the pipe";
    const PipeResult got = result.get();
    EXPECT_FALSE(got.succeeded);
    std::optional<dsftest::Told> expected;
    if (const std::optional<dsf::FailureStage> stage = GetParam().stage) {
        expected = dsftest::Told{*stage, source};
    }
    EXPECT_EQ(got.told, expected);
    EXPECT_TRUE(prompts.questions.empty());
    if (fs::exists(out)) {
        EXPECT_EQ(Entries(out), std::vector<std::string>{});
    }
}

// A copy fails as it reads the pipe; the repair in place as it opens it to be written.
const PipeCase kPipeCases[] = {
    {"WindowCopy",
     [](const fs::path& source, const fs::path& out, RecordingPrompts& prompts) {
         return ResultOf(dsftest::Convert(source, out, prompts));
     },
     dsf::FailureStage::kReadingSource},
    {"PaddingOnlyCopy",
     [](const fs::path& source, const fs::path& out, RecordingPrompts& prompts) {
         return ResultOf(dsftest::Convert(source, out, prompts, dsf::SilenceMode::kPaddingOnly));
     },
     dsf::FailureStage::kReadingSource},
    {"InPlace",
     [](const fs::path& source, const fs::path&, RecordingPrompts&) {
         return ResultOf(dsf::RepairInPlace(source));
     },
     dsf::FailureStage::kWritingOutput},
    {"Inspection",
     [](const fs::path& source, const fs::path&, RecordingPrompts&) {
         return PipeResult{dsf::InspectDsf(source).IsAccepted(), std::nullopt};
     },
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Modes, SourceReplacedByPipeTest, testing::ValuesIn(kPipeCases),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
