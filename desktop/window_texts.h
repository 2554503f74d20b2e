// Every text the desktop windows show, once for both of them, in UTF-8: their controls,
// captions and questions, and the messages they make of what the format library found. The
// sentence for each fact itself, which the command-line tool gives too, is in fact_texts.h.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fact_texts.h"
#include "tail_waveform.h"

namespace hushtail::texts {

// The main window.
inline constexpr std::string_view kMainCaption = "DSF_Hushtail";
inline constexpr std::string_view kRunAll = "全て実行";
inline constexpr std::string_view kDeleteAll = "全て削除";
inline constexpr std::string_view kRun = "実行";
inline constexpr std::string_view kDelete = "削除";
inline constexpr std::string_view kBrowse = "参照";
inline constexpr std::string_view kOutputLabel = "出力先";
inline constexpr std::string_view kBrowseTitle = "フォルダの選択";

// The file list: header texts and widths in pixels, one per column.
inline constexpr int kColumnCount = 5;
inline constexpr int kPathColumn = 4;  // the row's identity
inline constexpr std::array<std::string_view, kColumnCount> kColumnHeaders = {
    "ファイル名", "サンプリングレート", "ゼロフィル", "ID3タグ", "ファイルパス",
};
inline constexpr std::array<int, kColumnCount> kColumnWidths = {200, 100, 70, 70, 100};
// The zero fill and ID3 tag columns' verdicts.
inline constexpr std::string_view kVerdictPresent = "有";
inline constexpr std::string_view kVerdictNone = "無し";

// The window's own menu: the About item and the padding-only choice.
inline constexpr std::string_view kAboutItem = "バージョン情報 DSF_Hushtail(&A)...";
inline constexpr std::string_view kPaddingOnlyItem = "各チャンネルのパディングのみ変換(&P)";
// Usable only while the padding-only choice is on: runs repair the files themselves.
inline constexpr std::string_view kInPlaceItem = "元のファイルを直接修復(&R)";
// Usable only while the padding-only choice is on: runs join the listed tracks of each folder
// at their blocks.
inline constexpr std::string_view kGaplessItem = "曲間をつなぐ（ギャップレス）(&G)";
// Opens the window with the picture of the selected file's end (MayShowTail says when).
inline constexpr std::string_view kTailPlotItem = "末尾の波形を表示(&W)";

// The About box.
inline constexpr std::string_view kAboutCaption = "バージョン情報 DSF_Hushtail";
// The About box's own text. Its version differs from the one the build gives the files and
// the packages (project(VERSION)): it is the program's text, kept as it is, not made from
// the build's version.
inline constexpr std::string_view kAboutVersion = "DSF_Hushtail, Version 1.0.0.1";
// Two short lines: the box gives them a static of 125 x 18 dialog units.
inline constexpr std::string_view kAboutNotice =
    "DSFファイル末尾のゼロフィルを\n"
    "DSDの無音(0x69)に置き換えます。";

// The progress window and the end of a run.
inline constexpr std::string_view kProgressCaption = "実行中";
inline constexpr std::string_view kAbort = "中止";
inline constexpr std::string_view kDoneCaption = "処理完了";
// Asked once before a run that repairs files in place.
inline constexpr std::string_view kInPlaceCaption = "修復確認";

// The intake window, shown while dropped items are taken in.
inline constexpr std::string_view kIntakeCaption = "読み込み中";

// The window with the picture of a track's end (tail_picture.h): its caption, the legend of its
// two traces, and its one button.
inline constexpr std::string_view kTailPlotCaption = "末尾の波形";
inline constexpr std::string_view kBeforeRepair = "修復前";
inline constexpr std::string_view kAfterRepair = "修復後";
inline constexpr std::string_view kClose = "閉じる";
// In the picture's place while the file is read.
inline constexpr std::string_view kTailPlotReading = "波形を読み込み中…";

// The messages of the intake and the converter (fact_texts.h: Message, its captions).
inline constexpr std::string_view kOverwriteCaption = "上書き確認";
// A drop's files that are not DSF files, and its folders that could not be searched.
inline constexpr std::string_view kNotDsfCaption = kReadFailedCaption;

// Asked before a copy replaces the file at path: path + "は既に存在します。上書きしますか？".
std::string OverwriteQuestion(const std::string& path);

// The file in hand: its path followed by "を処理中".
std::string ProcessingText(const std::string& path);
// k of total, as "2/5件を処理中".
std::string CounterText(int k, int total);
// The report at the end of a run: "3件の処理を実行しました".
std::string DoneText(int converted);
// The candidate taken in last: its path followed by "を読み込み中".
std::string ReadingText(const std::string& path);
// How many candidates an intake has taken so far: "120件のファイルが見つかりました".
std::string FoundText(int files);
// The refusals of one drop in one message: a lone refusal as its own message
// (path + "はDSFファイルではありません"), several as a list of the first few paths and how
// many more there are. shown holds the first paths, total counts them all.
inline constexpr std::size_t kRefusalsNamed = 5;
std::string RefusalsText(const std::vector<std::string>& shown, int total);

// A folder an intake could not search, and the system's words for why.
struct UnsearchedFolder {
    std::string path;
    std::string reason;
};
// What one drop could not take in: the first few of each kind, and how many there were.
struct DropRefusals {
    std::vector<std::string> files;  // files that are not DSF files
    int fileCount = 0;
    std::vector<UnsearchedFolder> folders;
    int folderCount = 0;
};
// The folders of a drop that could not be searched: a lone one as its own sentence
// (path + "を検索できませんでした（" + reason + "）"), several as a list of the first few
// with their reasons and how many more there are.
std::string UnsearchedFoldersText(const std::vector<UnsearchedFolder>& shown, int total);
// A drop's one message: the files' part as RefusalsText words it, and after it, past a blank
// line, the folders' part; either alone when the other has nothing to say.
std::string DropRefusalsText(const DropRefusals& refusals);

// Why a file has no picture of its end, in the picture's place: a refused candidate as the
// intake words it, else what a padding-only run would say of the file, the reason after the
// message. Empty for a file that has a picture.
std::string NoTailPlotText(const dsf::TailWaveformOutcome& read);
// An album a run did not join: its folder, and why (NotJoinedText or AlbumUnreadText).
struct UnjoinedAlbum {
    std::string folder;
    std::string reason;
    bool operator==(const UnjoinedAlbum&) const = default;
};
// The cause's sentence, and after it in brackets the name of the file it is about, if any.
std::string NotJoinedText(dsf::JoinCause cause, const std::string& fileName);
// An album that could not be planned: fileName + "を読み込めませんでした（" + reason + "）", or
// the folder's own when fileName is empty (it could not be listed).
std::string AlbumUnreadText(const std::string& fileName, const std::string& systemReason);
// A join in place that stopped before it replaced any track: at the track named, whose own
// message says why; or because its journal could not be written.
std::string StoppedJoinText(const std::string& fileName);
// A join that stopped and could not put every track back: the next join of the folder ends it.
std::string JoinNotUndoneText(const std::string& systemReason);
std::string JournalUnwrittenText(const std::string& fileName, const std::string& systemReason);
// A join in place cut short before that a run found in an album's folder and finished or
// undid: the folder, and what became of it (SettledJoinText).
struct SettledJoin {
    std::string folder;
    std::string text;
    bool operator==(const SettledJoin&) const = default;
};
// What became of a join cut short before, which a run finished, undid (naming the track that
// had changed since) or cleared of the files it had written.
std::string SettledJoinText(const dsf::InterruptedJoin& settled);

// The report at the end of a run: DoneText, and after it, past a blank line, the albums that
// were not joined: the first few, each its folder and the reason on the next line, and how
// many more there are; then, in the same way, the folders whose cut-short join the run
// finished or undid.
inline constexpr std::size_t kUnjoinedAlbumsNamed = 5;
std::string RunReportText(int converted, const std::vector<UnjoinedAlbum>& notJoined,
                          const std::vector<SettledJoin>& settled = {});

// The question before a run in place: "3件のファイルそのものを書き換えて修復します。…"; in a
// run that joins albums it says too that audio moves between the tracks of each album.
std::string InPlaceQuestion(int files, bool joinsAlbums);

}  // namespace hushtail::texts
