// The format library's messages in the user's language. The library words them for the
// desktop windows, in Japanese: the path first, its phrase right after it. The tool says
// the same of the same path in the user's language, and keeps the window's words for its JSON
// report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hushtail {

// The message in the user's language; a message the tool does not know stays as it is.
std::string MessageInUserLanguage(std::string_view windowMessage);

// The messages of one file, each in the user's language, one a line.
std::string MessagesInUserLanguage(const std::vector<std::string>& windowMessages);

// The caption of the library's question in the user's language.
std::string CaptionInUserLanguage(std::string_view windowCaption);

// The messages of one file one a line, as the window's words: what the JSON report gives.
std::string JoinedLines(const std::vector<std::string>& lines);

}  // namespace hushtail
