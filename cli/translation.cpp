#include "translation.h"

#include <fmt/args.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#if defined(_WIN32)
#include "catalog_table.h"
#include "windows_api.h"
#else
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <clocale>
#include <filesystem>
#include <string_view>
#include <system_error>
#endif

namespace hushtail {
namespace {

thread_local bool englishOnThread = false;

const char* EnglishOf(const char* singular, const char* plural, std::uint64_t count) {
    return count == 1 ? singular : plural;
}

}  // namespace

bool EnglishTextsOnThread() {
    return englishOnThread;
}

std::string Format(std::string_view pattern, std::span<const std::string_view> arguments) {
    // A placeholder past the arguments given stands for nothing. Each placeholder has a
    // percent sign of its own, and a format that numbers them uses every number up to its
    // last: with an argument for each percent sign, empty ones past those given, every
    // placeholder of a well-formed pattern has one.
    const auto percents = static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), '%'));
    fmt::dynamic_format_arg_store<fmt::printf_context> store;
    store.reserve(std::max(arguments.size(), percents), 0);
    for (const std::string_view argument : arguments) {
        store.push_back(argument);
    }
    for (std::size_t i = arguments.size(); i < percents; ++i) {
        store.push_back(std::string_view());
    }
    try {
        return fmt::vsprintf(pattern, store);
    } catch (const fmt::format_error&) {
        // A translation whose placeholders are not the catalog's (msgfmt --check keeps them out
        // of the build): its text as it stands and every argument after it, so that the line
        // still names what it is about.
        std::string text(pattern);
        for (const std::string_view argument : arguments) {
            text += ' ';
            text += argument;
        }
        return text;
    }
}

std::string JoinedList(const std::vector<std::string>& items) {
    // Translators: between the items of a list, such as the parts of a run's summary.
    const std::string_view separator = Tr(", ");
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) {
        list += (i == 0 ? std::string_view() : separator);
        list += items[i];
    }
    return list;
}

#if defined(_WIN32)

namespace {

// Set once, before any thread but the main one starts.
bool japanese = false;

}  // namespace

void UseUserLanguage() {
    japanese = PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

const char* Tr(const char* english) {
    if (!japanese || englishOnThread) {
        return english;
    }
    const char* translation = JapaneseTranslation(english);
    return translation != nullptr ? translation : english;
}

// Japanese has one form for every count, which the catalog keeps under the singular.
const char* TrN(const char* singular, const char* plural, std::uint64_t count) {
    if (!japanese || englishOnThread) {
        return EnglishOf(singular, plural, count);
    }
    const char* translation = JapaneseTranslation(singular);
    return translation != nullptr ? translation : EnglishOf(singular, plural, count);
}

EnglishTexts::EnglishTexts() : wasEnglish_(std::exchange(englishOnThread, true)) {}

EnglishTexts::~EnglishTexts() {
    englishOnThread = wasEnglish_;
}

#else  // gettext

namespace {

namespace fs = std::filesystem;

// The catalogs' folder as the install rules and the build both lay it out, relative to the
// program's own folder, so that an installed tool and one in a build folder each find their
// own. Without /proc, gettext looks in the system's folder.
std::optional<fs::path> CatalogFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return program.parent_path() / HUSHTAIL_LOCALE_FROM_PROGRAM;
}

locale_t EnglishLocale() {
    static const locale_t english = newlocale(LC_ALL_MASK, "C", nullptr);
    return english;
}

// Set once, before any thread but the main one starts: whether gettext found a catalog for
// the user's language. Without one it gives every text back as it is, after a search of the
// catalog folders on each call, which a run over a library makes thousands of times.
bool translating = false;

bool CharacterTypeIsUtf8() {
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// The system's words for an error (strerror) are translated by LC_MESSAGES but written in the
// character set of LC_CTYPE, and the tool writes UTF-8 whatever the locale: in any other set
// the Japanese of LANG=C LC_MESSAGES=ja_JP.UTF-8 would come out as question marks, and that of
// an EUC-JP locale as bytes that are not UTF-8 amid the tool's own. C.UTF-8 changes only the
// character set. The tool's own handling of text (widths, escapes) decodes UTF-8 by itself,
// and the one question it asks of the character type, the lower case of a typed answer,
// leaves every byte past ASCII as it is in a UTF-8 locale.
void UseUtf8CharacterType() {
    if (!CharacterTypeIsUtf8()) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

}  // namespace

void UseUserLanguage() {
    std::setlocale(LC_ALL, "");
    UseUtf8CharacterType();
    if (const std::optional<fs::path> folder = CatalogFolder()) {
        bindtextdomain(kTextDomain, folder->c_str());
    }
    // The tool writes UTF-8 whatever the locale's character set, as it writes file names.
    bind_textdomain_codeset(kTextDomain, "UTF-8");
    textdomain(kTextDomain);
    NoteCatalog();
}

void NoteCatalog() {
    // A catalog's header is the translation of the empty text.
    translating = *gettext("") != '\0';
}

const char* Tr(const char* english) {
    return englishOnThread || !translating ? english : gettext(english);
}

const char* TrN(const char* singular, const char* plural, std::uint64_t count) {
    return englishOnThread || !translating
               ? EnglishOf(singular, plural, count)
               : ngettext(singular, plural, static_cast<unsigned long>(count));
}

// The C locale words the system's errors in English; a locale of its own for this thread
// leaves the others' alone.
EnglishTexts::EnglishTexts()
    : wasEnglish_(std::exchange(englishOnThread, true)), savedLocale_(uselocale(EnglishLocale())) {}

EnglishTexts::~EnglishTexts() {
    uselocale(static_cast<locale_t>(savedLocale_));
    englishOnThread = wasEnglish_;
}

#endif

}  // namespace hushtail
