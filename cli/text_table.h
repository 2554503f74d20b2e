// A plain-text table for the terminal.
#pragma once

#include <string>
#include <vector>

namespace hushtail {

using TableRow = std::vector<std::string>;

// The header line and one line per row; every column but the last is padded to its widest
// cell by display width, and columns are two spaces apart. Each line ends in '\n'. The cells
// of the rows are shown as VisibleText, so a file name cannot break a line or steer the
// terminal.
std::string FormatTable(const TableRow& headers, const std::vector<TableRow>& rows);

}  // namespace hushtail
