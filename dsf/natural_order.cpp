#include "natural_order.h"

#include <cstddef>

namespace dsf {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

unsigned char Folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

int Sign(std::ptrdiff_t value) {
    return (value > 0) - (value < 0);
}

// End of the digit run that starts at begin.
std::size_t DigitRunEnd(std::string_view text, std::size_t begin) {
    while (begin < text.size() && IsDigit(text[begin])) {
        ++begin;
    }
    return begin;
}

// First position in [begin, end) that is not a '0'.
std::size_t SkipZeros(std::string_view text, std::size_t begin, std::size_t end) {
    while (begin < end && text[begin] == '0') {
        ++begin;
    }
    return begin;
}

}  // namespace

int CompareNaturally(std::string_view a, std::string_view b) {
    // Key 2 is found on the way through key 1 but only counts when key 1 ties.
    int zerosOrder = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::size_t aEnd = DigitRunEnd(a, i);
            const std::size_t bEnd = DigitRunEnd(b, j);
            const std::size_t aValue = SkipZeros(a, i, aEnd);
            const std::size_t bValue = SkipZeros(b, j, bEnd);
            const std::size_t aLength = aEnd - aValue;
            const std::size_t bLength = bEnd - bValue;
            if (aLength != bLength) {
                return aLength < bLength ? -1 : 1;
            }
            const int digits = a.substr(aValue, aLength).compare(b.substr(bValue, bLength));
            if (digits != 0) {
                return digits < 0 ? -1 : 1;
            }
            if (zerosOrder == 0) {
                zerosOrder = Sign(static_cast<std::ptrdiff_t>(aValue - i) -
                                  static_cast<std::ptrdiff_t>(bValue - j));
            }
            i = aEnd;
            j = bEnd;
            continue;
        }
        const unsigned char aByte = Folded(a[i]);
        const unsigned char bByte = Folded(b[j]);
        if (aByte != bByte) {
            return aByte < bByte ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    if (zerosOrder != 0) {
        return zerosOrder;
    }
    // char_traits<char> compares bytes as unsigned char, so UTF-8 sorts after ASCII here too.
    const int bytes = a.compare(b);
    return (bytes > 0) - (bytes < 0);
}

bool NaturalLess(std::string_view a, std::string_view b) {
    return CompareNaturally(a, b) < 0;
}

}  // namespace dsf
