// What a failed standard-stream operation leaves to report. The streams themselves say only
// that something failed; the system call beneath them usually left its reason in errno.
#pragma once

#include <cerrno>
#include <system_error>

namespace dsf {

// The error of the stream operation that just failed: the system's when it left one (clear
// errno before the operation), else a generic input/output error.
inline std::error_code StreamError() {
    const int code = errno;
    return code != 0 ? std::error_code(code, std::generic_category())
                     : std::make_error_code(std::errc::io_error);
}

}  // namespace dsf
