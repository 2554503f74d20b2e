// The texts of the desktop windows that are made from numbers and paths.
#include "window_texts.h"

namespace hushtail::texts {

std::string ProcessingText(const std::string& path) {
    return path + "を処理中";
}

std::string CounterText(int k, int total) {
    return std::to_string(k) + "/" + std::to_string(total) + "件を処理中";
}

std::string DoneText(int converted) {
    return std::to_string(converted) + "件の処理を実行しました";
}

std::string InPlaceQuestion(int files) {
    return std::to_string(files) +
           "件のファイルそのものを書き換えて修復します。コピーは作成しません。よろしいですか？";
}

}  // namespace hushtail::texts
