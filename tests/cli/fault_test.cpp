// dsf-hushtail-cli convert when things go wrong around it: a full or read-only output file
// system, a run killed in the middle, file names that are awkward to carry, and an output
// name too long for the file system. Each failure must be reported for its file, leave the
// source as it was, and leave nothing but a complete copy under the output name.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string_view>
#include <thread>

#include "cli_fixtures.h"
#include "cli_runner.h"

namespace clitest {
namespace {

using nlohmann::json;

// The name the tool gives a copy while it is being made.
bool IsTemporary(const fs::path& path) {
    static const std::regex kName(R"(\.hushtail-[0-9a-f]{16}\.tmp)");
    return std::regex_match(path.filename().string(), kName);
}

std::vector<fs::path> TemporariesIn(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const fs::path& path : FilesIn(folder)) {
        if (IsTemporary(path)) {
            found.push_back(path);
        }
    }
    return found;
}

// What a conversion of one source that could not write unwritten reports: exit status 1, the
// message and its reason on standard error and in the JSON outcome, and no output path.
void ExpectReportedFailure(const RunResult& result, const fs::path& source,
                           const fs::path& unwritten, const std::string& reason,
                           const std::string& cause = "system-error") {
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, Line(CannotWrite(unwritten), reason));
    EXPECT_EQ(json::parse(result.out), json::array({NotConverted(source, JsonCannotWrite(unwritten),
                                                                 reason, "window", false, cause)}));
}

// A tmpfs mounted on a folder for the scope. Mounting needs root (and a system that lets
// root mount); mounted() says whether it worked, error() why not.
class TmpfsMount {
  public:
    TmpfsMount(const fs::path& folder, const std::string& options) : folder_(folder) {
        fs::create_directories(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~TmpfsMount() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    std::string error() const { return std::strerror(error_); }
    bool RemountReadOnly() {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    fs::path folder_;
    bool mounted_ = false;
    int error_ = 0;
};

// ---------------------------------------------------------------------------------------
// A full output file system.

// How the output folder is made too small for the copy: a small tmpfs (ENOSPC), or, where
// nothing can be mounted, a file size limit on the tool's process (EFBIG).
enum class FullBy { kTmpfs, kFileSizeLimit };

std::string FullByName(const testing::TestParamInfo<FullBy>& info) {
    return info.param == FullBy::kTmpfs ? "SmallTmpfs" : "FileSizeLimit";
}

class FullOutputTest : public testing::TestWithParam<FullBy> {
  protected:
    static constexpr std::size_t kRoom = 256 * 1024;
    static constexpr std::size_t kLargeSamples = 1 << 20;  // 1 MiB: four times the room
    static constexpr std::size_t kSmallSamples = 20000;

    void SetUp() override {
        if (GetParam() == FullBy::kTmpfs) {
            mount_.emplace(outDir, "size=" + std::to_string(kRoom));
            if (!mount_->mounted()) {
                GTEST_SKIP() << "cannot mount a tmpfs here (" << mount_->error()
                             << "); the FileSizeLimit case stands in for a full disk";
            }
        } else {
            fs::create_directories(outDir);
            options = WithFileSizeLimit(kRoom);
        }
    }

    // What the system says when the copy does not fit.
    std::string NoRoom() const {
        return GetParam() == FullBy::kTmpfs ? "No space left on device" : "File too large";
    }

    RunResult Convert(const std::vector<std::string>& flags) const {
        std::vector<std::string> args = {"convert", "--json", "--output-dir", outDir.string()};
        args.insert(args.end(), flags.begin(), flags.end());
        args.push_back(source.string());
        return RunCli(args, options);
    }

    Workspace work;
    const fs::path source = work / "album/a.dsf";
    const fs::path outDir = work / "out";
    const fs::path copy = outDir / "a_Hushtail.dsf";
    RunOptions options;
    // Declared after the workspace, so it is unmounted before the workspace is removed.
    std::optional<TmpfsMount> mount_;
};

TEST_P(FullOutputTest, SourceLargerThanTheRoomLeftIsAReportedCopyFailure) {
    const dsftest::Bytes original = WriteTrack(source, kLargeSamples, 300);
    if (GetParam() == FullBy::kTmpfs) {
        ASSERT_LT(fs::space(outDir).available, original.size());
    }

    const RunResult result = Convert({});

    ExpectReportedFailure(result, source, copy, NoRoom());
    EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{});  // no copy, no temporary
    EXPECT_EQ(dsftest::ReadFile(source), original);
}

TEST_P(FullOutputTest, EarlierCopySurvivesAReplacementThatDoesNotFit) {
    // The earlier copy was made from a shorter version of the source, which fitted.
    const dsftest::Bytes shorter = WriteTrack(source, kSmallSamples, 300);
    ASSERT_EQ(Convert({}).exitStatus, 0);
    const dsftest::Bytes earlier = dsftest::ReadFile(copy);
    ASSERT_EQ(earlier, dsftest::Silenced(shorter, kSmallSamples));
    const dsftest::Bytes original = WriteTrack(source, kLargeSamples, 300);

    const RunResult result = Convert({"--yes"});

    ExpectReportedFailure(result, source, copy, NoRoom());
    EXPECT_EQ(dsftest::ReadFile(copy), earlier);
    EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{copy});
    EXPECT_EQ(dsftest::ReadFile(source), original);
}

INSTANTIATE_TEST_SUITE_P(Fault, FullOutputTest,
                         testing::Values(FullBy::kTmpfs, FullBy::kFileSizeLimit), FullByName);

// ---------------------------------------------------------------------------------------
// A read-only output file system. (A file where the output folder should be is covered in
// convert_test.cpp.)

TEST(ReadOnlyOutputTest, NothingIsWrittenAndEachCopyFailureIsReported) {
    Workspace work;
    const fs::path source = work / "album/a.dsf";
    const dsftest::Bytes original = WriteTrack(source, 9000, 300);
    const fs::path other = work / "album/b.dsf";
    const dsftest::Bytes otherOriginal = WriteTrack(other, 5000, 5000);
    const fs::path outDir = work / "out";
    TmpfsMount mount(outDir, "size=1m");
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.error() << ")";
    }
    // An earlier copy of b made while the file system was writable.
    const fs::path otherCopy = outDir / "b_Hushtail.dsf";
    ASSERT_EQ(RunCli({"convert", "--output-dir", outDir.string(), other.string()}).exitStatus, 0);
    const dsftest::Bytes earlier = dsftest::ReadFile(otherCopy);
    ASSERT_TRUE(mount.RemountReadOnly()) << std::strerror(errno);

    const std::string readOnly = "Read-only file system";
    struct Case {
        const char* what;
        fs::path outputDir;
        fs::path source;
        fs::path unwritten;  // what the message names: the copy, or the folder for it
        std::string reason;
        std::string cause = "system-error";
    };
    const Case cases[] = {
        {"copy into the read-only folder", outDir, source, outDir / "a_Hushtail.dsf", readOnly},
        {"folder to be made inside it", outDir / "sub", source, outDir / "sub",
         "the output folder cannot be created: " + readOnly, "output-folder"},
        {"replacement of the earlier copy", outDir, other, otherCopy, readOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult result = RunCli({"convert", "--json", "--yes", "--output-dir",
                                         c.outputDir.string(), c.source.string()});

        ExpectReportedFailure(result, c.source, c.unwritten, c.reason, c.cause);
    }
    EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{otherCopy});
    EXPECT_EQ(dsftest::ReadFile(otherCopy), earlier);
    EXPECT_EQ(dsftest::ReadFile(source), original);
    EXPECT_EQ(dsftest::ReadFile(other), otherOriginal);
}

// ---------------------------------------------------------------------------------------
// A run killed in the middle.

// Offset of the first byte where the file differs from expected (a missing or extra byte
// counts); nothing when they are equal. Read in pieces: the files here are large, and a
// failure must not print them.
std::optional<std::size_t> FirstDifference(const fs::path& path, const dsftest::Bytes& expected) {
    std::ifstream in(path, std::ios::binary);
    dsftest::Bytes piece(1 << 20);
    std::size_t offset = 0;
    while (in) {
        in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        const std::size_t comparable = std::min(got, expected.size() - offset);
        if (std::memcmp(piece.data(), expected.data() + offset, comparable) != 0 ||
            comparable < got) {
            const auto mismatch =
                std::mismatch(piece.begin(),
                              piece.begin() + static_cast<std::ptrdiff_t>(comparable),
                              expected.begin() + static_cast<std::ptrdiff_t>(offset))
                    .first;
            return offset + static_cast<std::size_t>(mismatch - piece.begin());
        }
        offset += got;
    }
    return offset == expected.size() ? std::nullopt : std::optional<std::size_t>(offset);
}

// A long track, made quickly: a piece of sample data repeated, then written like WriteTrack
// (zero tail, a zero just before the window, an ID3 tag).
dsftest::Bytes WriteLongTrack(const fs::path& path, std::size_t sampleBytes, std::size_t zeroTail) {
    const dsftest::Bytes piece = dsftest::SampleData(1 << 20);
    dsftest::DsfFixture fixture;
    fixture.sampleData.reserve(sampleBytes);
    while (fixture.sampleData.size() < sampleBytes) {
        const std::size_t take = std::min(piece.size(), sampleBytes - fixture.sampleData.size());
        fixture.sampleData.insert(fixture.sampleData.end(), piece.begin(),
                                  piece.begin() + static_cast<std::ptrdiff_t>(take));
    }
    std::fill(fixture.sampleData.end() - static_cast<std::ptrdiff_t>(zeroTail),
              fixture.sampleData.end(), std::uint8_t{0});
    fixture.sampleData[sampleBytes - kWindow - 1] = 0;
    fixture.trailer = dsftest::Id3Trailer();
    dsftest::Bytes file = dsftest::BuildDsf(fixture);
    fs::create_directories(path.parent_path());
    dsftest::WriteFile(path, file);
    return file;
}

// The temporary copy, once it holds some bytes.
bool CopyUnderway(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (IsTemporary(entry.path()) && entry.file_size(error) > 0 && !error) {
            return true;
        }
    }
    return false;
}

TEST(KilledRunTest, LeavesNoPartialCopyAndTheNextRunCompletes) {
    // Large enough that the copy takes a while even from the page cache (about a tenth of a
    // second on ext4); where the file system clones files, the run may end before the kill,
    // and then the complete copy must be there.
    constexpr std::size_t kSampleBytes = std::size_t{256} << 20;
    Workspace work;
    const fs::path source = work / "album/long.dsf";
    const dsftest::Bytes original = WriteLongTrack(source, kSampleBytes, 300);
    const dsftest::Bytes expected = dsftest::Silenced(original, kSampleBytes);
    const fs::path outDir = work / "out";
    fs::create_directories(outDir);
    const fs::path copy = outDir / "long_Hushtail.dsf";

    bool killedMidway = false;
    {
        RunningCli run({"convert", "--yes", "--output-dir", outDir.string(), source.string()});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.Running() && !CopyUnderway(outDir) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        run.Signal(SIGKILL);
        const RunResult result = run.Wait();
        killedMidway = result.exitStatus == 128 + SIGKILL;
        if (!killedMidway) {
            EXPECT_EQ(result.exitStatus, 0) << result.err;
        }
    }
    RecordProperty("killedMidway", killedMidway ? "yes" : "no, the run ended first");

    // Either nothing stands under the output name, or the complete converted copy.
    if (fs::exists(fs::symlink_status(copy))) {
        EXPECT_EQ(FirstDifference(copy, expected), std::nullopt);
    } else {
        EXPECT_TRUE(killedMidway);
    }
    EXPECT_EQ(FirstDifference(source, original), std::nullopt);
    // A killed process cannot tidy up: its hidden temporary may remain, but nothing else.
    const std::vector<fs::path> stale = TemporariesIn(outDir);
    EXPECT_LE(stale.size(), 1u);
    for (const fs::path& path : FilesIn(outDir)) {
        EXPECT_TRUE(path == copy || IsTemporary(path)) << path;
    }

    const RunResult again =
        RunCli({"convert", "--json", "--yes", "--output-dir", outDir.string(), source.string()});

    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(
        json::parse(again.out),
        json::array({Converted(source.string(), copy.string(), CountChanged(original, expected))}));
    EXPECT_EQ(FirstDifference(copy, expected), std::nullopt);
    EXPECT_EQ(FirstDifference(source, original), std::nullopt);
    std::vector<fs::path> left = stale;
    left.push_back(copy);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(FilesIn(outDir), left);
}

// ---------------------------------------------------------------------------------------
// File names.

// A source named with awkward bytes, and the text that names it in the JSON reports: the
// same, except that bytes that are not UTF-8 show as U+FFFD; such a path's bytes come in
// Base64 beside it, which names the file again.
struct NameCase {
    std::string label;
    std::string folders;  // below the workspace; valid UTF-8
    std::string base;     // the file name without ".dsf", as bytes on disk
    std::string shownBase;
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

const NameCase kNameCases[] = {
    {"Newline", "album", "two\nlines", "two\nlines"},
    {"DoubleQuotes", "album", "say \"hi\"", "say \"hi\""},
    {"SingleQuote", "album", "it's", "it's"},
    {"LeadingDash", "", "-take", "-take"},
    {"InvalidUtf8", "album", "\xff\xfe", kReplacement + kReplacement},
    {"TruncatedUtf8Sequence", "album", "a\xe3\x81", "a" + kReplacement},
    {"LongPath", std::string(200, 'd') + "/" + std::string(200, 'e'), std::string(230, 'f'),
     std::string(230, 'f')},
};

class AwkwardNameTest : public testing::TestWithParam<NameCase> {
  protected:
    static constexpr std::size_t kSampleBytes = 3000;

    void SetUp() override {
        if (c.label == "LongPath") {
            // Longer than any fixed buffer of 512 bytes; every component under 255.
            ASSERT_GT(source.string().size(), 600u);
        }
    }

    // The name is given relative to the working folder, after "--", so that a name that
    // starts with "-" stays a name.
    RunResult Run(std::vector<std::string> args) const {
        args.push_back("--");
        args.push_back(relative.string());
        return RunCli(args, InFolder(work.root()));
    }

    Workspace work;
    const NameCase& c = GetParam();
    const fs::path relative = fs::path(c.folders) / (c.base + ".dsf");
    const fs::path source = work.root() / relative;
    const dsftest::Bytes original = WriteTrack(source, kSampleBytes, 40);
    const std::string shownSource = (work.root() / c.folders / (c.shownBase + ".dsf")).string();
};

// The bytes of a path whose text is not what it names, decoded from its Base64 member;
// none when the text names it.
std::optional<std::string> PathBytes(const json& object, const std::string& key) {
    if (!object.contains(key + "Base64")) {
        return std::nullopt;
    }
    const std::string text = object.at(key + "Base64").get<std::string>();
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char digit : text) {
        if (digit == '=') {
            break;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(kDigits.find(digit));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return bytes;
}

// Takes the Base64 members out of a report's objects, after checking that each holds the bytes
// of the path it stands beside, and that only a path that is not UTF-8 has one.
json WithoutPathBytes(json report, const std::map<std::string, std::string>& expected) {
    for (json& object : report) {
        for (const auto& [key, bytes] : expected) {
            const bool valid =
                object.at(key).get<std::string>().find(kReplacement) == std::string::npos;
            EXPECT_EQ(PathBytes(object, key), valid ? std::nullopt : std::optional(bytes)) << key;
            object.erase(key + "Base64");
        }
    }
    return report;
}

TEST_P(AwkwardNameTest, InspectReportsTheFile) {
    const RunResult result = Run({"inspect", "--json"});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(WithoutPathBytes(json::parse(result.out), {{"path", source.string()}}),
              json::array({TrackInfo(shownSource, c.shownBase, kSampleBytes, true, true)}));
}

TEST_P(AwkwardNameTest, ConvertWritesTheCopyUnderTheSourceNameBytes) {
    const fs::path outDir = work / "out";
    const fs::path copy = outDir / (c.base + "_Hushtail.dsf");
    const std::string shownCopy = (outDir / (c.shownBase + "_Hushtail.dsf")).string();

    const RunResult result = Run({"convert", "--json", "--output-dir", outDir.string()});

    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(WithoutPathBytes(json::parse(result.out),
                               {{"source", source.string()}, {"output", copy.string()}}),
              json::array({Converted(shownSource, shownCopy, 40)}));
    EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{copy});
    EXPECT_EQ(dsftest::ReadFile(copy), dsftest::Silenced(original, kSampleBytes));
    EXPECT_EQ(dsftest::ReadFile(source), original);
}

INSTANTIATE_TEST_SUITE_P(Fault, AwkwardNameTest, testing::ValuesIn(kNameCases),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             return info.param.label;
                         });

// 250 bytes + "_Hushtail.dsf" is 263 bytes, past the 255 a file name may have; the source
// name itself (254 bytes) is fine.
TEST(OutputNameTest, NameTooLongForTheFileSystemIsAReportedWriteFailure) {
    Workspace work;
    const std::string base(250, 'n');
    const fs::path source = work / ("album/" + base + ".dsf");
    const dsftest::Bytes original = WriteTrack(source, 9000, 300);
    const fs::path outDir = work / "out";
    const fs::path copy = outDir / (base + "_Hushtail.dsf");

    const RunResult result =
        RunCli({"convert", "--json", "--output-dir", outDir.string(), source.string()});

    ExpectReportedFailure(result, source, copy, "File name too long");
    EXPECT_EQ(FilesIn(outDir), std::vector<fs::path>{});  // the temporary went too
    EXPECT_EQ(dsftest::ReadFile(source), original);
}

}  // namespace
}  // namespace clitest
