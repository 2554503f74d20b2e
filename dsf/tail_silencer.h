// Writing the converted copy: the source copied into the output folder under its
// "_Hushtail" name, with every 0x00 in the last 8192 bytes of sample data made 0x69.
#pragma once

#include <filesystem>
#include <string>

namespace dsf {

// The two things the silencer asks of the user interface that calls it.
class UserPrompts {
  public:
    virtual ~UserPrompts() = default;
    // A yes/no question; true for yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // An information message with a single OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
};

inline constexpr std::string_view kOutputSuffix = "_Hushtail";

// Message texts: the path comes first, the phrase follows it directly.
inline constexpr std::string_view kOverwriteQuestion = "は既に存在します。上書きしますか？";
inline constexpr std::string_view kOverwriteCaption = "上書き確認";
inline constexpr std::string_view kCopyFailed = "を読み込めませんでした";
inline constexpr std::string_view kCopyFailedCaption = "DSFファイル読み込み失敗";
inline constexpr std::string_view kWriteFailed = "に書き込めませんでした";
inline constexpr std::string_view kWriteFailedCaption = "DSFファイル書き込み失敗";

// The folder the copy of source goes to: outputFolder when it is not empty, else the
// current directory followed by the name of the source's own folder (the current directory
// itself for a source in the root directory).
std::filesystem::path OutputFolderFor(const std::filesystem::path& source,
                                      const std::filesystem::path& outputFolder);

// The output folder, then base name + "_Hushtail" + extension (case kept).
std::filesystem::path OutputPathFor(const std::filesystem::path& source,
                                    const std::filesystem::path& outputFolder);

// Writes the converted copy of source. True when the complete converted copy stands under
// the output name; false when the user declined to overwrite or a failure was reported
// through prompts. The source is only read. A copy is assembled under a temporary name in
// the output folder and renamed into place only when complete, so nothing half-made ever
// stands under the output name.
bool SilenceTail(const std::filesystem::path& source, const std::filesystem::path& outputFolder,
                 UserPrompts& prompts);

}  // namespace dsf
