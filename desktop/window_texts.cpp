// The texts of the desktop windows that are made from numbers and paths.
#include "window_texts.h"

#include "intake.h"

namespace hushtail::texts {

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
        return dsf::NotDsfMessage(shown.front());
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

std::string DoneText(int converted) {
    return std::to_string(converted) + "件の処理を実行しました";
}

std::string InPlaceQuestion(int files) {
    return std::to_string(files) +
           "件のファイルそのものを書き換えて修復します。コピーは作成しません。よろしいですか？";
}

}  // namespace hushtail::texts
