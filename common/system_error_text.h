// The system's own words for an error, for every front end: people read why a file could not
// be written or a folder searched as their system says it. The one place that asks Windows
// for them (FormatMessageW).
#pragma once

#include <string>
#include <system_error>

namespace hushtail {

// In which language the system is asked for its words: the user's, or English where the
// system has its English texts (the command-line tool's JSON report keeps its words in every
// language).
enum class ErrorLanguage { kUser, kEnglish };

// The system's words for error, as UTF-8 without a closing full stop or line break, so that
// a message can put them in brackets or end a line with them. On Windows the system words its
// own error codes, and the common errno values as the Windows errors that say the same: the
// C runtime would word errno values in English and Windows' own in the ANSI code page. A
// system without English texts answers kEnglish in its own language. Elsewhere the C library
// words them in the locale's language, whatever the language asked for.
std::string SystemErrorText(const std::error_code& error,
                            ErrorLanguage language = ErrorLanguage::kUser);

}  // namespace hushtail
