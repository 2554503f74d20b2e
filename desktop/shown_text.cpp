#include "shown_text.h"

#include <utf8.h>

#include "windows_text.h"

namespace hushtail {

std::string ShownPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return dsf::Utf8FromWide(path.native());
#else
    return ValidUtf8(path.native());
#endif
}

// utfcpp finds where the valid text stops; only that byte is replaced, so that what follows
// it is read afresh.
std::string ValidUtf8(const std::string& narrow) {
    std::string valid;
    valid.reserve(narrow.size());
    auto at = narrow.begin();
    while (at != narrow.end()) {
        const auto invalid = utf8::find_invalid(at, narrow.end());
        valid.append(at, invalid);
        if (invalid == narrow.end()) {
            break;
        }
        valid += "\xEF\xBF\xBD";
        at = invalid + 1;
    }
    return valid;
}

}  // namespace hushtail
