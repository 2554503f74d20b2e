// The order in which the entries of a folder are listed: by name, the way file managers sort
// by name, so an album comes in as its track numbers read rather than as the disk stores it.
#pragma once

#include <string_view>

namespace dsf {

// Compares two file names (native bytes) in natural order. Negative when a comes first,
// positive when b does, 0 only for identical byte strings. Three keys, each consulted only
// when the ones before it tie:
//  1. The names are read as runs of ASCII digits and single other bytes. Two digit runs
//     compare by numeric value ("track9" before "track10", "Disc 2" before "Disc 10");
//     the value is never converted to an integer, so a run of any length works: leading
//     zeros are stripped, the shorter remainder is the smaller number, and remainders of
//     equal length compare digit by digit. ASCII letters compare without regard to case;
//     every other byte, including each byte of a UTF-8 sequence, compares by its value, and
//     a digit run compares with such a byte as its first digit would. A name that is a
//     prefix of the other comes first.
//  2. At the first digit run whose count of leading zeros differs, fewer zeros come first:
//     "track1" < "track01" < "track001", "7" < "007", "0" < "00".
//  3. Raw byte order (bytes as unsigned): "A.dsf" < "a.dsf".
// The result is a total order, so sorting with it is stable from run to run.
int CompareNaturally(std::string_view a, std::string_view b);

// CompareNaturally(a, b) < 0, for std::sort and the like.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace dsf
