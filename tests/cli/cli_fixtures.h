// Shared helpers of the command-line tests: fixtures on disk and what to expect of them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dsf_writer.h"

namespace clitest {

namespace fs = std::filesystem;

inline constexpr std::size_t kWindow = 8192;

// A fresh folder under its canonical name, as the tool sees it from the inside (the
// temporary folder itself may be reached through a symlink).
class Workspace {
  public:
    Workspace() : root_(fs::canonical(temp_.path())) {}
    const fs::path& root() const { return root_; }
    fs::path operator/(const std::string& relative) const { return root_ / relative; }

  private:
    dsftest::TempDir temp_;
    fs::path root_;
};

inline dsftest::Bytes WriteBytes(const fs::path& path, const dsftest::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    dsftest::WriteFile(path, bytes);
    return bytes;
}

// A DSF track with an ID3 tag whose sample data ends in zeroTail zero bytes. When the data
// is longer than the window, the byte just before the window is zero too: it must survive.
inline dsftest::Bytes WriteTrack(const fs::path& path, std::size_t sampleBytes,
                                 std::size_t zeroTail) {
    dsftest::DsfFixture fixture;
    fixture.sampleData = dsftest::SampleData(sampleBytes, zeroTail);
    if (sampleBytes > kWindow) {
        fixture.sampleData[sampleBytes - kWindow - 1] = 0;
    }
    fixture.trailer = dsftest::Id3Trailer();
    return WriteBytes(path, dsftest::BuildDsf(fixture));
}

inline std::string NotDsf(const fs::path& path) {
    return path.string() + "はDSFファイルではありません";
}

// The objects of a JSON array report, by the value of their field key.
inline std::map<std::string, nlohmann::json> ObjectsBy(const nlohmann::json& report,
                                                       const std::string& key) {
    std::map<std::string, nlohmann::json> objects;
    for (const nlohmann::json& object : report) {
        objects[object.at(key).get<std::string>()] = object;
    }
    return objects;
}

inline std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace clitest
