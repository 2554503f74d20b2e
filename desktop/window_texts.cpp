// The texts of the desktop windows that are made from numbers and paths.
#include "window_texts.h"

#include "shown_text.h"

#include <algorithm>

namespace hushtail::texts {

std::string OverwriteQuestion(const std::string& path) {
    return path + "は既に存在します。上書きしますか？";
}

std::string ProcessingText(const std::string& path) {
    return path + "を処理中";
}

std::string CounterText(int k, int total) {
    return std::to_string(k) + "/" + std::to_string(total) + "件を処理中";
}

std::string ReadingText(const std::string& path) {
    return path + "を読み込み中";
}

std::string FoundText(int files) {
    return std::to_string(files) + "件のファイルが見つかりました";
}

std::string RefusalsText(const std::vector<std::string>& shown, int total) {
    if (total == 1 && shown.size() == 1) {
        return NotDsfText(shown.front());
    }
    std::string text =
        "次の" + std::to_string(total) + "件のファイルはDSFファイルではありません。\n";
    for (const std::string& path : shown) {
        text += "\n" + path;
    }
    const int more = total - static_cast<int>(shown.size());
    if (more > 0) {
        text += "\nほか" + std::to_string(more) + "件";
    }
    return text;
}

namespace {

std::string FolderWithReason(const UnsearchedFolder& folder) {
    return folder.path + "（" + folder.reason + "）";
}

}  // namespace

std::string UnsearchedFoldersText(const std::vector<UnsearchedFolder>& shown, int total) {
    if (total == 1 && shown.size() == 1) {
        return FolderUnsearchedText(shown.front().path) + "（" + shown.front().reason + "）";
    }
    std::string text = "次の" + std::to_string(total) + "件のフォルダを検索できませんでした。\n";
    for (const UnsearchedFolder& folder : shown) {
        text += '\n';
        text += FolderWithReason(folder);
    }
    const int more = total - static_cast<int>(shown.size());
    if (more > 0) {
        text += "\nほか" + std::to_string(more) + "件";
    }
    return text;
}

std::string DropRefusalsText(const DropRefusals& refusals) {
    std::string text;
    if (refusals.fileCount > 0) {
        text = RefusalsText(refusals.files, refusals.fileCount);
    }
    if (refusals.folderCount > 0) {
        text += text.empty() ? "" : "\n\n";
        text += UnsearchedFoldersText(refusals.folders, refusals.folderCount);
    }
    return text;
}

std::string DoneText(int converted) {
    return std::to_string(converted) + "件の処理を実行しました";
}

std::string InPlaceQuestion(int files, bool joinsAlbums) {
    std::string text = std::to_string(files) + "件のファイルそのものを書き換えて修復します。";
    if (joinsAlbums) {
        text += "曲間をつなぐため、各アルバムの曲の間で音声が移動します。";
    }
    return text + "コピーは作成しません。よろしいですか？";
}

std::string NotJoinedText(dsf::JoinCause cause, const std::string& fileName) {
    std::string text(JoinCauseText(cause));
    if (!fileName.empty()) {
        text += "（" + fileName + "）";
    }
    return text;
}

std::string AlbumUnreadText(const std::string& fileName, const std::string& systemReason) {
    return ReadFailedText(fileName.empty() ? "フォルダ" : fileName) + "（" + systemReason + "）";
}

std::string StoppedJoinText(const std::string& fileName) {
    return "アルバムの結合が" + fileName + "で止まりました。曲はそのままです。";
}

std::string JoinNotUndoneText(const std::string& systemReason) {
    return "アルバムの結合が止まり、すべての曲を元に戻せませんでした（" + systemReason +
           "）。次にフォルダを直接結合すると完了します。";
}

std::string JournalUnwrittenText(const std::string& fileName, const std::string& systemReason) {
    return "ジャーナル" + fileName + "に書き込めませんでした（" + systemReason +
           "）。曲はそのままです。";
}

std::string SettledJoinText(const dsf::InterruptedJoin& settled) {
    if (settled.finished > 0) {
        return "前回中断された結合を完了しました（" + std::to_string(settled.finished) +
               "曲を置き換え）。";
    }
    if (!settled.causedBy.empty()) {
        return ShownPath(settled.causedBy.filename()) +
               "が中断後に変更されたため、前回中断された結合を元に戻しました。どの曲もその結合の"
               "前のままです。";
    }
    return "前回中断された結合が書き込んだファイルを削除しました。";
}

namespace {

// A heading with the count, then the first few folders, each with its text on the next line,
// and how many more there are.
std::string FolderList(const std::string& heading, const std::vector<std::string>& folders,
                       const std::vector<std::string>& lines) {
    std::string text = "\n\n次の" + std::to_string(folders.size()) + heading;
    const std::size_t named = std::min(folders.size(), kUnjoinedAlbumsNamed);
    for (std::size_t i = 0; i < named; ++i) {
        text += "\n\n" + folders[i] + "\n" + lines[i];
    }
    if (folders.size() > named) {
        text += "\n\nほか" + std::to_string(folders.size() - named) + "件";
    }
    return text;
}

}  // namespace

std::string RunReportText(int converted, const std::vector<UnjoinedAlbum>& notJoined,
                          const std::vector<SettledJoin>& settled) {
    std::string text = DoneText(converted);
    if (!notJoined.empty()) {
        std::vector<std::string> folders, reasons;
        for (const UnjoinedAlbum& album : notJoined) {
            folders.push_back(album.folder);
            reasons.push_back(album.reason);
        }
        text += FolderList("件のフォルダは曲間をつなぎませんでした。", folders, reasons);
    }
    if (!settled.empty()) {
        std::vector<std::string> folders, texts;
        for (const SettledJoin& join : settled) {
            folders.push_back(join.folder);
            texts.push_back(join.text);
        }
        text += FolderList("件のフォルダで、前回中断された結合を終えました。", folders, texts);
    }
    return text;
}

std::string NoTailPlotText(const dsf::TailWaveformOutcome& read) {
    if (!read.inspection.IsAccepted()) {
        return RefusalText(read.inspection);
    }
    if (!read.failure) {
        return {};
    }
    dsf::ConversionOutcome outcome;
    outcome.status = dsf::ConversionStatus::kFailed;
    outcome.source = read.inspection.path;
    outcome.output = read.inspection.path;
    outcome.stage = dsf::FailureStage::kReadingSource;
    outcome.cause = *read.failure;
    outcome.error = read.error;
    outcome.layoutProblem = read.layoutProblem;
    std::string text = FailureMessage(outcome).text;
    if (const std::string reason = LeftAloneReason(outcome); !reason.empty()) {
        text += "\n" + reason;
    }
    return text;
}

}  // namespace hushtail::texts
