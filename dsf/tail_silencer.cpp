#include "tail_silencer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

#include "dsf_format.h"
#include "dsf_inspect.h"
#include "file_copy.h"

namespace dsf {
namespace {

namespace fs = std::filesystem;

// A fresh name in the output folder for the copy under construction. Short and fixed in
// form, so a long output name cannot make it fail; hidden, since it stands there only
// until it is renamed.
fs::path TemporaryPathIn(const fs::path& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[32];
    std::snprintf(name, sizeof name, ".hushtail-%016llx.tmp",
                  static_cast<unsigned long long>(random()));
    return folder / name;
}

// Rewrites the window of the copy at path in place: every 0x00 becomes kSilenceByte.
// The structures are read from the copy itself, which is what gets rewritten.
bool SilenceWindowOf(const fs::path& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file.seekg(0, std::ios::end)) {
        return false;
    }
    const auto fileSize = static_cast<std::uint64_t>(file.tellg());
    file.seekg(0);
    const auto data = ScanDsfStructure(file, fileSize).dataChunk;
    if (!data) {
        return false;
    }
    std::vector<char> window(data->WindowSize());
    file.clear();
    file.seekg(static_cast<std::streamoff>(data->WindowBegin()));
    if (!file.read(window.data(), static_cast<std::streamsize>(window.size()))) {
        return false;
    }
    if (std::find(window.begin(), window.end(), '\0') != window.end()) {
        std::replace(window.begin(), window.end(), '\0', static_cast<char>(kSilenceByte));
        file.seekp(static_cast<std::streamoff>(data->WindowBegin()));
        file.write(window.data(), static_cast<std::streamsize>(window.size()));
        file.flush();
    }
    file.close();
    return !file.fail();
}

bool MoveInto(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    return !error;
}

// base name + "_Hushtail" + extension, the extension's case kept.
fs::path OutputNameFor(const fs::path& source) {
    const NameParts name = SplitFileName(source);
    return PathFromText(name.base + std::string(kOutputSuffix) + name.extension);
}

std::string WithPath(const fs::path& path, std::string_view phrase) {
    return PathText(path) + std::string(phrase);
}

}  // namespace

fs::path OutputFolderFor(const fs::path& source, const fs::path& outputFolder) {
    if (!outputFolder.empty()) {
        return outputFolder;
    }
    std::error_code error;
    const fs::path current = fs::current_path(error);
    const fs::path parentName = fs::absolute(source, error).parent_path().filename();
    return parentName.empty() ? current : current / parentName;
}

fs::path OutputPathFor(const fs::path& source, const fs::path& outputFolder) {
    return OutputFolderFor(source, outputFolder) / OutputNameFor(source);
}

bool SilenceTail(const fs::path& source, const fs::path& outputFolder, UserPrompts& prompts) {
    const fs::path folder = OutputFolderFor(source, outputFolder);
    // One reading of the current directory for both, so they cannot disagree.
    const fs::path output = folder / OutputNameFor(source);
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) {
        // Only this one folder is made; a failure shows when the copy cannot be created.
        fs::create_directory(folder, error);
    }
    if (fs::exists(fs::symlink_status(output, error)) &&
        !prompts.AskYesNo(WithPath(output, kOverwriteQuestion), std::string(kOverwriteCaption))) {
        return false;
    }

    const fs::path temporary = TemporaryPathIn(folder);
    if (!CopyToNewFile(source, temporary)) {
        fs::remove(temporary, error);
        prompts.ShowMessage(WithPath(source, kCopyFailed), std::string(kCopyFailedCaption));
        return false;
    }
    // The copy takes the output name only once it is complete and rewritten; an existing
    // file there is replaced in one step, and nothing half-made is ever left behind.
    if (!SilenceWindowOf(temporary) || !MoveInto(temporary, output)) {
        fs::remove(temporary, error);
        prompts.ShowMessage(WithPath(output, kWriteFailed), std::string(kWriteFailedCaption));
        return false;
    }
    return true;
}

}  // namespace dsf
