// The open file's account of itself: what it tells of a file changed since it was opened, and
// which files it opens for writing.
#include "regular_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dsf_writer.h"
#include "file_times.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Access = dsf::RegularFile::Access;

// A time moved within its second, the size kept, is a change: by the open file's own status,
// by its name's, and to an open made afterwards.
TEST(RegularFileTest, ATimeMovedByTheLeastStepIsAChange) {
    dsftest::TempDir dir;
    const fs::path path = dir / "t.dsf";
    dsftest::WriteFile(path, dsftest::BuildDsf(dsftest::SampleData(5000, 100)));
    for (const Access access : {Access::kRead, Access::kReadWrite}) {
        SCOPED_TRACE(access == Access::kRead ? "read" : "read and write");
        dsf::RegularFile file;
        ASSERT_FALSE(file.Open(path, access));
        ASSERT_EQ(file.ChangedSinceOpen(path), dsf::ChangeSinceOpen::kNone);
        if (!dsftest::MoveTimeByTheLeastStep(path)) {
            GTEST_SKIP() << "this file system keeps no time finer than a second";
        }

        EXPECT_EQ(file.ChangedSinceOpen(), dsf::ChangeSinceOpen::kModificationTime);
        EXPECT_EQ(file.ChangedSinceOpen(path), dsf::ChangeSinceOpen::kModificationTime);
        dsf::RegularFile again;
        ASSERT_FALSE(again.Open(path, Access::kRead));
        EXPECT_EQ(again.Stamp().size, file.Stamp().size);
        EXPECT_NE(again.Stamp(), file.Stamp());
    }
}

#if !defined(_WIN32)
// A file its owner made read-only is not opened for writing, even by a process the system
// would let write it (root); reading it is another matter. On Windows the system itself
// refuses to write a read-only file.
TEST(RegularFileTest, AFileNoOneMayWriteIsRefusedForWriting) {
    const struct {
        const char* name;
        mode_t mode;
        bool writable;
    } cases[] = {
        {"0444", 0444, false}, {"0555", 0555, false}, {"0400", 0400, false},
        {"0644", 0644, true},  {"0200", 0200, true},  {"0464", 0464, true},
    };
    dsftest::TempDir dir;
    const fs::path path = dir / "t.dsf";
    dsftest::WriteFile(path, dsftest::BuildDsf(dsftest::SampleData(5000, 100)));
    const bool root = ::geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const bool ownerMayRead = (c.mode & S_IRUSR) != 0;
        dsf::RegularFile reader;
        EXPECT_EQ(!reader.Open(path, Access::kRead), root || ownerMayRead);
        dsf::RegularFile writer;
        const std::error_code error = writer.Open(path, Access::kReadWrite);
        if (!c.writable) {
            EXPECT_EQ(error, std::errc::permission_denied) << error.message();
            EXPECT_FALSE(writer.IsOpen());
        } else if (root) {
            EXPECT_FALSE(error) << error.message();
        }
    }
}
#endif

}  // namespace
