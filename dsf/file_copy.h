// The platform's fastest correct whole-file copy.
#pragma once

#include <filesystem>
#include <system_error>

namespace dsf {

// Copies the bytes of source into a file created at target, which must not exist yet.
// Empty on success, else what the system reported; the caller removes whatever was created
// at target.
std::error_code CopyToNewFile(const std::filesystem::path& source,
                              const std::filesystem::path& target);

}  // namespace dsf
