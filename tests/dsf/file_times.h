// A file's modification time exactly as the system keeps it, read and set by the system's own
// calls, since std::filesystem's clock ends in 2262; and the least step by which a time can
// move, to show that a change finer than a second is seen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#if defined(_WIN32)
#include "windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace dsftest {

#if defined(_WIN32)

using SystemTime = std::uint64_t;  // 100-nanosecond steps since 1601

inline HANDLE OpenAttributes(const std::filesystem::path& path, DWORD access) {
    return ::CreateFileW(path.c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
}

inline SystemTime ModifiedOf(const std::filesystem::path& path) {
    const HANDLE file = OpenAttributes(path, FILE_READ_ATTRIBUTES);
    FILETIME time{};
    ::GetFileTime(file, nullptr, nullptr, &time);
    ::CloseHandle(file);
    return (SystemTime{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

inline void SetModified(const std::filesystem::path& path, SystemTime time) {
    const HANDLE file = OpenAttributes(path, FILE_WRITE_ATTRIBUTES);
    const FILETIME at{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    ::SetFileTime(file, nullptr, nullptr, &at);
    ::CloseHandle(file);
}

inline SystemTime ASecondLater(SystemTime time) {
    return time + 10'000'000;
}

// One step of 100 ns away, within the same second.
inline SystemTime TheLeastStepAway(SystemTime time) {
    return time % 10'000'000 == 9'999'999 ? time - 1 : time + 1;
}

// 2300-01-01 00:00:00.1234567 UTC.
constexpr SystemTime kIn2300 = (11'644'473'600ULL + 10'413'792'000ULL) * 10'000'000ULL + 1'234'567;

#else

struct SystemTime {
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    bool operator==(const SystemTime&) const = default;
};

inline void PrintTo(const SystemTime& time, std::ostream* out) {
    *out << time.seconds << "." << time.nanoseconds;
}

inline SystemTime ModifiedOf(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
}

inline void SetModified(const std::filesystem::path& path, SystemTime time) {
    const timespec times[2] = {{0, UTIME_OMIT}, {time.seconds, time.nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline SystemTime ASecondLater(SystemTime time) {
    return {time.seconds + 1, time.nanoseconds};
}

// One nanosecond away, within the same second.
inline SystemTime TheLeastStepAway(SystemTime time) {
    return {time.seconds,
            time.nanoseconds == 999'999'999 ? time.nanoseconds - 1 : time.nanoseconds + 1};
}

// 2300-01-01 00:00:00.123456789 UTC.
constexpr SystemTime kIn2300 = {10'413'792'000, 123'456'789};

#endif

// Moves the file's modification time by the least step within its second; false when the file
// system keeps times too coarse for it, so that the time reads back as it was.
inline bool MoveTimeByTheLeastStep(const std::filesystem::path& path) {
    const SystemTime before = ModifiedOf(path);
    const SystemTime moved = TheLeastStepAway(before);
    SetModified(path, moved);
    return ModifiedOf(path) == moved;
}

// Whether the file system of folder keeps times finer than a second, as a test that moves a
// time by the least step needs.
inline bool FineTimesKeptIn(const std::filesystem::path& folder) {
    const std::filesystem::path probe = folder / "time-probe";
    std::ofstream{probe};
    const bool kept = MoveTimeByTheLeastStep(probe);
    std::error_code error;
    std::filesystem::remove(probe, error);
    return kept;
}

}  // namespace dsftest
