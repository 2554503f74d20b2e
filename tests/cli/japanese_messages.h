// For a test's lifetime, the tool's texts in Japanese, in the test's own process.
#pragma once

#include <libintl.h>
#include <locale.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "translation.h"

// glibc's count of catalog changes; raising it makes gettext forget what it looked up before,
// as the gettext manual says to do when LANGUAGE changes.
extern "C" int _nl_msg_cat_cntr;

namespace clitest {

// For a test's lifetime, gettext answers in Japanese from the build's catalog: through
// LANGUAGE in the C.UTF-8 locale, which every glibc system has, Japanese locale or not.
class JapaneseMessages {
  public:
    JapaneseMessages() : savedLocale_(std::setlocale(LC_ALL, nullptr)) {
        if (const char* language = std::getenv("LANGUAGE")) {
            savedLanguage_ = language;
        }
        setenv("LANGUAGE", "ja", 1);
        std::setlocale(LC_ALL, "C.UTF-8");
        bindtextdomain(hushtail::kTextDomain, HUSHTAIL_CATALOG_DIR);
        bind_textdomain_codeset(hushtail::kTextDomain, "UTF-8");
        textdomain(hushtail::kTextDomain);
        ++_nl_msg_cat_cntr;
        hushtail::NoteCatalog();
    }
    ~JapaneseMessages() {
        if (savedLanguage_) {
            setenv("LANGUAGE", savedLanguage_->c_str(), 1);
        } else {
            unsetenv("LANGUAGE");
        }
        std::setlocale(LC_ALL, savedLocale_.c_str());
        ++_nl_msg_cat_cntr;
        hushtail::NoteCatalog();
    }
    JapaneseMessages(const JapaneseMessages&) = delete;
    JapaneseMessages& operator=(const JapaneseMessages&) = delete;

  private:
    std::string savedLocale_;
    std::optional<std::string> savedLanguage_;
};

}  // namespace clitest
