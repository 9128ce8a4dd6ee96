#pragma once

// A1-style cell references: "B7" is row 7, column 2; "A1:F1" is a range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::excel::xlsx {

// Excel's own bounds: no reference names a cell outside them.
constexpr std::uint32_t EXCEL_MAX_ROW = 1048576;
constexpr std::uint32_t EXCEL_MAX_COLUMN = 16384;

struct CellReference {
    std::uint32_t row = 0;    // 1-based
    std::uint32_t column = 0; // 1-based
};

struct CellRange {
    std::uint32_t first_row = 0;
    std::uint32_t first_column = 0;
    std::uint32_t last_row = 0;
    std::uint32_t last_column = 0;

    bool contains(std::uint32_t row, std::uint32_t column) const
    {
        return row >= first_row && row <= last_row && column >= first_column && column <= last_column;
    }
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// "$A$1" and "a1" are accepted; nullopt for anything else or a cell outside
// Excel's bounds.
std::optional<CellReference> parse_cell_reference(std::string_view text);
// "A1:F1", or a single cell "B2" meaning B2:B2; the corners may come in any order.
std::optional<CellRange> parse_cell_range(std::string_view text);

// The column letters alone: 1 is "A", 27 is "AA".
std::string column_letters(std::uint32_t column);
std::string format_cell_reference(std::uint32_t row, std::uint32_t column);
// "A1:F1", or "B2" when the range is one cell.
std::string format_cell_range(const CellRange& range);

} // namespace orvane::excel::xlsx
