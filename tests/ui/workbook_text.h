#pragma once

// Reading back what the pages wrote, cell by cell, as the user would see it.

#include "excel/xlsx/sheet.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::ui::testing {

// A text cell's text, an integer's digits (with a minus), "" when empty.
std::string cell_text(const excel::xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column);

// The first row at or below `from` with a cell whose text contains `text`; 0 when none.
std::uint32_t row_containing(const excel::xlsx::Sheet& sheet, std::string_view text, std::uint32_t from = 1);

} // namespace orvane::ui::testing
