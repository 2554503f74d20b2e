// The tool's words for the format library's facts: each fact's JSON word, which scripts rely
// on, and its sentence, which in Japanese is the one the windows show for the same fact. Run in
// the test's own process, with the catalog of the build.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fact_words.h"
#include "japanese_messages.h"
#include "platform.h"
#include "window_texts.h"

namespace {

using clitest::JapaneseMessages;
namespace texts = hushtail::texts;

const std::string kPath = "/music/アルバム/t1.dsf";

// Every value of an enum, from its first to its last.
template <typename Fact>
std::vector<Fact> EveryValue(Fact last) {
    std::vector<Fact> values;
    for (int i = 0; i <= static_cast<int>(last); ++i) {
        values.push_back(static_cast<Fact>(i));
    }
    return values;
}

const std::vector<dsf::LayoutProblem> kLayoutProblems =
    EveryValue(dsf::LayoutProblem::kAudioAfterCount);
const std::vector<dsf::FailureCause> kFailureCauses =
    EveryValue(dsf::FailureCause::kOutputIsSource);
const std::vector<dsf::RejectReason> kRejectReasons =
    EveryValue(dsf::RejectReason::kFolderUnsearched);

dsf::Inspection Refused(dsf::RejectReason reason) {
    dsf::Inspection inspection;
    inspection.path = kPath;
    inspection.rejection = reason;
    return inspection;
}

dsf::ConversionOutcome Failed(dsf::FailureStage stage, dsf::FailureCause cause) {
    dsf::ConversionOutcome outcome;
    outcome.source = "/music/src.dsf";
    outcome.output = "/work/out/src_Hushtail.dsf";
    outcome.stage = stage;
    outcome.cause = cause;
    return outcome;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The README's JSON section, where every word is explained to the scripts' authors.
const std::string& Readme() {
    static const std::string readme = ReadFile(HUSHTAIL_SOURCE_DIR "/README.md");
    return readme;
}

// A JSON word: lower case and hyphens, unique among its kind, and explained in the README.
template <typename Fact>
void ExpectWords(const std::vector<Fact>& facts, const std::vector<std::string_view>& expected) {
    ASSERT_EQ(facts.size(), expected.size());
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const std::string_view word = hushtail::WordingOf(facts[i]).word;
        SCOPED_TRACE(std::string(word));
        EXPECT_EQ(hushtail::WordingOf(facts[i]).fact, facts[i]);
        EXPECT_EQ(word, expected[i]);
        EXPECT_TRUE(seen.insert(word).second);
        EXPECT_NE(Readme().find("`\"" + std::string(word) + "\"`"), std::string::npos);
    }
}

// The words are what scripts compare: they stay as they are, whatever the texts become.
TEST(JsonWordTest, EachFactHasItsOwnWordExplainedInTheReadme) {
    ExpectWords(kRejectReasons,
                {"extension", "unreadable", "not-dsf", "sample-rate", "truncated",
                 "data-size-too-small", "dff", "dff-in-place", "folder-unsearched"});
    ExpectWords(kLayoutProblems,
                {"header-cut-short", "dsd-chunk", "fmt-chunk", "format-version", "format-id",
                 "data-chunk-place", "data-chunk-size", "fmt-fields-missing", "channel-count",
                 "bits-per-sample", "block-size", "partial-block-group", "count-past-data",
                 "audio-after-count"});
    ExpectWords(kFailureCauses, {"system-error", "output-folder", "no-sample-data", "layout",
                                 "same-output-in-run", "size-changed", "changed-while-repaired",
                                 "unfinished-join", "dff-problem", "output-is-source"});
    ExpectWords(
        EveryValue(dsf::DffProblem::kTrackEmpty),
        {"dff-not-dff", "dff-chunk-past-parent", "dff-no-properties", "dff-property-missing",
         "dff-property-field", "dff-sample-rate", "dff-channel-layout", "dff-compressed",
         "dff-no-sound-data", "dff-sound-data-size", "dff-metadata-field", "dff-metadata-too-large",
         "dff-mark-not-on-byte", "dff-mark-outside-audio", "dff-track-empty"});
    ExpectWords(EveryValue(dsf::FileProblem::kZeroRun),
                {"file-size", "metadata-pointer", "data-size", "extra-blocks", "zero-run"});
    ExpectWords(EveryValue(dsf::PaddingState::kUnknown), {"zero", "silent", "none", "unknown"});
    ExpectWords(EveryValue(dsf::JoinCause::kTooManyTracks),
                {"incomplete", "holds-copies", "single-track", "albums-differ", "track-order",
                 "layout", "formats-differ", "unaligned", "short-track", "interrupted-join",
                 "linked", "busy", "too-many-tracks"});
}

// A layout that does not add up is told by its problem's word, in both commands: never by
// the word for the kind of failure.
TEST(JsonWordTest, TheCauseOfALayoutFailureIsTheLayoutProblem) {
    for (const dsf::LayoutProblem problem : kLayoutProblems) {
        dsf::ConversionOutcome outcome =
            Failed(dsf::FailureStage::kReadingSource, dsf::FailureCause::kLayout);
        outcome.layoutProblem = problem;
        dsf::Inspection inspection;
        inspection.padding = dsf::PaddingState::kUnknown;
        inspection.paddingUnknownBecause = problem;
        SCOPED_TRACE(std::string(hushtail::WordingOf(problem).word));
        EXPECT_EQ(hushtail::CauseWord(outcome), hushtail::WordingOf(problem).word);
        EXPECT_EQ(hushtail::CauseWord(inspection), hushtail::WordingOf(problem).word);
    }
    dsf::Inspection known;
    known.padding = dsf::PaddingState::kZero;
    EXPECT_EQ(hushtail::CauseWord(known), std::nullopt);
    dsf::ConversionOutcome converted;
    converted.status = dsf::ConversionStatus::kConverted;
    EXPECT_EQ(hushtail::CauseWord(converted), std::nullopt);
}

struct RefusalCase {
    dsf::RejectReason reason;
    std::string english;
};

// What is wrong with a refused file, in English, and in Japanese as the window says it.
TEST(FactSentenceTest, ARefusalIsTheWindowsSentenceInJapanese) {
    const RefusalCase cases[] = {
        {dsf::RejectReason::kExtension, kPath + " is not a DSF file"},
        {dsf::RejectReason::kUnreadable, kPath + " could not be read"},
        {dsf::RejectReason::kNotDsf, kPath + " is not a DSF file"},
        {dsf::RejectReason::kSampleRate, kPath + " is not a DSF file"},
        {dsf::RejectReason::kTruncated, kPath + " is not a DSF file"},
        {dsf::RejectReason::kDataChunkTooSmall, kPath + " is not a DSF file"},
        {dsf::RejectReason::kDffProblem, kPath + " cannot be converted"},
        {dsf::RejectReason::kDffInPlace, kPath + " cannot be converted"},
        {dsf::RejectReason::kFolderUnsearched, kPath + " could not be searched"},
    };
    ASSERT_EQ(std::size(cases), kRejectReasons.size());
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(hushtail::WordingOf(c.reason).word));
        const dsf::Inspection inspection = Refused(c.reason);
        EXPECT_EQ(hushtail::RefusalSentence(inspection), c.english);
        const JapaneseMessages japanese;
        EXPECT_EQ(hushtail::RefusalSentence(inspection), texts::RefusalText(inspection));
    }
}

struct FailureCase {
    dsf::FailureStage stage;
    dsf::FailureCause cause;
    std::string english;
};

// What failed in a conversion names the source, the copy or its folder, in both languages.
TEST(FactSentenceTest, AFailureIsTheWindowsSentenceInJapanese) {
    using dsf::FailureCause;
    using dsf::FailureStage;
    const FailureCase cases[] = {
        {FailureStage::kReadingSource, FailureCause::kSystemError,
         "/music/src.dsf could not be read"},
        {FailureStage::kReadingSource, FailureCause::kLayout, "/music/src.dsf could not be read"},
        {FailureStage::kWritingOutput, FailureCause::kSystemError,
         "/work/out/src_Hushtail.dsf could not be written"},
        {FailureStage::kWritingOutput, FailureCause::kOutputFolder,
         "/work/out could not be written"},
        {FailureStage::kWritingOutput, FailureCause::kSameOutputInRun,
         "/work/out/src_Hushtail.dsf has already been made from another file in this run"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.english);
        const dsf::ConversionOutcome outcome = Failed(c.stage, c.cause);
        EXPECT_EQ(hushtail::FailureSentence(outcome), c.english);
        const JapaneseMessages japanese;
        EXPECT_EQ(hushtail::FailureSentence(outcome), texts::FailureMessage(outcome).text);
    }
}

TEST(FactSentenceTest, TheReplaceQuestionIsTheWindowsInJapanese) {
    const auto question = [] {
        return hushtail::Format(hushtail::Tr("%s already exists. Replace it?"), {kPath});
    };
    EXPECT_EQ(question(), kPath + " already exists. Replace it?");
    EXPECT_STREQ(hushtail::Tr("Confirm overwrite"), "Confirm overwrite");
    const JapaneseMessages japanese;
    EXPECT_EQ(question(), texts::OverwriteQuestion(kPath));
    EXPECT_EQ(hushtail::Tr("Confirm overwrite"), texts::kOverwriteCaption);
}

// Why a file was left alone: one sentence for each fact, whether the window or the tool says
// it. The system's errors are the system's words in both.
TEST(FactSentenceTest, WhyAFileWasLeftAloneIsTheWindowsSentenceInJapanese) {
    const JapaneseMessages japanese;
    for (const dsf::LayoutProblem problem : kLayoutProblems) {
        SCOPED_TRACE(std::string(hushtail::WordingOf(problem).word));
        EXPECT_EQ(hushtail::TextOf(problem), texts::LayoutProblemText(problem));
    }
    for (const dsf::FailureCause cause : kFailureCauses) {
        SCOPED_TRACE(std::string(hushtail::WordingOf(cause).word));
        dsf::ConversionOutcome outcome = Failed(dsf::FailureStage::kReadingSource, cause);
        outcome.layoutProblem = dsf::LayoutProblem::kChannelCount;
        outcome.error = std::make_error_code(std::errc::permission_denied);
        const std::string window = texts::LeftAloneReason(outcome);
        if (!window.empty()) {
            ASSERT_TRUE(hushtail::FailureReason(outcome).has_value());
            EXPECT_EQ(hushtail::FailureReason(outcome)->Text(), window);
        }
    }
}

// Why an album was not joined: the tool's Japanese is the windows' sentence for each cause.
TEST(FactSentenceTest, WhyAnAlbumWasNotJoinedIsTheWindowsSentenceInJapanese) {
    const JapaneseMessages japanese;
    for (const dsf::JoinCause cause : EveryValue(dsf::JoinCause::kTooManyTracks)) {
        SCOPED_TRACE(std::string(hushtail::WordingOf(cause).word));
        EXPECT_EQ(hushtail::TextOf(cause), texts::JoinCauseText(cause));
    }
}

struct ProblemCase {
    dsf::LayoutProblem problem;
    const char* english;
    const char* japanese;
};

// Why a file's padding cannot be found, word for word in both languages: the reason after a
// refusal in either front end, and the Problems column of the inspect table.
TEST(FactSentenceTest, EachLayoutProblemInBothLanguages) {
    using dsf::LayoutProblem;
    const ProblemCase cases[] = {
        {LayoutProblem::kHeaderCutShort, "the file ends inside the 92 bytes of a DSF header",
         "ファイルがDSFヘッダーの途中で終わっています。"},
        {LayoutProblem::kDsdChunk, "the file does not begin with a 28-byte DSD chunk",
         "ファイルの先頭に28バイトのDSDチャンクがありません。"},
        {LayoutProblem::kFmtChunk, "no 52-byte fmt chunk follows the DSD chunk",
         "DSDチャンクの後に52バイトのfmtチャンクがありません。"},
        {LayoutProblem::kFormatVersion, "the format version is not 1",
         "フォーマットバージョンが1ではありません。"},
        {LayoutProblem::kFormatId, "the format is not DSD raw (format id 0)",
         "フォーマットがDSD rawではありません。"},
        {LayoutProblem::kDataChunkPlace, "no data chunk follows the fmt chunk",
         "fmtチャンクの後にdataチャンクがありません。"},
        {LayoutProblem::kDataChunkSize, "the data chunk's size does not fit the file",
         "dataチャンクのサイズがファイルに合いません。"},
        {LayoutProblem::kFieldsMissing,
         "the fmt chunk ends before its channel, sample and block fields",
         "fmtチャンクがチャンネル数・サンプル数・ブロックサイズの前で終わっています。"},
        {LayoutProblem::kChannelCount, "the channel count is not 1 to 6",
         "チャンネル数が1～6ではありません。"},
        {LayoutProblem::kBitsPerSample, "the bits per sample are neither 1 nor 8",
         "サンプルあたりのビット数が1でも8でもありません。"},
        {LayoutProblem::kBlockSize, "the block size is not 4096",
         "ブロックサイズが4096ではありません。"},
        {LayoutProblem::kPartialGroup,
         "the sample data is not a whole number of blocks for every channel",
         "サンプルデータが各チャンネルのブロックの整数倍ではありません。"},
        {LayoutProblem::kSampleCount, "the sample count reaches past the sample data",
         "サンプル数がサンプルデータを超えています。"},
        {LayoutProblem::kAudioAfterCount, "blocks after the sample count hold audio, not padding",
         "サンプル数より後のブロックがパディングではなく音声を含んでいます。"},
    };
    ASSERT_EQ(std::size(cases), kLayoutProblems.size());
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.english);
        dsf::ConversionOutcome outcome =
            Failed(dsf::FailureStage::kReadingSource, dsf::FailureCause::kLayout);
        outcome.layoutProblem = c.problem;
        ASSERT_TRUE(hushtail::FailureReason(outcome).has_value());
        EXPECT_EQ(hushtail::FailureReason(outcome)->Text(), c.english);
        const JapaneseMessages japanese;
        EXPECT_EQ(hushtail::FailureReason(outcome)->Text(), c.japanese);
        EXPECT_EQ(texts::LayoutProblemText(c.problem), c.japanese);
    }
}

struct ReasonCase {
    std::string label;
    hushtail::Reason reason;
    std::string english;
    std::string japanese;
};

// One reason, made once, is said in the user's language for people and in English for the
// JSON report; saying it in English leaves the user's language as it was. A system error in it
// is the system's English then (the C locale's words on Linux).
TEST(ReasonTest, OneReasonIsSaidInTheUsersLanguageAndInEnglish) {
    dsf::Inspection rate = Refused(dsf::RejectReason::kSampleRate);
    rate.sampleRate = 1234;
    dsf::Inspection unreadable = Refused(dsf::RejectReason::kUnreadable);
    dsf::ConversionOutcome layout =
        Failed(dsf::FailureStage::kReadingSource, dsf::FailureCause::kLayout);
    layout.layoutProblem = dsf::LayoutProblem::kBlockSize;
    dsf::ConversionOutcome folder =
        Failed(dsf::FailureStage::kWritingOutput, dsf::FailureCause::kOutputFolder);
    folder.error = std::make_error_code(std::errc::permission_denied);
    const JapaneseMessages japanese;
    const std::string denied = hushtail::ErrorText(folder.error);
    const ReasonCase cases[] = {
        {"a number in it", hushtail::RefusalReason(rate), "unsupported sampling rate 1234 Hz",
         "対応していないサンプリングレート（1234 Hz）です"},
        {"no argument", hushtail::RefusalReason(unreadable), "not a regular file",
         "通常のファイルではありません"},
        {"a layout problem", *hushtail::FailureReason(layout), "the block size is not 4096",
         "ブロックサイズが4096ではありません。"},
        {"the system's error in it", *hushtail::FailureReason(folder),
         "the output folder cannot be created: Permission denied",
         "出力先フォルダを作成できません: " + denied},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.reason.EnglishText(), c.english);
        EXPECT_EQ(c.reason.Text(), c.japanese);
    }
    const hushtail::Reason none = hushtail::RefusalReason(dsf::Inspection());
    EXPECT_EQ(none.Text(), "");
    EXPECT_EQ(none.EnglishText(), "");
}

}  // namespace
