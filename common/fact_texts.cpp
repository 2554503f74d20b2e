// The sentences for the format library's facts.
#include "fact_texts.h"

namespace hushtail::texts {

std::string NotDsfText(const std::string& path) {
    return path + "はDSFファイルではありません";
}

std::string ReadFailedText(const std::string& path) {
    return path + "を読み込めませんでした";
}

std::string WriteFailedText(const std::string& path) {
    return path + "に書き込めませんでした";
}

std::string SameOutputInRunText(const std::string& path) {
    return path + "は、この実行で別のファイルから作成済みです";
}

std::string FolderUnsearchedText(const std::string& path) {
    return path + "を検索できませんでした";
}

Message FailureMessage(const dsf::ConversionOutcome& outcome) {
    const std::string path = dsf::PathText(outcome.Subject());
    if (outcome.stage == dsf::FailureStage::kReadingSource) {
        return {ReadFailedText(path), std::string(kReadFailedCaption)};
    }
    return {outcome.cause == dsf::FailureCause::kSameOutputInRun ? SameOutputInRunText(path)
                                                                 : WriteFailedText(path),
            std::string(kWriteFailedCaption)};
}

std::string RefusalText(const dsf::Inspection& inspection) {
    const std::string path = dsf::PathText(inspection.path);
    switch (inspection.rejection.value_or(dsf::RejectReason::kNotDsf)) {
        case dsf::RejectReason::kUnreadable:
            return ReadFailedText(path);
        case dsf::RejectReason::kFolderUnsearched:
            return FolderUnsearchedText(path);
        case dsf::RejectReason::kDffProblem:
        case dsf::RejectReason::kDffInPlace:
            return path + "は変換できません";
        default:
            return NotDsfText(path);
    }
}

std::string_view LayoutProblemText(dsf::LayoutProblem problem) {
    switch (problem) {
        case dsf::LayoutProblem::kHeaderCutShort:
            return "ファイルがDSFヘッダーの途中で終わっています。";
        case dsf::LayoutProblem::kDsdChunk:
            return "ファイルの先頭に28バイトのDSDチャンクがありません。";
        case dsf::LayoutProblem::kFmtChunk:
            return "DSDチャンクの後に52バイトのfmtチャンクがありません。";
        case dsf::LayoutProblem::kFormatVersion:
            return "フォーマットバージョンが1ではありません。";
        case dsf::LayoutProblem::kFormatId:
            return "フォーマットがDSD rawではありません。";
        case dsf::LayoutProblem::kDataChunkPlace:
            return "fmtチャンクの後にdataチャンクがありません。";
        case dsf::LayoutProblem::kDataChunkSize:
            return "dataチャンクのサイズがファイルに合いません。";
        case dsf::LayoutProblem::kFieldsMissing:
            return "fmtチャンクがチャンネル数・サンプル数・ブロックサイズの前で終わっています。";
        case dsf::LayoutProblem::kChannelCount:
            return "チャンネル数が1～6ではありません。";
        case dsf::LayoutProblem::kBitsPerSample:
            return "サンプルあたりのビット数が1でも8でもありません。";
        case dsf::LayoutProblem::kBlockSize:
            return "ブロックサイズが4096ではありません。";
        case dsf::LayoutProblem::kPartialGroup:
            return "サンプルデータが各チャンネルのブロックの整数倍ではありません。";
        case dsf::LayoutProblem::kSampleCount:
            return "サンプル数がサンプルデータを超えています。";
        case dsf::LayoutProblem::kAudioAfterCount:
            return "サンプル数より後のブロックがパディングではなく音声を含んでいます。";
    }
    return {};
}

std::string_view DffProblemText(dsf::DffProblem problem) {
    switch (problem) {
        case dsf::DffProblem::kNotDff:
            return "ファイルがDSDIFFの形式で始まっていません。";
        case dsf::DffProblem::kChunkPastParent:
            return "チャンクがそれを含むチャンクかファイルの終わりを越えています。";
        case dsf::DffProblem::kNoProperties:
            return "DFFファイルに音声のプロパティがありません。";
        case dsf::DffProblem::kPropertyMissing:
            return "プロパティにサンプリング周波数、チャンネル、圧縮形式のいずれかがありません。";
        case dsf::DffProblem::kPropertyField:
            return "プロパティのチャンクが小さすぎるか、チャンネルがありません。";
        case dsf::DffProblem::kSampleRate:
            return "DSFファイルで扱えないサンプリング周波数です。";
        case dsf::DffProblem::kChannelLayout:
            return "チャンネルの構成がDSFファイルで扱えるものではありません。";
        case dsf::DffProblem::kCompressed:
            return "音声データがDST圧縮されていて、このプログラムでは復号できません。";
        case dsf::DffProblem::kNoSoundData:
            return "DFFファイルに音声データのチャンクがありません。";
        case dsf::DffProblem::kSoundDataSize:
            return "音声データがどのチャンネルにも同じバイト数ずつ分けられません。";
        case dsf::DffProblem::kMetadataField:
            return "アーティスト、タイトル、マーカーのチャンクが小さすぎます。";
        case dsf::DffProblem::kMetadataTooLarge:
            return "このプログラムが読むより多くのテキスト、マーカー、チャンクがあります。";
        case dsf::DffProblem::kMarkNotOnByte:
            return "曲の始まりが音声データのバイトの途中にあります。";
        case dsf::DffProblem::kMarkOutsideAudio:
            return "曲の始まりが音声データの前か終わりの後にあります。";
        case dsf::DffProblem::kTrackEmpty:
            return "二つの曲が同じ位置で始まるか、曲が音声データの終わりで始まります。";
    }
    return "DFFファイルを変換できません。";
}

std::string LeftAloneReason(const dsf::ConversionOutcome& outcome) {
    if (outcome.status != dsf::ConversionStatus::kFailed) {
        return {};
    }
    switch (outcome.cause) {
        case dsf::FailureCause::kLayout:
            return std::string(LayoutProblemText(outcome.layoutProblem));
        case dsf::FailureCause::kNoSampleData:
            return "完全なdataチャンクがありません。";
        case dsf::FailureCause::kSizeChanged:
            return "修復中にファイルのサイズが変わりました。";
        case dsf::FailureCause::kChangedWhileRepaired:
            return "修復中にファイルが書き換えられたか、別のファイルに置き換えられました。";
        case dsf::FailureCause::kUnfinishedJoin:
            return "フォルダに中断されたまま完了していない直接の結合があります。";
        case dsf::FailureCause::kOutputIsSource:
            return "この名前のファイルはこの実行で変換するため、コピーで置き換えません。";
        case dsf::FailureCause::kDffProblem:
            return std::string(DffProblemText(outcome.dffProblem));
        case dsf::FailureCause::kSystemError:
        case dsf::FailureCause::kOutputFolder:
        case dsf::FailureCause::kSameOutputInRun:
            break;
    }
    return {};
}

std::string_view JoinCauseText(dsf::JoinCause cause) {
    switch (cause) {
        case dsf::JoinCause::kIncomplete:
            return "フォルダのDSFファイルの一部しか実行に含まれていません。";
        case dsf::JoinCause::kHoldsCopies:
            return "フォルダに以前のコピーが元のファイルと並んでいます。";
        case dsf::JoinCause::kSingleTrack:
            return "フォルダの曲が1曲だけです。";
        case dsf::JoinCause::kAlbumsDiffer:
            return "曲ごとにアルバム名が異なります。";
        case dsf::JoinCause::kTrackOrder:
            return "トラック番号がファイル名の順に増えていません。";
        case dsf::JoinCause::kLayout:
            return "曲のパディングの位置がわからないか、サンプルデータの後にID3タグ以外のバイトが"
                   "あります。";
        case dsf::JoinCause::kFormatsDiffer:
            return "曲ごとにチャンネル数・サンプリングレート・サンプルあたりのビット数が異なるか、"
                   "ブロックサイズが4096ではありません。";
        case dsf::JoinCause::kUnaligned:
            return "最後以外の曲のサンプル数が8の倍数ではありません。";
        case dsf::JoinCause::kShortTrack:
            return "最後以外の曲に完全なブロックが1つも残りません。";
        case dsf::JoinCause::kInterruptedJoin:
            return "フォルダの直接の結合が中断されたまま完了していません。次にフォルダを直接結合す"
                   "ると"
                   "完了します。";
        case dsf::JoinCause::kLinked:
            return "シンボリックリンクまたは他のハードリンクを持つ曲があり、直接の結合ではそれらと"
                   "切り"
                   "離されます。";
        case dsf::JoinCause::kBusy:
            return "フォルダの別の結合が実行中のため、曲はそのままにしました。";
        case dsf::JoinCause::kTooManyTracks:
            return "曲の数が同時に開けるファイルの数を超えるため、直接結合できません。";
    }
    return {};
}

std::string InterruptedJoinText(const dsf::InterruptedJoin& interrupted,
                                const std::string& systemReason) {
    const std::string name = dsf::PathText(interrupted.causedBy.filename());
    switch (interrupted.problem.value_or(dsf::InterruptedJoinProblem::kNotFinished)) {
        case dsf::InterruptedJoinProblem::kJournalUnreadable:
            if (interrupted.error == std::errc::illegal_byte_sequence) {
                return name +
                       "はこのプログラムのジャーナルではありません。アルバムを再び結合するには"
                       "削除してください。";
            }
            return "ジャーナル" + name + "を読み込めませんでした（" + systemReason + "）";
        case dsf::InterruptedJoinProblem::kTrackChanged:
            return name +
                   "は結合の中断後に変更されたため、そのままにしました。前後の曲の境目で数ミリ秒の"
                   "音声が重複または欠落している可能性があります。";
        case dsf::InterruptedJoinProblem::kNotFinished:
            break;
    }
    return name + "を置き換えられませんでした（" + systemReason +
           "）。結合をもう一度実行すると完了します。";
}

}  // namespace hushtail::texts
