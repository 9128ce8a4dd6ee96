/*
 * Turns worksheet cells into strings and searches those strings row by row, so a search matches
 * exactly what a cell read returns.
 */
#include "workbook_text.h"

#include <cmath>

namespace orvane::ui::testing {

std::string cell_text(const excel::xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column)
{
    const excel::xlsx::CellValue value = sheet.value(row, column);
    switch (value.kind) {
    case excel::xlsx::CellKind::integer:
        return std::to_string(value.integer);
    case excel::xlsx::CellKind::real:
        // A whole number stored as real prints without decimals: 3.0 gives "3", while 2.5 gives
        // "2.500000".
        if (value.number == std::floor(value.number)) {
            return std::to_string(static_cast<std::int64_t>(value.number));
        }
        return std::to_string(value.number);
    case excel::xlsx::CellKind::empty:
        return {};
    default:
        return value.text;
    }
}

std::uint32_t row_containing(const excel::xlsx::Sheet& sheet, std::string_view text, std::uint32_t from)
{
    // Rows and columns count from 1, which leaves 0 free to mean not found.
    for (std::uint32_t row = from; row <= sheet.max_row(); ++row) {
        for (std::uint32_t column = 1; column <= sheet.max_column(); ++column) {
            if (cell_text(sheet, row, column).find(text) != std::string::npos) {
                return row;
            }
        }
    }
    return 0;
}

} // namespace orvane::ui::testing
