// The windows' own messages made from the format library's facts: the words in place of a
// file's picture, the report at the end of a run, the question before a copy replaces a file,
// and the sentences of a join that was not made or stopped. The sentence for each fact itself
// is tested with it, in tests/common/fact_texts_test.cpp.
#include "window_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace texts = hushtail::texts;

TEST(OverwriteQuestionTest, NamesTheCopyAndAsks) {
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

// An album not joined names its file after the cause's sentence; one not read, the file or
// the folder and the system's words.
TEST(NotJoinedTextTest, PutsTheFileOrTheSystemsWordsInBrackets) {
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

// After the albums not joined, the report names the folders whose cut-short join the run
// finished or undid, with what became of each.
TEST(RunReportTextTest, NamesTheCutShortJoinsTheRunSettled) {
    dsf::InterruptedJoin finished;
    finished.found = true;
    finished.finished = 3;
    dsf::InterruptedJoin undone;
    undone.found = true;
    undone.undone = 2;
    undone.causedBy = dsf::PathFromText("/m/B/02.dsf");
    dsf::InterruptedJoin cleared;
    cleared.found = true;
    cleared.discarded = 4;

    EXPECT_EQ(
        texts::RunReportText(1, Albums(1),
                             {{"/m/A", texts::SettledJoinText(finished)},
                              {"/m/B", texts::SettledJoinText(undone)},
                              {"/m/C", texts::SettledJoinText(cleared)}}),
        "1件の処理を実行しました\n\n次の1件のフォルダは曲間をつなぎませんでした。\n\n/m/"
        "A1\n理由1\n\n次の3件のフォルダで、前回中断された結合を終えました。\n\n/m/A\n"
        "前回中断された結合を完了しました（3曲を置き換え）。\n\n/m/B\n02."
        "dsfが中断後に変更されたため、前回中断された結合を元に戻しました。どの曲もその結合の前"
        "のままです。\n\n/m/C\n前回中断された結合が書き込んだファイルを削除しました。");
}

// A join in place that stopped: where, and what became of the tracks.
TEST(StoppedJoinTextTest, NamesTheTrackOrTheJournal) {
    EXPECT_EQ(texts::StoppedJoinText("02.dsf"),
              "アルバムの結合が02.dsfで止まりました。曲はそのままです。");
    EXPECT_EQ(texts::JournalUnwrittenText(".journal", "理由"),
              "ジャーナル.journalに書き込めませんでした（理由）。曲はそのままです。");
}

}  // namespace
