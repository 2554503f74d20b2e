// The platform's fastest correct whole-file copy.
#pragma once

#include <filesystem>

namespace dsf {

// Copies the bytes of source into a file created at target, which must not exist yet.
// False on any failure; the caller removes whatever was created at target.
bool CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace dsf
