#include "text_table.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "display_width.h"
#include "terminal_text.h"

namespace hushtail {
namespace {

constexpr std::string_view kColumnGap = "  ";

}  // namespace

TextTable::TextTable(TableRow headers) {
    ShownRow row{std::move(headers), {}};
    for (const std::string& header : row.cells) {
        row.widths.push_back(DisplayWidth(header));
    }
    Widen(row);
    rows_.push_back(std::move(row));
}

// Escapes take columns of their own, so the cells are measured as they will be shown.
void TextTable::Add(TableRow cells) {
    ShownRow row{std::move(cells), {}};
    row.widths.reserve(row.cells.size());
    for (std::string& cell : row.cells) {
        if (!IsPrintableAscii(cell)) {
            cell = VisibleText(cell);
        }
        row.widths.push_back(DisplayWidth(cell));
    }
    Widen(row);
    rows_.push_back(std::move(row));
}

void TextTable::Widen(const ShownRow& row) {
    columnWidths_.resize(std::max(columnWidths_.size(), row.widths.size()), 0);
    for (std::size_t column = 0; column < row.widths.size(); ++column) {
        columnWidths_[column] = std::max(columnWidths_[column], row.widths[column]);
        textSize_ += row.cells[column].size() + kColumnGap.size();
    }
}

std::string TextTable::Text() const {
    std::string text;
    // The cells, their gaps and their padding: a little more than the padding takes.
    text.reserve(textSize_ + rows_.size() * (columnWidths_.size() + 1) * 8);
    for (const ShownRow& row : rows_) {
        for (std::size_t column = 0; column < row.cells.size(); ++column) {
            text += row.cells[column];
            if (column + 1 < row.cells.size()) {
                text.append(columnWidths_[column] - row.widths[column], ' ');
                text += kColumnGap;
            }
        }
        text += '\n';
    }
    return text;
}

}  // namespace hushtail
