// The system's own words for an error, for a window's message: people read why a folder
// could not be searched as their system says it.
#pragma once

#include <string>
#include <system_error>

namespace hushtail {

// The system's words for error, as UTF-8 without a closing full stop or line break, so that
// a message can put them in brackets. On Windows its own error codes are worded by the system
// in the user's language (the C library would give them in the ANSI code page); elsewhere
// the C library words them in the locale's language.
std::string SystemErrorText(const std::error_code& error);

}  // namespace hushtail
