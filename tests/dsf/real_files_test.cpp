// DSF files written by other programs, from the shared test data folder when it is present.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "in_place_repair.h"
#include "padding_layout.h"
#include "recording_prompts.h"
#include "tail_silencer.h"

namespace {

namespace fs = std::filesystem;

struct RealFile {
    const char* name;
    const char* sampleRate;
    bool zeroFill;
    bool id3Tag;
    std::size_t zerosInWindow;  // bytes the conversion must change
    std::uint32_t channels;
    // Padding-only mode: the padding per channel and the bytes it changes, or the reason the
    // file's layout fields do not add up.
    std::optional<std::uint64_t> paddingBytes;
    std::size_t zerosInPadding;
    std::optional<dsf::LayoutProblem> layoutProblem;
    dsf::PaddingState padding;
    std::vector<dsf::FileProblem> problems;
};

constexpr auto kPartialGroup = dsf::LayoutProblem::kPartialGroup;
constexpr auto kZero = dsf::PaddingState::kZero;
constexpr auto kSilent = dsf::PaddingState::kSilent;
constexpr auto kNone = dsf::PaddingState::kNone;
constexpr auto kUnknown = dsf::PaddingState::kUnknown;

// Facts read off the files with a hex viewer and a few lines of a script, independently of
// this program.
// clang-format off
const std::vector<RealFile> kRealFiles = {
    // The DSD chunk's total size is 1,026 bytes more than the file holds.
    {"dsd2dxd-id3_test_1kHz_mono_brokenid3.dsf", "2822400", false, true, 0, 1, 1376, 0, {},
     kSilent, {dsf::FileProblem::kFileSize}},
    {"dsd2dxd-test_1kHz_mono_128.dsf", "5644800", true, false, 1920, 1, 1920, 1920, {},
     kZero, {}},
    {"dsd2dxd-test_1kHz_mono_p.dsf", "2822400", false, false, 0, 1, 1376, 0, {},
     kSilent, {}},
    {"dsd2dxd-test_1kHz_stereo_128.dsf", "5644800", true, false, 3840, 2, 1920, 3840, {},
     kZero, {}},
    {"dsd2dxd-test_pinknoise_mono_128.dsf", "5644800", true, false, 1920, 1, 1920, 1920, {},
     kZero, {}},
    {"dsd2dxd-test_pinknoise_stereo_128.dsf", "5644800", true, false, 3840, 2, 1920, 3840, {},
     kZero, {}},
    // Its data chunk size leaves out the chunk header: the ID3 tag begins 12 bytes past where
    // the size says the samples end. All its audio is 0x00, which reaches back to the start of
    // the last blocks, so only the padding changes.
    {"lofty-full_test.dsf", "2822400", true, false, 8192, 2, 3552, 7104, {},
     kZero, {dsf::FileProblem::kDataSize}},
    // No samples: the one block is all padding.
    {"mutagen-2822400-1ch-0s-silence.dsf", "2822400", true, false, 4096, 1, 4096, 4096, {},
     kZero, {}},
    // The data chunk is not a whole number of stereo block pairs.
    {"mutagen-5644800-2ch-s01-silence.dsf", "5644800", true, false, 8192, 2, {}, 0, kPartialGroup,
     kUnknown, {}},
    // No sample data at all, hence no padding.
    {"mutagen-with-id3.dsf", "2822400", false, true, 0, 1, 0, 0, {},
     kNone, {}},
    {"taglib-empty10ms.dsf", "2822400", false, false, 0, 2, 568, 0, {},
     kSilent, {}},
};
// clang-format on

void PrintTo(const RealFile& file, std::ostream* out) {
    *out << file.name;
}

class RealFileTest : public testing::TestWithParam<RealFile> {};

// Counts the bytes where copy differs from source, each of which must be a 0x00 made 0x69.
std::size_t CountSilencedBytes(const dsftest::Bytes& source, const dsftest::Bytes& copy) {
    EXPECT_EQ(copy.size(), source.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < std::min(copy.size(), source.size()); ++i) {
        if (copy[i] != source[i]) {
            ++changed;
            EXPECT_EQ(source[i], 0) << i;
            EXPECT_EQ(copy[i], dsf::kSilenceByte) << i;
        }
    }
    return changed;
}

fs::path RealFilePath(const RealFile& file) {
    return fs::path(HUSHTAIL_REAL_DATA_DIR) / file.name;
}

TEST_P(RealFileTest, InspectsAndConverts) {
    const RealFile& file = GetParam();
    const fs::path source = RealFilePath(file);
    if (!fs::exists(source)) {
        GTEST_SKIP() << "no " << source;
    }

    const dsf::Inspection inspection = dsf::InspectDsf(source);
    EXPECT_TRUE(inspection.IsAccepted());
    EXPECT_EQ(std::to_string(inspection.sampleRate.value_or(0)), file.sampleRate);
    EXPECT_EQ(inspection.zeroFill, file.zeroFill);
    EXPECT_EQ(inspection.id3Tag, file.id3Tag);
    EXPECT_EQ(inspection.channels, file.channels);
    EXPECT_EQ(inspection.paddingBytes, file.paddingBytes);
    EXPECT_EQ(inspection.padding, file.padding);
    EXPECT_EQ(inspection.problems, file.problems);
    EXPECT_EQ(inspection.paddingUnknownBecause, file.layoutProblem);

    // Into an empty folder: nothing stands under the output name, so nothing is asked.
    dsftest::RecordingPrompts prompts(false);
    dsftest::TempDir out;
    const auto before = dsftest::ReadFile(source);
    const dsf::ConversionOutcome outcome = dsftest::Convert(source, out.path(), prompts);
    EXPECT_TRUE(prompts.questions.empty());
    ASSERT_TRUE(outcome.Converted());
    // Mono and stereo: the window reaches the padding of every channel.
    EXPECT_EQ(outcome.channelsMissedByTail, 0u);

    const auto copy = dsftest::ReadFile(dsf::OutputPathFor(source, out.path()));
    EXPECT_EQ(CountSilencedBytes(before, copy), file.zerosInWindow);
    EXPECT_EQ(dsftest::ReadFile(source), before);
}

TEST_P(RealFileTest, ConvertsPaddingOnlyWhenTheLayoutAddsUp) {
    const RealFile& file = GetParam();
    const fs::path source = RealFilePath(file);
    if (!fs::exists(source)) {
        GTEST_SKIP() << "no " << source;
    }
    dsftest::RecordingPrompts prompts(false);
    dsftest::TempDir out;
    const auto before = dsftest::ReadFile(source);
    const dsf::ConversionOutcome outcome =
        dsftest::Convert(source, out.path(), prompts, dsf::SilenceMode::kPaddingOnly);
    EXPECT_TRUE(prompts.questions.empty());

    if (file.layoutProblem) {
        EXPECT_EQ(outcome.status, dsf::ConversionStatus::kFailed);
        EXPECT_EQ(outcome.cause, dsf::FailureCause::kLayout);
        EXPECT_EQ(outcome.layoutProblem, *file.layoutProblem);
        EXPECT_EQ(dsftest::TellOf(outcome), dsftest::ReadingFailed(source));
        EXPECT_TRUE(fs::is_empty(out.path()));
    } else {
        ASSERT_TRUE(outcome.Converted());
        EXPECT_EQ(dsftest::TellOf(outcome), std::nullopt);
        EXPECT_EQ(CountSilencedBytes(before, dsftest::ReadFile(outcome.output)),
                  file.zerosInPadding);
    }
    EXPECT_EQ(dsftest::ReadFile(source), before);
}

// In place the same bytes change, and a second repair finds nothing more to do.
TEST_P(RealFileTest, RepairsInPlaceWhenTheLayoutAddsUp) {
    const RealFile& file = GetParam();
    if (!fs::exists(RealFilePath(file))) {
        GTEST_SKIP() << "no " << RealFilePath(file);
    }
    dsftest::TempDir dir;
    const fs::path copy = dir / "t.dsf";
    const auto before = dsftest::ReadFile(RealFilePath(file));
    dsftest::WriteFile(copy, before);

    const dsf::ConversionOutcome outcome = dsf::RepairInPlace(copy);

    EXPECT_EQ(outcome.Converted(), !file.layoutProblem);
    EXPECT_EQ(CountSilencedBytes(before, dsftest::ReadFile(copy)), file.zerosInPadding);
    EXPECT_EQ(outcome.changedBytes, file.zerosInPadding);
    EXPECT_EQ(dsf::InspectDsf(copy).padding, file.padding == kZero ? kSilent : file.padding);
}

INSTANTIATE_TEST_SUITE_P(
    SharedTestData, RealFileTest, testing::ValuesIn(kRealFiles), [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

}  // namespace
