// A translation catalog built into the program, for Windows, which has no gettext: the
// texts of cli/po/ja.po in a table that the build generates from it (po/po_to_cpp.cmake).
#pragma once

#include <span>
#include <string_view>

namespace hushtail {

// One text: its English, the singular for a text that counts, and its translation, the one
// form the language has for every count.
struct CatalogEntry {
    const char* english;
    const char* translation;
};

// Every translated text of cli/po/ja.po.
std::span<const CatalogEntry> JapaneseCatalog();

// The translation of english in JapaneseCatalog(), or nullptr when it has none.
const char* JapaneseTranslation(std::string_view english);

}  // namespace hushtail
