#include "text_table.h"

#include <algorithm>
#include <cstddef>

#include "display_width.h"
#include "terminal_text.h"

namespace hushtail {
namespace {

constexpr std::string_view kColumnGap = "  ";

std::vector<std::size_t> ColumnWidths(const TableRow& headers, const std::vector<TableRow>& rows) {
    std::vector<std::size_t> widths;
    auto widen = [&widths](const TableRow& row) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], DisplayWidth(row[column]));
        }
    };
    widen(headers);
    std::for_each(rows.begin(), rows.end(), widen);
    return widths;
}

std::string FormatLine(const TableRow& row, const std::vector<std::size_t>& widths) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
        line += row[column];
        if (column + 1 < row.size()) {
            line.append(widths[column] - DisplayWidth(row[column]), ' ');
            line += kColumnGap;
        }
    }
    return line + '\n';
}

// Escapes take columns of their own, so the cells are measured as they will be shown.
std::vector<TableRow> VisibleRows(const std::vector<TableRow>& rows) {
    std::vector<TableRow> visibleRows;
    for (const TableRow& row : rows) {
        TableRow& visibleRow = visibleRows.emplace_back();
        for (const std::string& cell : row) {
            visibleRow.push_back(VisibleText(cell));
        }
    }
    return visibleRows;
}

}  // namespace

std::string FormatTable(const TableRow& headers, const std::vector<TableRow>& rows) {
    const std::vector<TableRow> visibleRows = VisibleRows(rows);
    const std::vector<std::size_t> widths = ColumnWidths(headers, visibleRows);
    std::string table = FormatLine(headers, widths);
    for (const TableRow& row : visibleRows) {
        table += FormatLine(row, widths);
    }
    return table;
}

}  // namespace hushtail
