// DSF files written by other programs, from the shared test data folder when it is present.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "dsf_writer.h"
#include "tail_silencer.h"

namespace {

namespace fs = std::filesystem;

struct RealFile {
    const char* name;
    const char* sampleRate;
    bool zeroFill;
    bool id3Tag;
    std::size_t zerosInWindow;  // bytes the conversion must change
};

// Facts read off the files with a hex viewer, independently of this program.
const std::vector<RealFile> kRealFiles = {
    {"dsd2dxd-id3_test_1kHz_mono_brokenid3.dsf", "2822400", false, true, 0},
    {"dsd2dxd-test_1kHz_mono_128.dsf", "5644800", true, false, 1920},
    {"dsd2dxd-test_1kHz_mono_p.dsf", "2822400", false, false, 0},
    {"dsd2dxd-test_1kHz_stereo_128.dsf", "5644800", true, false, 3840},
    {"dsd2dxd-test_pinknoise_mono_128.dsf", "5644800", true, false, 1920},
    {"dsd2dxd-test_pinknoise_stereo_128.dsf", "5644800", true, false, 3840},
    {"lofty-full_test.dsf", "2822400", true, false, 8192},
    {"mutagen-2822400-1ch-0s-silence.dsf", "2822400", true, false, 4096},
    {"mutagen-5644800-2ch-s01-silence.dsf", "5644800", true, false, 8192},
    {"mutagen-with-id3.dsf", "2822400", false, true, 0},
    {"taglib-empty10ms.dsf", "2822400", false, false, 0},
};

void PrintTo(const RealFile& file, std::ostream* out) {
    *out << file.name;
}

class RealFileTest : public testing::TestWithParam<RealFile> {};

TEST_P(RealFileTest, InspectsAndConverts) {
    const fs::path folder = HUSHTAIL_REAL_DATA_DIR;
    const RealFile& file = GetParam();
    if (!fs::exists(folder / file.name)) {
        GTEST_SKIP() << "no " << (folder / file.name);
    }
    const fs::path source = folder / file.name;

    dsf::DsfFileInfo info;
    dsf::InspectDsfFile(source, info);
    EXPECT_TRUE(info.IsAccepted());
    EXPECT_EQ(info.sampleRate, file.sampleRate);
    EXPECT_EQ(info.zeroFill, file.zeroFill ? dsf::kVerdictPresent : dsf::kVerdictNone);
    EXPECT_EQ(info.id3Tag, file.id3Tag ? dsf::kVerdictPresent : dsf::kVerdictNone);

    class NoQuestions : public dsf::UserPrompts {
      public:
        bool AskYesNo(const std::string& text, const std::string&) override {
            ADD_FAILURE() << text;
            return false;
        }
        void ShowMessage(const std::string& text, const std::string&) override {
            ADD_FAILURE() << text;
        }
    } prompts;
    dsftest::TempDir out;
    const auto before = dsftest::ReadFile(source);
    ASSERT_TRUE(dsf::SilenceTail(source, out.path(), prompts));

    const auto copy = dsftest::ReadFile(dsf::OutputPathFor(source, out.path()));
    ASSERT_EQ(copy.size(), before.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (copy[i] != before[i]) {
            ++changed;
            EXPECT_EQ(before[i], 0) << i;
            EXPECT_EQ(copy[i], dsf::kSilenceByte) << i;
        }
    }
    EXPECT_EQ(changed, file.zerosInWindow);
    EXPECT_EQ(dsftest::ReadFile(source), before);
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
