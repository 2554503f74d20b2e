// A plain-text table for the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hushtail {

using TableRow = std::vector<std::string>;

// The header line and one line per row; every column but the last is padded to its widest
// cell by display width, and columns are two spaces apart. Each line ends in '\n'. The cells
// of the rows are shown as VisibleText, so a file name cannot break a line or steer the
// terminal. Rows are made visible and measured as they are added, and kept in one piece of
// text, so that a table of many thousand rows costs little once the last row is in.
class TextTable {
  public:
    // The headers are the program's own text, shown as they are.
    explicit TextTable(const TableRow& headers);

    void Add(const TableRow& row);
    std::string Text() const;

  private:
    struct Cell {
        std::uint32_t size = 0;  // in texts_, right after the cell before it
        std::uint32_t width = 0;
    };
    void AddCell(std::string_view shown);
    void EndRow();

    std::string texts_;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> rowSizes_;  // cells per row, headers first
    std::vector<std::uint32_t> columnWidths_;
    std::uint32_t cellsInRow_ = 0;
};

}  // namespace hushtail
