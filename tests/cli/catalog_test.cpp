// The tool's texts: the placeholders of Format and what it does with a malformed pattern, the
// lookup of Tr and TrN in the Japanese catalog, and the table of that catalog that the Windows
// build holds. Run in the test's own process, with the catalog of the build.
#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "catalog_table.h"
#include "japanese_messages.h"
#include "translation.h"

namespace {

using clitest::JapaneseMessages;
using hushtail::Format;
using hushtail::kTextDomain;
using hushtail::Tr;
using hushtail::TrN;

// How many texts the compiled catalog holds, its header among them: the count at byte 8 of
// a little-endian .mo file.
std::uint32_t TextsInCompiledCatalog() {
    std::ifstream mo(std::string(HUSHTAIL_CATALOG_DIR) + "/ja/LC_MESSAGES/" + kTextDomain + ".mo",
                     std::ios::binary);
    unsigned char bytes[12] = {};
    mo.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    return std::uint32_t{bytes[8]} | std::uint32_t{bytes[9]} << 8 | std::uint32_t{bytes[10]} << 16 |
           std::uint32_t{bytes[11]} << 24;
}

struct FormatCase {
    std::string label;
    std::string pattern;
    std::vector<std::string> arguments;
    std::string expected;
};

TEST(FormatTest, FillsThePlaceholdersOfTheCatalogsFormats) {
    const FormatCase cases[] = {
        {"in order", "%s: %s of %s", {"a", "b", "c"}, "a: b of c"},
        {"by number", "%3$s, %1$s, %2$s", {"a", "b", "c"}, "c, a, b"},
        {"a number of two digits",
         "%10$s",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"},
         "ten"},
        {"a percent sign", "100%% of %s", {"it"}, "100% of it"},
        {"a percent sign that starts no placeholder", "%d and 5% and %", {}, "%d and 5% and %"},
        {"an argument with placeholders of its own", "%s!", {"%s and %1$s"}, "%s and %1$s!"},
        {"a missing argument", "[%s|%s]", {"only"}, "[only|]"},
        {"Japanese", "%sを読み込めませんでした", {"/曲.dsf"}, "/曲.dsfを読み込めませんでした"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
        const std::string text = Format(c.pattern, arguments);
        EXPECT_EQ(text, c.expected);
    }
}

// A translation gone wrong must not end the tool, nor lose what its line is about: the
// pattern as it stands, and each argument after it.
TEST(FormatTest, GivesAMalformedPatternAsItStandsWithItsArguments) {
    const FormatCase cases[] = {
        {"a stray percent sign", "5% of %s", {"it"}, "5% of %s it"},
        {"a percent sign at the end", "%s: 100%", {"a"}, "%s: 100% a"},
        {"another conversion than s", "%d files in %s", {"3", "/m"}, "%d files in %s 3 /m"},
        {"%s and %N$s mixed", "%1$s and %s", {"a", "b"}, "%1$s and %s a b"},
        {"a number past its placeholders", "%3$s of %1$s", {"a"}, "%3$s of %1$s a"},
        {"argument 0", "%0$s", {"a"}, "%0$s a"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(Format(c.pattern, arguments), c.expected);
    }
}

// The Windows build looks its texts up in the table made from ja.po: it must hold what gettext
// finds in the catalog msgfmt compiled from the same file, every text of it and nothing else.
TEST(CatalogTableTest, HoldsWhatGettextFindsInTheCompiledCatalog) {
    const JapaneseMessages japanese;
    const auto table = hushtail::JapaneseCatalog();

    ASSERT_EQ(table.size() + 1, TextsInCompiledCatalog());
    for (const hushtail::CatalogEntry& entry : table) {
        SCOPED_TRACE(entry.english);
        EXPECT_STREQ(dgettext(kTextDomain, entry.english), entry.translation);
        EXPECT_STREQ(hushtail::JapaneseTranslation(entry.english), entry.translation);
        EXPECT_STRNE(entry.translation, entry.english);
    }
    EXPECT_EQ(hushtail::JapaneseTranslation("a text of no catalog"), nullptr);
}

TEST(TranslationTest, TextsFollowTheCatalogOutsideEnglishTexts) {
    const JapaneseMessages japanese;

    EXPECT_STREQ(Tr("%s could not be read"), "%sを読み込めませんでした");
    EXPECT_STREQ(TrN("%s header fixed", "%s headers fixed", 1), "ヘッダー修正 %s件");
    EXPECT_STREQ(TrN("%s header fixed", "%s headers fixed", 2), "ヘッダー修正 %s件");
    {
        const hushtail::EnglishTexts english;
        EXPECT_STREQ(Tr("%s could not be read"), "%s could not be read");
        EXPECT_STREQ(TrN("%s header fixed", "%s headers fixed", 1), "%s header fixed");
        EXPECT_STREQ(TrN("%s header fixed", "%s headers fixed", 0), "%s headers fixed");
        EXPECT_STREQ(TrN("%s header fixed", "%s headers fixed", 2), "%s headers fixed");
        // The system's words too, which the JSON report gives after its own.
        EXPECT_EQ(std::generic_category().message(ENOENT), "No such file or directory");
    }
    EXPECT_STREQ(Tr("%s could not be read"), "%sを読み込めませんでした");
}

TEST(TranslationTest, EnglishIsTheTextItselfWithoutACatalog) {
    // The test's process never takes the user's locale, so it is in the C locale.
    EXPECT_STREQ(Tr("%s could not be read"), "%s could not be read");
    EXPECT_STREQ(TrN("%s header fixed", "%s headers fixed", 1), "%s header fixed");
    EXPECT_STREQ(TrN("%s header fixed", "%s headers fixed", 3), "%s headers fixed");
}

}  // namespace
