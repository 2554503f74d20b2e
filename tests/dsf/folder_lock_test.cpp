// The hold of a folder by an in-place join: a second hold of the same folder gives up after
// its wait, through whichever path it names the folder (a second drive letter on Windows, a
// symbolic link on Linux), until the first is released; another folder is free meanwhile.
#include "folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>

#include "dsf_writer.h"

#if defined(_WIN32)
#include "windows_api.h"
#endif

namespace {

namespace fs = std::filesystem;

// Long enough for a holder to answer, short enough for the test: only the outcome is checked.
constexpr std::chrono::milliseconds kWait{200};

// Holds folder on a thread of its own and lets it go. On Windows a mutex is its owner thread's
// however often it is asked for, so a second hold on the holder's own thread would prove
// nothing.
std::error_code HoldOnAnotherThread(const fs::path& folder) {
    std::error_code result;
    std::thread([&] {
        dsf::FolderLock lock;
        result = lock.Hold(folder, kWait);
    }).join();
    return result;
}

// One folder named by two paths, taken away again at the end.
class TwoPaths {
  public:
    TwoPaths(fs::path one, fs::path other, std::function<void()> undo = {})
        : one_(std::move(one)), other_(std::move(other)), undo_(std::move(undo)) {}
    TwoPaths(const TwoPaths&) = delete;
    TwoPaths& operator=(const TwoPaths&) = delete;
    ~TwoPaths() {
        if (undo_) {
            undo_();
        }
    }
    const fs::path& One() const { return one_; }
    const fs::path& Other() const { return other_; }

  private:
    fs::path one_;
    fs::path other_;
    std::function<void()> undo_;
};

// Makes a folder named "album" (in scratch, or where its second path needs it) and its two
// paths; nullptr when the system cannot give it a second one.
using TwoPathsMaker = std::unique_ptr<TwoPaths> (*)(const fs::path& scratch);

fs::path MakeAlbum(const fs::path& parent) {
    const fs::path folder = parent / "album";
    fs::create_directories(folder);
    return folder;
}

#if defined(_WIN32)

std::wstring Variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

// A drive letter of the folder's own, as subst or a mapped drive gives one. Under Wine the
// test's ctest entry names a drive it made (HUSHTAIL_SECOND_DRIVE, a link in the prefix's
// dosdevices to HUSHTAIL_SECOND_DRIVE_FOLDER; tests/dsf/second_drive.cmake), since Wine opens
// nothing through a letter from DefineDosDeviceW. Elsewhere DefineDosDeviceW makes one as
// subst does, for this logon session.
std::unique_ptr<TwoPaths> SecondDriveLetter(const fs::path& scratch) {
    const std::wstring drive = Variable(L"HUSHTAIL_SECOND_DRIVE");
    if (!drive.empty()) {
        // The scratch folder's name is this run's own, so runs side by side do not meet.
        const fs::path parent =
            fs::path(Variable(L"HUSHTAIL_SECOND_DRIVE_FOLDER")) / scratch.filename();
        MakeAlbum(parent);
        return std::make_unique<TwoPaths>(
            parent / "album", fs::path(drive + L"\\") / scratch.filename() / "album", [parent] {
                std::error_code ignored;
                fs::remove_all(parent, ignored);
            });
    }
    const fs::path folder = MakeAlbum(scratch);
    const DWORD used = ::GetLogicalDrives();
    for (wchar_t letter = L'Y'; letter >= L'M'; --letter) {
        const std::wstring free{letter, L':'};
        const std::wstring target = folder.wstring();
        if ((used & (1u << (letter - L'A'))) != 0 ||
            !::DefineDosDeviceW(DDD_NO_BROADCAST_SYSTEM, free.c_str(), target.c_str())) {
            continue;
        }
        return std::make_unique<TwoPaths>(folder, fs::path(free + L"\\"), [free, target] {
            ::DefineDosDeviceW(
                DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE | DDD_NO_BROADCAST_SYSTEM,
                free.c_str(), target.c_str());
        });
    }
    return nullptr;
}

// The same path behind the prefix that turns off the system's parsing of names.
std::unique_ptr<TwoPaths> LongPathPrefix(const fs::path& scratch) {
    const fs::path folder = MakeAlbum(scratch);
    return std::make_unique<TwoPaths>(folder,
                                      fs::path(L"\\\\?\\" + fs::absolute(folder).wstring()));
}

#else

// A symbolic link to the folder beside it.
std::unique_ptr<TwoPaths> SymbolicLink(const fs::path& scratch) {
    const fs::path folder = MakeAlbum(scratch);
    fs::create_directory_symlink(folder, scratch / "link");
    return std::make_unique<TwoPaths>(folder, scratch / "link");
}

#endif

struct TwoPathsCase {
    const char* name;
    TwoPathsMaker make;
};

const TwoPathsCase kTwoPaths[] = {
#if defined(_WIN32)
    {"SecondDriveLetter", SecondDriveLetter},
    {"LongPathPrefix", LongPathPrefix},
#else
    {"SymbolicLink", SymbolicLink},
#endif
};

void PrintTo(const TwoPathsCase& paths, std::ostream* out) {
    *out << paths.name;
}

class FolderLockTwoPathsTest : public testing::TestWithParam<TwoPathsCase> {};

TEST_P(FolderLockTwoPathsTest, HeldThroughOnePathIsBusyThroughTheOther) {
    const dsftest::TempDir scratch;
    const std::unique_ptr<TwoPaths> paths = GetParam().make(scratch.path());
    ASSERT_NE(paths, nullptr) << "no second path to the folder could be made";
    // The other path reaches this folder, not one of the same name.
    std::ofstream(paths->One() / "marker").put('m');
    ASSERT_TRUE(fs::exists(paths->Other() / "marker"))
        << paths->Other() << " does not reach " << paths->One();

    dsf::FolderLock lock;
    ASSERT_FALSE(lock.Hold(paths->One(), kWait));
    EXPECT_EQ(HoldOnAnotherThread(paths->Other()), std::errc::device_or_resource_busy);
    lock.Release();
    EXPECT_FALSE(HoldOnAnotherThread(paths->Other()));

    ASSERT_FALSE(lock.Hold(paths->Other(), kWait));
    EXPECT_EQ(HoldOnAnotherThread(paths->One()), std::errc::device_or_resource_busy);
    lock.Release();
    EXPECT_FALSE(HoldOnAnotherThread(paths->One()));
}

INSTANTIATE_TEST_SUITE_P(Paths, FolderLockTwoPathsTest, testing::ValuesIn(kTwoPaths),
                         [](const testing::TestParamInfo<TwoPathsCase>& info) {
                             return std::string(info.param.name);
                         });

// Two folders are two locks: a name that did not tell folders apart would make every join
// wait for every other.
TEST(FolderLockTest, AnotherFolderIsFreeWhileOneIsHeld) {
    const dsftest::TempDir temp;
    fs::create_directory(temp.path() / "one");
    fs::create_directory(temp.path() / "two");
    dsf::FolderLock lock;
    ASSERT_FALSE(lock.Hold(temp.path() / "one", kWait));
    EXPECT_FALSE(HoldOnAnotherThread(temp.path() / "two"));
    EXPECT_EQ(HoldOnAnotherThread(temp.path() / "one"), std::errc::device_or_resource_busy);
}

#if defined(_WIN32)

// A thread that ends holding its mutex leaves it abandoned, as a run that dies does; the next
// run takes it over rather than waiting for a holder that is gone.
TEST(FolderLockTest, AHoldWhoseThreadEndedIsTakenOver) {
    const dsftest::TempDir temp;
    dsf::FolderLock orphan;
    std::error_code held;
    std::thread([&] { held = orphan.Hold(temp.path(), kWait); }).join();
    ASSERT_FALSE(held);
    dsf::FolderLock lock;
    EXPECT_FALSE(lock.Hold(temp.path(), kWait));
}

#endif

}  // namespace
