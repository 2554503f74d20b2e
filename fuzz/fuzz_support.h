// What both fuzzers share: a per-process scratch folder, file helpers, an invariant check
// that stops the run, and a model of where a file's sample data lies.
//
// The model is written here from the layout of the format, independently of the library's
// own scanner, so that a fault in that scanner shows up as a disagreement.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace hushfuzz {

using Bytes = std::vector<std::uint8_t>;

// Prints what broke and stops, so libFuzzer keeps the input as a crash artifact.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "invariant violated: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define HUSHFUZZ_CHECK(condition, ...)                               \
    do {                                                             \
        if (!(condition)) {                                          \
            ::hushfuzz::Fail(#condition __VA_OPT__(, ) __VA_ARGS__); \
        }                                                            \
    } while (false)

// One fresh folder under $TMPDIR for the whole process, removed when the process exits.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/hushtail-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            Fail("cannot make a scratch folder", pattern);
        }
        static const std::filesystem::path made(pattern);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(made, error);
        });
        return made;
    }();
    return dir;
}

inline void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data,
                       std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        Fail("cannot create", path.native());
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) {
        Fail("cannot write", path.native());
    }
}

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        Fail("cannot open", path.native());
    }
    Bytes bytes;
    std::uint8_t buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        Fail("cannot read", path.native());
    }
    return bytes;
}

inline bool SameBytes(const Bytes& bytes, const std::uint8_t* data, std::size_t size) {
    return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

// Where the rate and the sample data of a file lie, found the way the format lays them out:
// "fmt " on the 4-byte grid, the rate 24 bytes after that identifier, then "data" further on
// the same grid, followed by an 8-byte little-endian chunk size S that counts the 12-byte
// chunk header. The sample data is [dataPos + 12, dataPos + S); a size below 12 or reaching
// past the end of the file means there is none. A chunk of the size the format gives it holds
// fields, not identifiers: "fmt " is looked for from 28 when the file starts with "DSD " and
// the size 28, else from 0; "data" from the end of a "fmt " chunk of size 52, else from just
// after the rate.
struct Layout {
    bool rateRead = false;
    std::uint32_t rate = 0;
    bool hasSampleData = false;
    std::uint64_t dataPos = 0;
    std::uint64_t chunkSize = 0;

    std::uint64_t SampleBegin() const { return dataPos + 12; }
    std::uint64_t SampleEnd() const { return dataPos + chunkSize; }
    // The last 8192 bytes of the sample data, or all of it when there is less.
    std::uint64_t TailBegin() const {
        return SampleEnd() - std::min<std::uint64_t>(chunkSize - 12, 8192);
    }
};

inline Layout ParseLayout(const std::uint8_t* data, std::size_t size) {
    const auto tokenAt = [&](std::size_t pos, const char* token) {
        return pos + 4 <= size && std::memcmp(data + pos, token, 4) == 0;
    };
    const auto littleEndian = [&](std::size_t pos, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint64_t>(data[pos + static_cast<std::size_t>(i)]) << (8 * i);
        }
        return value;
    };

    const auto sizeIs = [&](std::size_t pos, std::uint64_t chunkSize) {
        return pos + 8 <= size && littleEndian(pos, 8) == chunkSize;
    };

    Layout layout;
    std::size_t fmt = tokenAt(0, "DSD ") && sizeIs(4, 28) ? 28 : 0;
    while (fmt + 4 <= size && !tokenAt(fmt, "fmt ")) {
        fmt += 4;
    }
    const std::size_t ratePos = fmt + 4 + 24;
    if (fmt + 4 > size || ratePos + 4 > size) {
        return layout;
    }
    layout.rateRead = true;
    layout.rate = static_cast<std::uint32_t>(littleEndian(ratePos, 4));

    std::size_t pos = sizeIs(fmt + 4, 52) ? fmt + 52 : ratePos + 4;
    while (pos + 4 <= size && !tokenAt(pos, "data")) {
        pos += 4;
    }
    if (pos + 12 > size) {
        return layout;  // no "data", or its size cut short by the end of the file
    }
    const std::uint64_t chunkSize = littleEndian(pos + 4, 8);
    if (chunkSize < 12 || chunkSize > size - pos) {
        return layout;
    }
    layout.hasSampleData = true;
    layout.dataPos = pos;
    layout.chunkSize = chunkSize;
    return layout;
}

// True when the bytes are laid out as every DSF writer lays them out, the only files a repair
// in place may write into: a 28-byte "DSD " chunk, a 52-byte "fmt " chunk of format version 1
// and format id 0 at 28, "data" at 80, 1 to 6 channels, 1 or 8 bits per sample and blocks of
// 4096 bytes.
inline bool IsLaidOutAsDsf(const std::uint8_t* data, std::size_t size) {
    if (size < 92) {
        return false;
    }
    const auto field = [&](std::size_t pos, int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value |= static_cast<std::uint64_t>(data[pos + static_cast<std::size_t>(i)]) << (8 * i);
        }
        return value;
    };
    const std::uint64_t channels = field(52, 4);
    const std::uint64_t bits = field(60, 4);
    return std::memcmp(data, "DSD ", 4) == 0 && field(4, 8) == 28 &&
           std::memcmp(data + 28, "fmt ", 4) == 0 && field(32, 8) == 52 && field(40, 4) == 1 &&
           field(44, 4) == 0 && std::memcmp(data + 80, "data", 4) == 0 && channels >= 1 &&
           channels <= 6 && (bits == 1 || bits == 8) && field(72, 4) == 4096;
}

}  // namespace hushfuzz
