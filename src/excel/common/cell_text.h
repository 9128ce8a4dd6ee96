#pragma once

// The text form of a cell value, used wherever a value is read as text:
// texts unchanged, integers in decimal, reals in their shortest round-trip
// form with ".0" on whole numbers, "True" / "False", date-times as
// "YYYY-MM-DD HH:MM:SS" and dates as "YYYY-MM-DD".

#include "excel/xlsx/cell_value.h"

#include <string>

namespace orvane::excel {

std::string text_form(const xlsx::CellValue& value);

// A real in the same form: 12.0, 1.5, 1e+16, 1.5e-07, inf, nan.
std::string real_text(double value);

// True for an empty cell and for a text of white space only.
bool is_blank_value(const xlsx::CellValue& value);

} // namespace orvane::excel
