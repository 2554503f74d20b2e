// The system's words for an error, as a window's message puts them in brackets.
#include "system_error_text.h"

#include <gtest/gtest.h>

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

}  // namespace
