/*
 * Checks the natural ordering of file names against a table of short lists, each written in the
 * order expected. One test turns positions in a list into expected comparison results for each
 * pair, then sorts shuffled copies back into place. The other pools the names of all the lists and
 * checks the laws an ordering must keep, whatever list a name came from. Both read the same table,
 * so a new row in it is covered by both.
 */
#include "natural_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The names must be strictly ascending with no repeats: two different positions are expected to
// compare as unequal, so a name listed twice would fail.
struct OrderCase {
    const char* what;
    std::vector<std::string> order;  // as a file manager lists them
};

// Brings a comparison result down to -1, 0 or 1, so that the tests depend on its sign and not its
// size: -7 gives 0 - 1 = -1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// As a number this is one less than kTenTo23, and it has 23 digits against 24, too many for a
// 64-bit integer.
const std::string kNines23(23, '9');
// Appended: g++ 12 takes "1" + std::string for an overlapping copy and warns (MinGW).
const std::string kTenTo23 = std::string("1").append(23, '0');
const std::string kZeros30(30, '0');
// "café" in Latin-1: a lone 0xE9 byte, as names from old disks may have.
const std::string kLatin1Cafe = "caf\xe9";

const std::vector<OrderCase>& Cases() {
    // Some rows pit two rules against each other. In "x1y01" and "x01y1" the values and the number
    // of extra zeros are equal, so the first run, "1" against "01", decides. In "a01b" and "a1c"
    // the letter b comes before c, which outweighs the extra zero.
    static const std::vector<OrderCase> cases = {
        {"digit runs by value",
         {"track2.dsf", "track9.dsf", "track10.dsf", "track11.dsf", "track100.dsf"}},
        {"digit runs inside the name", {"Disc 2", "Disc 9", "Disc 10", "Disc 10 bonus"}},
        {"digit run at the start", {"01 Overture.dsf", "2 Intro.dsf", "9song", "10 Outro.dsf"}},
        {"digit run at the end", {"song", "song1", "song2", "song10"}},
        {"empty and one byte", {"", "1", "a"}},
        {"letters without case", {"a.dsf", "B.dsf", "c.dsf", "D.dsf"}},
        {"ASCII folds to lower case",
         {"track 1", "track-1", "track1", "track_1", "trackA", "trackb"}},
        {"fewer leading zeros first", {"track1.dsf", "track01.dsf", "track001.dsf", "track2.dsf"}},
        {"zeros on a short run", {"7", "007", "8"}},
        {"zero itself", {"0", "00", "000", "1"}},
        {"first run with other zeros decides", {"x1y01", "x01y1"}},
        {"zeros count before case", {"A1", "a1", "A01", "a01"}},
        {"value and letters before zeros", {"a01b", "a1c"}},
        {"equal keys by bytes", {"A.dsf", "a.dsf"}},
        {"equal keys by bytes, three", {"TRACK.dsf", "Track.dsf", "track.dsf"}},
        {"runs longer than 20 digits",
         {"track" + kNines23, "track" + kTenTo23, "track" + kTenTo23 + "1"}},
        {"past 64 bits",
         {"n18446744073709551615", "n18446744073709551616", "n118446744073709551615"}},
        {"long run of zeros", {"track" + kZeros30 + "5", "track6"}},
        {"long equal values by zeros",
         {"v2", "v1" + kZeros30, "v01" + kZeros30, "v001" + kZeros30}},
        {"UTF-8 after ASCII by bytes", {"a.dsf", "z.dsf", "あ.dsf", "曲.dsf"}},
        {"digits inside Japanese names", {"トラック9", "トラック10", "曲2.dsf", "曲10.dsf"}},
        {"no folding beyond ASCII", {"É2", "é1"}},
        {"not UTF-8",
         {"cafe.dsf", kLatin1Cafe + ".dsf", kLatin1Cafe + "2.dsf", kLatin1Cafe + "10.dsf"}},
    };
    return cases;
}

TEST(NaturalOrderTest, NamesComeInTheOrderAFileManagerShows) {
    // A fixed seed, so that a failing shuffle comes again on the next run.
    std::mt19937 random(20240611);
    for (const OrderCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const auto& order = c.order;
        for (std::size_t i = 0; i < order.size(); ++i) {
            for (std::size_t j = 0; j < order.size(); ++j) {
                // Positions 0 and 2 give -1, and 2 and 0 give 1; a name against itself gives 0,
                // for which NaturalLess must be false.
                const int expected = Sign(static_cast<int>(i) - static_cast<int>(j));
                EXPECT_EQ(Sign(dsf::CompareNaturally(order[i], order[j])), expected)
                    << '"' << order[i] << "\" against \"" << order[j] << '"';
                EXPECT_EQ(dsf::NaturalLess(order[i], order[j]), expected < 0)
                    << '"' << order[i] << "\" against \"" << order[j] << '"';
            }
        }
        for (int round = 0; round < 3; ++round) {
            std::vector<std::string> shuffled = order;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            std::sort(shuffled.begin(), shuffled.end(),
                      [](const auto& a, const auto& b) { return dsf::NaturalLess(a, b); });
            // Exact equality can be asked although std::sort is not stable, since no two names of
            // a list compare equal.
            EXPECT_EQ(shuffled, order);
        }
    }
}

// std::sort needs a strict weak ordering; names from different cases meet in one folder, so
// the rule must hold across all of them, not only within each case.
TEST(NaturalOrderTest, IsATotalOrderOverEveryName) {
    // Names such as "a.dsf" stand in several cases; kept twice, they would compare as 0 at
    // different indexes and fail the check below.
    std::set<std::string> unique;
    for (const OrderCase& c : Cases()) {
        unique.insert(c.order.begin(), c.order.end());
    }
    const std::vector<std::string> names(unique.begin(), unique.end());
    const std::size_t n = names.size();
    // Row i, column j holds the sign of name i against name j, so the triple loop below looks
    // results up instead of comparing again.
    std::vector<int> sign(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            sign[i * n + j] = Sign(dsf::CompareNaturally(names[i], names[j]));
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const int ij = sign[i * n + j];
            // 0 only for the same bytes, and swapping the names flips the sign.
            EXPECT_EQ(ij == 0, i == j) << '"' << names[i] << "\" against \"" << names[j] << '"';
            EXPECT_EQ(sign[j * n + i], -ij)
                << '"' << names[i] << "\" against \"" << names[j] << '"';
            for (std::size_t k = 0; k < n; ++k) {
                // Transitivity: i before j and j before k must put i before k. Descending chains
                // need no check of their own, as the sign flip above covers them.
                if (ij < 0 && sign[j * n + k] < 0) {
                    EXPECT_LT(sign[i * n + k], 0)
                        << '"' << names[i] << "\" < \"" << names[j] << "\" < \"" << names[k] << '"';
                }
            }
        }
    }
}

}  // namespace
