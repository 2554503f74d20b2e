// How many terminal columns a UTF-8 text takes, so tables line up and the progress line
// stays on one line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hushtail {

// East Asian wide and full-width characters take 2 columns, combining marks and control
// characters none, everything else 1. A byte that begins no well-formed UTF-8 sequence
// counts as 1, as the terminal shows one replacement mark for it; overlong forms, surrogates
// and code points past U+10FFFF are not well-formed.
std::size_t DisplayWidth(std::string_view text);

// The text itself when it fits in width columns, else "…" and as much of its end as fits.
std::string TailWithinWidth(std::string_view text, std::size_t width);

}  // namespace hushtail
