// The whole-file steps of a conversion, on whatever system the tests run: the output folder
// made, the copy that must never overwrite, the rename that must replace in one step, and a
// small file written whole.
#include "file_copy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsf_writer.h"
#include "durable_steps.h"
#include "recording_prompts.h"

namespace {

namespace fs = std::filesystem;
using dsftest::Bytes;

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

bool Writable(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// What the call must report, compared as a condition: Windows gives its own error codes
// where POSIX systems give errno values.
void ExpectError(const std::error_code& error, std::optional<std::errc> expected) {
    if (expected) {
        EXPECT_EQ(error.default_error_condition(), std::make_error_condition(*expected))
            << error.message();
    } else {
        EXPECT_FALSE(error) << error.message();
    }
}

enum class InTheWay { kNothing, kFolder, kFile, kMissingParent };

struct FolderCase {
    const char* name;
    InTheWay inTheWay;
    std::optional<std::errc> error;
};

class MakeFolderTest : public testing::TestWithParam<FolderCase> {};

TEST_P(MakeFolderTest, MakesOneFolderOrSaysWhyNot) {
    const FolderCase& c = GetParam();
    dsftest::TempDir dir;
    const fs::path folder =
        c.inTheWay == InTheWay::kMissingParent ? dir / "gone" / "out" : dir / "out";
    if (c.inTheWay == InTheWay::kFolder) {
        fs::create_directory(folder);
    } else if (c.inTheWay == InTheWay::kFile) {
        dsftest::WriteFile(folder, {'x'});
    }

    const std::error_code error = dsf::MakeFolder(folder);

    ExpectError(error, c.error);
    EXPECT_EQ(fs::is_directory(folder), c.inTheWay != InTheWay::kFile && !c.error);
#ifdef _WIN32
    // The system's own error, which it words in the user's language; the C runtime's errno
    // would be worded in English.
    if (error) {
        EXPECT_STREQ(error.category().name(), std::system_category().name()) << error.message();
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Cases, MakeFolderTest,
                         testing::Values(FolderCase{"FreeName", InTheWay::kNothing, std::nullopt},
                                         FolderCase{"FolderThere", InTheWay::kFolder, std::nullopt},
                                         FolderCase{"FileThere", InTheWay::kFile,
                                                    std::errc::file_exists},
                                         FolderCase{"ParentMissing", InTheWay::kMissingParent,
                                                    std::errc::no_such_file_or_directory}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Source { kEmpty, kSeveralBuffers, kReadOnly, kMissing };
enum class Target { kFree, kExisting, kInMissingFolder };

struct CopyCase {
    const char* name;
    Source source;
    Target target;
    std::optional<std::errc> error;
};

Bytes ContentOf(Source source) {
    switch (source) {
        case Source::kEmpty:
        case Source::kMissing:
            return {};
        case Source::kSeveralBuffers:
            // Past the 1 MiB buffer of the plain copy, and not a whole number of buffers.
            return dsftest::SampleData((3 << 20) + 5, 9);
        case Source::kReadOnly:
            break;
    }
    return dsftest::SampleData(5000, 9);
}

class CopyToNewFileTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyToNewFileTest, CopiesIntoANewFileOnly) {
    const CopyCase& c = GetParam();
    dsftest::TempDir dir;
    const fs::path source = dir / "t1.dsf";
    const fs::path target =
        c.target == Target::kInMissingFolder ? dir / "gone" / "copy.dsf" : dir / "copy.dsf";
    const Bytes content = ContentOf(c.source);
    if (c.source != Source::kMissing) {
        dsftest::WriteFile(source, content);
    }
    if (c.source == Source::kReadOnly) {
        fs::permissions(source, kReadOnly);
    }
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    if (c.target == Target::kExisting) {
        dsftest::WriteFile(target, earlier);
    }

    const dsf::CopyError result = dsf::CopyToNewFile(source, target);

    ExpectError(result.error, c.error);
    if (c.error) {
        // The message then names the file at fault: the copy, or the source.
        EXPECT_EQ(result.atTarget, c.target != Target::kFree);
    }
    if (!c.error) {
        EXPECT_EQ(dsftest::ReadFile(target), content);
        // The copy is rewritten in place next, whatever the source's attributes.
        EXPECT_TRUE(Writable(target));
    } else if (c.target == Target::kExisting) {
        EXPECT_EQ(dsftest::ReadFile(target), earlier);
    } else {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    }
    if (c.source != Source::kMissing) {
        EXPECT_EQ(dsftest::ReadFile(source), content);
        // Windows will not delete a read-only file, and the folder goes at the end.
        fs::permissions(source, fs::perms::owner_all);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyToNewFileTest,
    testing::Values(CopyCase{"Empty", Source::kEmpty, Target::kFree, std::nullopt},
                    CopyCase{"SeveralBuffers", Source::kSeveralBuffers, Target::kFree,
                             std::nullopt},
                    CopyCase{"ReadOnlySource", Source::kReadOnly, Target::kFree, std::nullopt},
                    CopyCase{"TargetExists", Source::kSeveralBuffers, Target::kExisting,
                             std::errc::file_exists},
                    CopyCase{"SourceMissing", Source::kMissing, Target::kFree,
                             std::errc::no_such_file_or_directory},
                    CopyCase{"TargetFolderMissing", Source::kEmpty, Target::kInMissingFolder,
                             std::errc::no_such_file_or_directory}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyToNewFile, RefusesAFolderAsTheSource) {
    dsftest::TempDir dir;
    fs::create_directory(dir / "folder.dsf");
    const dsf::CopyError result = dsf::CopyToNewFile(dir / "folder.dsf", dir / "copy.dsf");
    EXPECT_TRUE(result);
    EXPECT_FALSE(result.atTarget);
    EXPECT_FALSE(fs::exists(dir / "copy.dsf"));
}

enum class AtTarget { kNothing, kFile, kFolder };

struct MoveCase {
    const char* name;
    AtTarget atTarget;
    bool sourceMissing;
    std::optional<std::errc> error;
};

class MoveReplacingTest : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveReplacingTest, ReplacesAFileButNothingElse) {
    const MoveCase& c = GetParam();
    dsftest::TempDir dir;
    const fs::path from = dir / ".hushtail-0123456789abcdef.tmp";
    const fs::path to = dir / "t1_Hushtail.dsf";
    const Bytes fresh = {'f', 'r', 'e', 's', 'h'};
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    if (!c.sourceMissing) {
        dsftest::WriteFile(from, fresh);
    }
    if (c.atTarget == AtTarget::kFile) {
        dsftest::WriteFile(to, earlier);
    } else if (c.atTarget == AtTarget::kFolder) {
        fs::create_directory(to);
    }

    const std::error_code error = dsf::MoveReplacing(from, to);

    ExpectError(error, c.error);
    if (!c.error) {
        EXPECT_EQ(dsftest::ReadFile(to), fresh);
        EXPECT_EQ(dsftest::Entries(dir.path()), std::vector<std::string>{"t1_Hushtail.dsf"});
    } else {
        // Nothing moved: the new file is still where it was, the name keeps what it had.
        if (!c.sourceMissing) {
            EXPECT_EQ(dsftest::ReadFile(from), fresh);
        }
        if (c.atTarget == AtTarget::kFile) {
            EXPECT_EQ(dsftest::ReadFile(to), earlier);
        }
        EXPECT_EQ(fs::is_directory(to), c.atTarget == AtTarget::kFolder);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveReplacingTest,
    testing::Values(MoveCase{"ToAFreeName", AtTarget::kNothing, false, std::nullopt},
                    MoveCase{"OverAFile", AtTarget::kFile, false, std::nullopt},
                    MoveCase{"OverAFolder", AtTarget::kFolder, false, std::errc::is_a_directory},
                    MoveCase{"FromNothing", AtTarget::kFile, true,
                             std::errc::no_such_file_or_directory}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Answer { kNotAsked, kYes, kNo };

struct WholeCase {
    const char* name;
    bool earlier;       // a file stands at the name already
    Answer mayReplace;  // kNotAsked: no question given
    bool folderMissing;
    std::optional<std::errc> error;
};

class WriteWholeFileTest : public testing::TestWithParam<WholeCase> {};

// The name holds all the new bytes or what it held; the temporary name is gone either way.
TEST_P(WriteWholeFileTest, TheNameHoldsTheWholeFileOrWhatItHeld) {
    const WholeCase& c = GetParam();
    dsftest::TempDir dir;
    const fs::path folder = c.folderMissing ? dir / "missing" : dir.path();
    const fs::path path = folder / "picture.svg";
    const fs::path temporary = folder / ".hushtail-0123456789abcdef.tmp";
    const Bytes earlier = {'o', 'l', 'd'};
    if (c.earlier) {
        dsftest::WriteFile(path, earlier);
    }
    std::function<bool()> question;
    if (c.mayReplace != Answer::kNotAsked) {
        question = [&] { return c.mayReplace == Answer::kYes; };
    }

    const std::error_code error = dsf::WriteWholeFile(path, "new bytes", temporary, question);

    ExpectError(error, c.error);
    if (c.folderMissing) {
        EXPECT_FALSE(fs::exists(folder));
        return;
    }
    EXPECT_FALSE(fs::exists(temporary));
    if (!c.error) {
        EXPECT_EQ(dsftest::ReadFile(path), (Bytes{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'}));
    } else if (c.earlier) {
        EXPECT_EQ(dsftest::ReadFile(path), earlier);
    } else {
        EXPECT_FALSE(fs::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteWholeFileTest,
    testing::Values(
        WholeCase{"ToAFreeName", false, Answer::kNotAsked, false, std::nullopt},
        WholeCase{"OverAFile", true, Answer::kNotAsked, false, std::nullopt},
        WholeCase{"OverAFileAllowed", true, Answer::kYes, false, std::nullopt},
        WholeCase{"OverAFileRefused", true, Answer::kNo, false, std::errc::operation_canceled},
        WholeCase{"ToAFreeNameRefused", false, Answer::kNo, false, std::errc::operation_canceled},
        WholeCase{"InAMissingFolder", false, Answer::kNotAsked, true,
                  std::errc::no_such_file_or_directory}),
    [](const auto& info) { return std::string(info.param.name); });

// A crash at any moment leaves the old file or the whole new one: the bytes are on the disk
// before the question and the rename, and the folder is synced after the rename keeps the
// new name.
TEST(WriteWholeFile, EachStepIsOnTheDiskBeforeTheNext) {
    dsftest::TempDir dir;
    const fs::path path = dir / "picture.svg";
    const fs::path temporary = dir / ".hushtail-0123456789abcdef.tmp";
    dsftest::WriteFile(path, {'o', 'l', 'd'});
    using Step = std::pair<std::string, fs::path>;
    std::vector<Step> steps;
    dsf::ObserveDurableSteps([&](dsf::DurableStep step, const fs::path& at) {
        const char* names[] = {"file synced", "folder synced", "renamed", "linked"};
        steps.emplace_back(names[static_cast<int>(step)], at);
    });
    const std::error_code error = dsf::WriteWholeFile(path, "new", temporary, [&] {
        steps.emplace_back("asked", path);
        return true;
    });
    dsf::ObserveDurableSteps(nullptr);

    EXPECT_FALSE(error) << error.message();
    const std::vector<Step> expected = {{"file synced", temporary},
                                        {"asked", path},
                                        {"renamed", temporary},
                                        {"folder synced", dir.path()}};
    EXPECT_EQ(steps, expected);
}

}  // namespace
