// The window's messages made from the format library's facts: which path a failure or a
// refusal names, with which phrase and caption; and the sentence for each reason a
// padding-only run or a repair in place leaves a file alone: every reason has one, and no two
// share it.
#include "window_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace texts = hushtail::texts;

dsf::ConversionOutcome FailedWith(dsf::FailureCause cause,
                                  dsf::LayoutProblem problem = dsf::LayoutProblem::kFieldsMissing) {
    dsf::ConversionOutcome outcome;
    outcome.status = dsf::ConversionStatus::kFailed;
    outcome.cause = cause;
    outcome.layoutProblem = problem;
    return outcome;
}

TEST(LeftAloneReasonTest, EveryReasonAFileIsLeftAloneForHasASentenceOfItsOwn) {
    std::vector<dsf::ConversionOutcome> outcomes = {
        FailedWith(dsf::FailureCause::kNoSampleData),
        FailedWith(dsf::FailureCause::kSizeChanged),
        FailedWith(dsf::FailureCause::kChangedWhileRepaired),
        FailedWith(dsf::FailureCause::kUnfinishedJoin),
    };
    for (int problem = 0; problem <= static_cast<int>(dsf::LayoutProblem::kAudioAfterCount);
         ++problem) {
        outcomes.push_back(
            FailedWith(dsf::FailureCause::kLayout, static_cast<dsf::LayoutProblem>(problem)));
    }
    std::set<std::string> sentences;
    for (const dsf::ConversionOutcome& outcome : outcomes) {
        const std::string sentence = hushtail::texts::LeftAloneReason(outcome);
        SCOPED_TRACE(static_cast<int>(outcome.cause));
        SCOPED_TRACE(static_cast<int>(outcome.layoutProblem));
        EXPECT_TRUE(sentence.ends_with("。")) << sentence;
        EXPECT_TRUE(sentences.insert(sentence).second) << sentence;
    }
}

// The system's errors speak for themselves in the converter's message.
TEST(LeftAloneReasonTest, TheSystemsErrorsAndConvertedFilesGetNoSentence) {
    EXPECT_EQ(hushtail::texts::LeftAloneReason(FailedWith(dsf::FailureCause::kSystemError)), "");
    dsf::ConversionOutcome converted;
    converted.status = dsf::ConversionStatus::kConverted;
    EXPECT_EQ(hushtail::texts::LeftAloneReason(converted), "");
}

}  // namespace

namespace hushtail::texts {

void PrintTo(const Message& message, std::ostream* out) {
    *out << message.caption << ": " << message.text;
}

}  // namespace hushtail::texts

namespace {

namespace texts = hushtail::texts;

struct FailureCase {
    const char* label;
    dsf::FailureStage stage;
    dsf::FailureCause cause;
    texts::Message message;
};

// A source that could not be read is named as such; a copy, or the folder it could not be
// made in, as not writable; a name an earlier file of the run took, as taken.
TEST(FailureMessageTest, NamesThePathAtFaultWithItsPhraseAndCaption) {
    using dsf::FailureCause;
    using dsf::FailureStage;
    const std::string read = "DSFファイル読み込み失敗";
    const std::string write = "DSFファイル書き込み失敗";
    const FailureCase cases[] = {
        {"source unreadable",
         FailureStage::kReadingSource,
         FailureCause::kSystemError,
         {"/曲/a.dsfを読み込めませんでした", read}},
        {"layout",
         FailureStage::kReadingSource,
         FailureCause::kLayout,
         {"/曲/a.dsfを読み込めませんでした", read}},
        {"copy unwritable",
         FailureStage::kWritingOutput,
         FailureCause::kSystemError,
         {"/out/a_Hushtail.dsfに書き込めませんでした", write}},
        {"folder not made",
         FailureStage::kWritingOutput,
         FailureCause::kOutputFolder,
         {"/outに書き込めませんでした", write}},
        {"name taken in the run",
         FailureStage::kWritingOutput,
         FailureCause::kSameOutputInRun,
         {"/out/a_Hushtail.dsfは、この実行で別のファイルから作成済みです", write}},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        dsf::ConversionOutcome outcome = FailedWith(c.cause);
        outcome.source = dsf::PathFromText("/曲/a.dsf");
        outcome.output = dsf::PathFromText("/out/a_Hushtail.dsf");
        outcome.stage = c.stage;
        EXPECT_EQ(texts::FailureMessage(outcome), c.message);
    }
}

// A file that could not be read may well be a DSF file: it is not called the wrong kind.
TEST(FailureMessageTest, ARefusalNamesTheFileAsUnreadableNotDsfOrUnsearched) {
    const auto refusal = [](dsf::RejectReason reason) {
        dsf::Inspection inspection;
        inspection.path = dsf::PathFromText("/曲/a.dsf");
        inspection.rejection = reason;
        return texts::RefusalText(inspection);
    };
    EXPECT_EQ(refusal(dsf::RejectReason::kUnreadable), "/曲/a.dsfを読み込めませんでした");
    EXPECT_EQ(refusal(dsf::RejectReason::kFolderUnsearched), "/曲/a.dsfを検索できませんでした");
    for (const dsf::RejectReason reason :
         {dsf::RejectReason::kExtension, dsf::RejectReason::kNotDsf, dsf::RejectReason::kSampleRate,
          dsf::RejectReason::kTruncated, dsf::RejectReason::kDataChunkTooSmall}) {
        EXPECT_EQ(refusal(reason), "/曲/a.dsfはDSFファイルではありません");
    }
    EXPECT_EQ(texts::OverwriteQuestion("/out/a_Hushtail.dsf"),
              "/out/a_Hushtail.dsfは既に存在します。上書きしますか？");
}

// The words in place of a file's picture: a refused candidate as the intake says it, a file
// the padding-only mode leaves alone as its run says it, the reason on a line of its own.
TEST(NoTailPlotTextTest, SaysWhatTheIntakeOrAPaddingOnlyRunSaysOfTheFile) {
    const auto read = [](std::optional<dsf::RejectReason> rejection,
                         std::optional<dsf::FailureCause> failure) {
        dsf::TailWaveformOutcome outcome;
        outcome.inspection.path = dsf::PathFromText("/曲/a.dsf");
        outcome.inspection.rejection = rejection;
        outcome.failure = failure;
        outcome.layoutProblem = dsf::LayoutProblem::kBlockSize;
        outcome.error = std::make_error_code(std::errc::io_error);
        return texts::NoTailPlotText(outcome);
    };
    struct Case {
        std::optional<dsf::RejectReason> rejection;
        std::optional<dsf::FailureCause> failure;
        std::string text;
    };
    const Case cases[] = {
        {dsf::RejectReason::kNotDsf, std::nullopt, "/曲/a.dsfはDSFファイルではありません"},
        {dsf::RejectReason::kUnreadable, std::nullopt, "/曲/a.dsfを読み込めませんでした"},
        {std::nullopt, dsf::FailureCause::kLayout,
         "/曲/a.dsfを読み込めませんでした\nブロックサイズが4096ではありません。"},
        {std::nullopt, dsf::FailureCause::kNoSampleData,
         "/曲/a.dsfを読み込めませんでした\n完全なdataチャンクがありません。"},
        // The system's error has no sentence of its own, in a run either.
        {std::nullopt, dsf::FailureCause::kSystemError, "/曲/a.dsfを読み込めませんでした"},
        // A picture needs no words.
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(c.rejection, c.failure), c.text) << c.text;
    }
}

}  // namespace

namespace {

// Why an album was not joined: every cause has a sentence of its own.
TEST(JoinCauseTextTest, EveryCauseHasASentenceOfItsOwn) {
    std::set<std::string_view> sentences;
    for (int cause = 0; cause <= static_cast<int>(dsf::JoinCause::kTooManyTracks); ++cause) {
        const std::string_view sentence = texts::JoinCauseText(static_cast<dsf::JoinCause>(cause));
        SCOPED_TRACE(cause);
        EXPECT_TRUE(sentence.ends_with("。")) << sentence;
        EXPECT_TRUE(sentences.insert(sentence).second) << sentence;
    }
    EXPECT_EQ(texts::NotJoinedText(dsf::JoinCause::kSingleTrack, "01.dsf"),
              "フォルダの曲が1曲だけです。（01.dsf）");
    EXPECT_EQ(texts::NotJoinedText(dsf::JoinCause::kSingleTrack, ""),
              "フォルダの曲が1曲だけです。");
    EXPECT_EQ(texts::AlbumUnreadText("02.dsf", "Permission denied"),
              "02.dsfを読み込めませんでした（Permission denied）");
    EXPECT_EQ(texts::AlbumUnreadText("", "Permission denied"),
              "フォルダを読み込めませんでした（Permission denied）");
}

std::vector<texts::UnjoinedAlbum> Albums(int count) {
    std::vector<texts::UnjoinedAlbum> albums;
    for (int i = 1; i <= count; ++i) {
        albums.push_back({"/m/A" + std::to_string(i), "理由" + std::to_string(i)});
    }
    return albums;
}

struct ReportCase {
    int albums;
    std::string text;
};

// The end of a run names the albums it did not join under the count: a few of them, each its
// folder with the reason on the next line, and how many more.
TEST(RunReportTextTest, NamesTheFirstAlbumsNotJoinedAndCountsTheRest) {
    const ReportCase cases[] = {
        {0, "4件の処理を実行しました"},
        {1,
         "4件の処理を実行しました\n\n次の1件のフォルダは曲間をつなぎませんでした。\n\n/m/"
         "A1\n理由1"},
        {5,
         "4件の処理を実行しました\n\n次の5件のフォルダは曲間をつなぎませんでした。\n\n/m/A1\n理由1"
         "\n\n/m/A2\n理由2\n\n/m/A3\n理由3\n\n/m/A4\n理由4\n\n/m/A5\n理由5"},
        {7,
         "4件の処理を実行しました\n\n次の7件のフォルダは曲間をつなぎませんでした。\n\n/m/A1\n理由1"
         "\n\n/m/A2\n理由2\n\n/m/A3\n理由3\n\n/m/A4\n理由4\n\n/m/A5\n理由5\n\nほか2件"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.albums);
        EXPECT_EQ(texts::RunReportText(4, Albums(c.albums)), c.text);
    }
}

}  // namespace

namespace {

struct InterruptedCase {
    dsf::InterruptedJoinProblem problem;
    std::error_code error;
    const char* causedBy;
    std::string text;
};

// Why an earlier join in place keeps its album as it stands: the journal or the track at
// fault by its name, and the system's words where it gave any.
TEST(InterruptedJoinTextTest, NamesTheJournalOrTheTrackAndWhatToDo) {
    using dsf::InterruptedJoinProblem;
    const InterruptedCase cases[] = {
        {InterruptedJoinProblem::kJournalUnreadable,
         std::make_error_code(std::errc::illegal_byte_sequence), "/m/A/.journal",
         ".journalはこのプログラムのジャーナルではありません。アルバムを再び結合するには削除して"
         "ください。"},
        {InterruptedJoinProblem::kJournalUnreadable,
         std::make_error_code(std::errc::permission_denied), "/m/A/.journal",
         "ジャーナル.journalを読み込めませんでした（理由）"},
        {InterruptedJoinProblem::kTrackChanged,
         {},
         "/m/A/02.dsf",
         "02."
         "dsfは結合の中断後に変更されたため、そのままにしました。前後の曲の境目で数ミリ秒の音声が"
         "重複または欠落している可能性があります。"},
        {InterruptedJoinProblem::kNotFinished, std::make_error_code(std::errc::permission_denied),
         "/m/A/02.dsf",
         "02.dsfを置き換えられませんでした（理由）。結合をもう一度実行すると完了します。"},
    };
    for (const InterruptedCase& c : cases) {
        SCOPED_TRACE(c.text);
        dsf::InterruptedJoin interrupted;
        interrupted.found = true;
        interrupted.problem = c.problem;
        interrupted.error = c.error;
        interrupted.causedBy = dsf::PathFromText(c.causedBy);
        EXPECT_EQ(texts::InterruptedJoinText(interrupted, "理由"), c.text);
    }
    EXPECT_EQ(texts::StoppedJoinText("02.dsf"),
              "アルバムの結合が02.dsfで止まりました。曲はそのままです。");
    EXPECT_EQ(texts::JournalUnwrittenText(".journal", "理由"),
              "ジャーナル.journalに書き込めませんでした（理由）。曲はそのままです。");
}

}  // namespace
