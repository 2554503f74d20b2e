// A plain-text table for the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hushtail {

using TableRow = std::vector<std::string>;

// The header line and one line per row; every column but the last is padded to its widest
// cell by display width, and columns are two spaces apart. Each line ends in '\n'. The cells
// of the rows are shown as VisibleText, so a file name cannot break a line or steer the
// terminal. Rows are made visible and measured as they are added, so that a long table costs
// little once the last row is in.
class TextTable {
  public:
    // The headers are the program's own text, shown as they are.
    explicit TextTable(TableRow headers);

    void Add(TableRow row);
    std::string Text() const;

  private:
    struct ShownRow {
        TableRow cells;
        std::vector<std::size_t> widths;
    };
    void Widen(const ShownRow& row);

    std::vector<ShownRow> rows_;
    std::vector<std::size_t> columnWidths_;
    std::size_t textSize_ = 0;
};

}  // namespace hushtail
