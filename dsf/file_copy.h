// The whole-file operations of a conversion, done the platform's own way: the output folder
// made, the fastest correct copy, the one-step replacement of an existing copy, and a small
// file written whole.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace dsf {

// What stopped a copy: the system's report, and whether it came from the new file (creating
// or writing it) rather than from reading the source. Empty on success.
struct CopyError {
    std::error_code error;
    bool atTarget = false;

    explicit operator bool() const { return static_cast<bool>(error); }
};

// A fresh name in folder for a copy under construction. Short and fixed in form, so a long
// output name cannot make it fail; hidden, since it stands there only until it is renamed.
std::filesystem::path TemporaryPathIn(const std::filesystem::path& folder);

// Makes the one folder; its parent must exist. A folder already there is no error; a file
// there is (file_exists). Empty on success, else what the system reported: on Windows its own
// error, which it words in the user's language.
std::error_code MakeFolder(const std::filesystem::path& folder);

// Copies the bytes of source into a file created at target, which must not exist yet: an
// existing target is refused (file_exists) and left as it is. A source that is not a
// regular file is refused (invalid_argument) without waiting for it. The new file is an
// ordinary writable file whatever the source's attributes. The caller removes whatever was
// created at target.
CopyError CopyToNewFile(const std::filesystem::path& source, const std::filesystem::path& target);

// Gives the file at from the name to, in the same folder, replacing a file of that name in
// one step. A folder named to is not replaced (is_a_directory). Empty on success, else what
// the system reported.
std::error_code MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the file at path may be renamed or replaced now: on Windows not while another
// program holds it open without delete sharing (a player, say), which MoveReplacing and the
// removal of any of its names would then meet; elsewhere an open file never keeps its name.
// Empty when it may, else what the system reported.
std::error_code CheckRenamable(const std::filesystem::path& path);

// Writes bytes as the whole of the file at path, so that path names what it named before or
// all of bytes, never a part, even across a power cut: they go into a new file at temporary,
// a name in path's folder that this write alone uses, which is synced, renamed over path in
// one step (MoveReplacing), and the folder synced so that the name is kept. mayReplace, when
// given, is asked right before the rename, once the bytes are on the disk: false leaves path
// as it is (operation_canceled). On every failure whatever stands at temporary is removed.
std::error_code WriteWholeFile(const std::filesystem::path& path, std::string_view bytes,
                               const std::filesystem::path& temporary,
                               const std::function<bool()>& mayReplace = {});

}  // namespace dsf
