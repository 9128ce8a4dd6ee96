#pragma once

// What the readers of the application's own forms share: the form must still
// be the one the program wrote (its sheet, title and headers compared after
// normalize_header), and whole numbers typed into its cells.

#include "excel/xlsx/workbook.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::excel {

// The workbook's only sheet when it carries `name`; otherwise
// ExcelFormatError `code`.
const xlsx::Sheet& require_form_sheet(const xlsx::Workbook& workbook, std::string_view name, std::string_view code);

// The cell reads `expected` once both are normalised.
bool cell_reads(const xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column, std::string_view expected);
// The cells from column A along `row` read `expected`, one by one.
bool row_reads(const xlsx::Sheet& sheet, std::uint32_t row, std::span<const std::string_view> expected);

// An optional "+" or "-" followed by decimal digits (any script's); nullopt
// for anything else or a value outside 64 bits.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

} // namespace orvane::excel
