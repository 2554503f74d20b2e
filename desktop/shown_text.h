// Text for the windows made of paths and of the format library's narrow text: always valid
// UTF-8, never read back as a path.
#pragma once

#include <filesystem>
#include <string>

namespace hushtail {

// A path as the windows show it: valid UTF-8 made of the path itself (its bytes on POSIX
// systems, its UTF-16 on Windows, where a lone surrogate becomes U+FFFD), never read back as a
// path.
std::string ShownPath(const std::filesystem::path& path);

// Narrow text of the format library (UTF-8, or a Linux name's raw bytes) as valid UTF-8:
// each byte that begins no valid sequence becomes one U+FFFD, so that a name in Latin-1
// keeps as many characters as it has bytes. Overlong forms, UTF-16 surrogates and code
// points past U+10FFFF are not valid.
std::string ValidUtf8(const std::string& narrow);

}  // namespace hushtail
