#include "candidates.h"

#include <iostream>

#include "fact_words.h"
#include "terminal_text.h"

namespace hushtail {

std::vector<engine::RunItem> RunItemsOf(const std::vector<std::string>& arguments) {
    std::vector<engine::RunItem> items;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        items.push_back({dsf::PathFromText(arguments[i]), i});
    }
    return items;
}

void ReportRefusal(const dsf::Inspection& inspection) {
    WriteVisibleLine(std::cerr, RefusalLine(inspection));
}

}  // namespace hushtail
