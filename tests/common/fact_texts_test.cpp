// The sentences for the format library's facts: which path a failure or a refusal names,
// with which phrase and caption; the sentence for each reason a padding-only run or a repair
// in place leaves a file alone, and for each reason an album is not joined: every reason has
// one, and no two share it.
#include "fact_texts.h"

#include <gtest/gtest.h>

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
        FailedWith(dsf::FailureCause::kDffProblem),
        FailedWith(dsf::FailureCause::kOutputIsSource),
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
}

// Why an album was not joined: every cause has a sentence of its own.
TEST(JoinCauseTextTest, EveryCauseHasASentenceOfItsOwn) {
    std::set<std::string_view> sentences;
    for (int cause = 0; cause <= static_cast<int>(dsf::JoinCause::kTooManyTracks); ++cause) {
        const std::string_view sentence = texts::JoinCauseText(static_cast<dsf::JoinCause>(cause));
        SCOPED_TRACE(cause);
        EXPECT_TRUE(sentence.ends_with("。")) << sentence;
        EXPECT_TRUE(sentences.insert(sentence).second) << sentence;
    }
}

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
}

}  // namespace
