// The system's words for an error, as a window's message puts them in brackets and the
// command-line tool ends a line with them.
#include "system_error_text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "windows_api.h"
#endif

#include <string>
#include <string_view>
#include <system_error>

namespace {

// Windows words its own codes in sentences that end in a full stop and a line break, which
// would stand inside the brackets.
TEST(SystemErrorTextTest, TheSystemsWordsComeWithoutAClosingStop) {
#ifdef _WIN32
    const std::error_code denied(5, std::system_category());  // ERROR_ACCESS_DENIED
#else
    const std::error_code denied = std::make_error_code(std::errc::permission_denied);
#endif
    const std::string text = hushtail::SystemErrorText(denied);

    EXPECT_FALSE(text.empty());
    for (const std::string_view end : {".", "。", "\n", "\r", " "}) {
        EXPECT_FALSE(text.ends_with(end)) << text;
    }
#ifndef _WIN32
    EXPECT_EQ(text, denied.message());
#endif
}

#ifdef _WIN32
// The C runtime and std::filesystem report errno values on Windows too, which the C runtime
// words in English whatever the user's language: they are worded as the Windows error that
// says the same, in the windows as in the tool.
TEST(SystemErrorTextTest, AnErrnoValueIsWordedAsTheWindowsErrorThatSaysTheSame) {
    struct Case {
        std::errc errnoValue;
        DWORD windowsError;
    };
    const Case cases[] = {
        {std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND},
        {std::errc::permission_denied, ERROR_ACCESS_DENIED},
        {std::errc::no_space_on_device, ERROR_DISK_FULL},
    };
    for (const Case& c : cases) {
        const std::error_code windows(static_cast<int>(c.windowsError), std::system_category());
        EXPECT_EQ(hushtail::SystemErrorText(std::make_error_code(c.errnoValue)),
                  hushtail::SystemErrorText(windows));
    }
}
#endif

}  // namespace
