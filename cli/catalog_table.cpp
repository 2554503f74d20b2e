#include "catalog_table.h"

#include <unordered_map>

namespace hushtail {
namespace {

using CatalogIndex = std::unordered_map<std::string_view, const char*>;

CatalogIndex JapaneseIndex() {
    CatalogIndex index;
    for (const CatalogEntry& entry : JapaneseCatalog()) {
        index.emplace(entry.english, entry.translation);
    }
    return index;
}

}  // namespace

const char* JapaneseTranslation(std::string_view english) {
    // A table of many thousand files asks for a few texts a row: each is found by its hash,
    // not by going through the whole catalog.
    static const CatalogIndex index = JapaneseIndex();
    const auto found = index.find(english);
    return found != index.end() ? found->second : nullptr;
}

}  // namespace hushtail
