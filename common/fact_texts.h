// The one Japanese sentence for each fact the format library returns, in UTF-8: why a
// conversion failed and of which path, why a candidate was refused, why the padding cannot be
// found or a file was left alone, why an album was not joined. The windows show them; the
// command-line tool gives them in its JSON report as "message" and holds its own Japanese to
// the same words. A message names its path first, its phrase right after it.
#pragma once

#include <string>
#include <string_view>

#include "album_join.h"
#include "album_join_in_place.h"
#include "conversion_outcome.h"
#include "dsf_inspect.h"

namespace hushtail::texts {

// A message of the intake or the converter: a box's text and its caption.
struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message&) const = default;
};
inline constexpr std::string_view kReadFailedCaption = "DSFファイル読み込み失敗";
inline constexpr std::string_view kWriteFailedCaption = "DSFファイル書き込み失敗";

// path + "はDSFファイルではありません".
std::string NotDsfText(const std::string& path);
// path + "を読み込めませんでした": a source, or a file to repair, that could not be read.
std::string ReadFailedText(const std::string& path);
// path + "に書き込めませんでした": a copy, its output folder, or a file being repaired.
std::string WriteFailedText(const std::string& path);
// path + "は、この実行で別のファイルから作成済みです": a copy an earlier file of the run made.
std::string SameOutputInRunText(const std::string& path);
// path + "を検索できませんでした": a folder below a dropped one that could not be searched.
std::string FolderUnsearchedText(const std::string& path);

// The message a failed conversion shows: of the source when it could not be read, else of
// the copy, or of the output folder that could not be made (dsf::ConversionOutcome::Subject).
Message FailureMessage(const dsf::ConversionOutcome& outcome);
// The message for a refused candidate alone: a file that could not be read may well be a DSF
// file, so it is said to be unreadable, not the wrong kind of file; a folder that could not be
// searched is said to be so.
std::string RefusalText(const dsf::Inspection& inspection);

// Why the padding of a file cannot be found, in a sentence.
std::string_view LayoutProblemText(dsf::LayoutProblem problem);
// Why a DFF file is not converted, as a sentence.
std::string_view DffProblemText(dsf::DffProblem problem);
// Why a padding-only or in-place run left a file alone, in a sentence for its message; empty
// where the converter's message says all there is to say (the system's errors).
std::string LeftAloneReason(const dsf::ConversionOutcome& outcome);
// Why an album's tracks were not joined, in a sentence.
std::string_view JoinCauseText(dsf::JoinCause cause);
// An album a join in place left as it stands, since a join of its folder that was cut short
// before could not be finished (interrupted.problem): why, naming the journal or the track,
// with the system's words where it gave any.
std::string InterruptedJoinText(const dsf::InterruptedJoin& interrupted,
                                const std::string& systemReason);

}  // namespace hushtail::texts
