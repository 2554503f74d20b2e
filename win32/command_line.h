// The files and folders named on the program's command line (a file manager's "Open with").
#pragma once

#include <filesystem>
#include <vector>

namespace hushtail::win32 {

// Every argument after the program's own name, as Unicode whatever the code page.
std::vector<std::filesystem::path> CommandLineItems();

}  // namespace hushtail::win32
