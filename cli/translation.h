// The tool's texts in the user's language: English as the sources write them, or Japanese
// from the catalog cli/po/ja.po. Linux looks them up with gettext in the catalog compiled
// beside the program; Windows, which has no gettext, in a table made from the same catalog
// when the tool is built. Call sites are the same on both.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hushtail {

// The gettext domain of the tool: the catalog's file name without .mo.
inline constexpr const char* kTextDomain = "dsf-hushtail-cli";

// Takes the user's language, once, before the first text: on Linux from the locale
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), with the catalog under ../share/locale from the
// program's folder, and the character type made UTF-8 (C.UTF-8) where the locale's is not, so
// that the system's error texts come in the UTF-8 the tool writes; on Windows from the user's
// display language.
void UseUserLanguage();

#if !defined(_WIN32)
// Notes whether gettext has a catalog for the language chosen now, so that Tr need not ask
// it for every text when there is none. UseUserLanguage calls it; whatever chooses another
// language afterwards (a test) calls it again.
void NoteCatalog();
#endif

// The text in the user's language, or english itself. The argument is a string literal, so
// that the catalog's completeness test finds every text by these calls.
const char* Tr(const char* english);

// Marks a text for translation where it is kept, in a table, to be given to Tr when it is
// said: the catalog's tests find it by this call.
constexpr const char* TrNoop(const char* english) {
    return english;
}

// The same for a text that counts: singular or plural, as the user's language wants it for
// count.
const char* TrN(const char* singular, const char* plural, std::uint64_t count);

// The pattern with each %s replaced by the next argument and each %N$s by the Nth, as in the
// catalog's C format strings, whose translations may put the arguments in another order;
// %% is a percent sign, and a placeholder past the arguments given is left empty. A pattern
// that is no such format (a stray percent sign, another conversion than s, %s and %N$s
// mixed) never fails: it is given as it stands, followed by each argument after a space.
std::string Format(std::string_view pattern, std::span<const std::string_view> arguments);
inline std::string Format(std::string_view pattern,
                          std::initializer_list<std::string_view> arguments) {
    return Format(pattern, std::span(arguments.begin(), arguments.size()));
}

// The items as one list in the user's language: between each two, a comma and a space in
// English, "、" in Japanese.
std::string JoinedList(const std::vector<std::string>& items);

// For its lifetime, Tr and TrN give the English texts on this thread, and the system's error
// texts are in English too (on Windows, where the system holds its English texts): the JSON
// report's texts read the same in every locale, for the scripts that compare them.
class EnglishTexts {
  public:
    EnglishTexts();
    ~EnglishTexts();
    EnglishTexts(const EnglishTexts&) = delete;
    EnglishTexts& operator=(const EnglishTexts&) = delete;

  private:
    bool wasEnglish_;
    void* savedLocale_ = nullptr;
};

// Whether an EnglishTexts is alive on this thread: whoever words the system's errors itself
// (Windows) words them in English then.
bool EnglishTextsOnThread();

}  // namespace hushtail
