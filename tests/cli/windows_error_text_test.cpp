// The system's words for an error as the tool writes them on Windows: in the display language
// whether Windows reported the error itself or only an errno value is known (the C runtime
// would word that in English), and in English for the JSON report. ctest runs it in a
// Japanese locale, which Wine takes for the display language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "fact_words.h"
#include "platform.h"
#include "translation.h"
#include "windows_api.h"

namespace {

using hushtail::ErrorText;

// The errno values the tool can meet on Windows: from MinGW's std::filesystem and C runtime,
// and those the format library names itself.
const std::errc kErrnoValues[] = {
    std::errc::no_such_file_or_directory,
    std::errc::not_a_directory,
    std::errc::permission_denied,
    std::errc::operation_not_permitted,
    std::errc::file_exists,
    std::errc::no_space_on_device,
    std::errc::read_only_file_system,
    std::errc::device_or_resource_busy,
    std::errc::filename_too_long,
    std::errc::directory_not_empty,
    std::errc::cross_device_link,
    std::errc::too_many_files_open,
    std::errc::not_enough_memory,
    std::errc::invalid_argument,
    std::errc::io_error,
    std::errc::is_a_directory,
};

const DWORD kWindowsErrors[] = {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
                                ERROR_SHARING_VIOLATION, ERROR_DISK_FULL};

std::vector<std::error_code> ErrorsOfBothKinds() {
    std::vector<std::error_code> errors;
    for (const std::errc value : kErrnoValues) {
        errors.push_back(std::make_error_code(value));
    }
    for (const DWORD value : kWindowsErrors) {
        errors.emplace_back(static_cast<int>(value), std::system_category());
    }
    return errors;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

class WindowsErrorText : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(PRIMARYLANGID(::GetUserDefaultUILanguage()), LANG_JAPANESE)
            << "the display language is not Japanese: run with LC_ALL=ja_JP.UTF-8";
        hushtail::UseUserLanguage();
    }
};

TEST_F(WindowsErrorText, IsInTheDisplayLanguage) {
    for (const std::error_code& error : ErrorsOfBothKinds()) {
        const std::string text = ErrorText(error);
        EXPECT_FALSE(IsAscii(text))
            << error.category().name() << ' ' << error.value() << ": " << text;
        // A reason ends the tool's line: without the system's full stop.
        EXPECT_FALSE(text.ends_with("。")) << text;
    }
}

TEST_F(WindowsErrorText, IsInEnglishForTheJsonReport) {
    const hushtail::EnglishTexts english;
    for (const std::error_code& error : ErrorsOfBothKinds()) {
        const std::string text = ErrorText(error);
        EXPECT_TRUE(IsAscii(text) && !text.empty())
            << error.category().name() << ' ' << error.value() << ": " << text;
        EXPECT_FALSE(text.ends_with(".")) << text;
    }
}

}  // namespace
