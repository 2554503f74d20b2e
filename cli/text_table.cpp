#include "text_table.h"

#include <algorithm>

#include "terminal_text.h"

namespace hushtail {
namespace {

constexpr std::string_view kColumnGap = "  ";

}  // namespace

TextTable::TextTable(const TableRow& headers) {
    for (const std::string& header : headers) {
        AddCell(header);
    }
    EndRow();
}

// Escapes take columns of their own, so the cells are measured as they will be shown.
void TextTable::Add(const TableRow& row) {
    for (const std::string& cell : row) {
        if (IsPrintableAscii(cell)) {
            AddCell(cell);
        } else {
            AddCell(VisibleText(cell));
        }
    }
    EndRow();
}

void TextTable::EndRow() {
    rowSizes_.push_back(cellsInRow_);
    cellsInRow_ = 0;
}

void TextTable::AddCell(std::string_view shown) {
    const std::size_t column = cellsInRow_++;
    const auto width = static_cast<std::uint32_t>(DisplayWidth(shown));
    if (columnWidths_.size() <= column) {
        columnWidths_.resize(column + 1, 0);
    }
    columnWidths_[column] = std::max(columnWidths_[column], width);
    texts_ += shown;
    cells_.push_back({static_cast<std::uint32_t>(shown.size()), width});
}

std::string TextTable::Text() const {
    std::string text;
    // Each cell, its padding and the gap after it, and each line's end.
    std::size_t size = texts_.size() + rowSizes_.size();
    for (const std::uint32_t width : columnWidths_) {
        size += (width + kColumnGap.size()) * rowSizes_.size();
    }
    text.reserve(size);
    std::size_t at = 0;
    std::size_t cell = 0;
    for (const std::uint32_t rowSize : rowSizes_) {
        for (std::size_t column = 0; column < rowSize; ++column, ++cell) {
            text.append(texts_, at, cells_[cell].size);
            at += cells_[cell].size;
            if (column + 1 < rowSize) {
                text.append(columnWidths_[column] - cells_[cell].width, ' ');
                text += kColumnGap;
            }
        }
        text += '\n';
    }
    return text;
}

}  // namespace hushtail
