#pragma once

// Typed readers of single cell values. Each raises ExcelFormatError with its
// own codes; "blank" is an empty cell or a text of white space only.

#include "excel/xlsx/cell_value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::excel {

constexpr std::size_t MAX_TEXT_LENGTH = 500;
constexpr std::size_t MAX_IDENTIFIER_LENGTH = 128;

// The text form trimmed; "required_value_missing" / absent when blank,
// "text_value_too_long" beyond 500 characters.
std::optional<std::string> parse_text(const xlsx::CellValue& value, bool required = true);

// Integers and whole reals as their digits (12345.0 gives "12345"), anything
// else as its trimmed text form of 1 to 128 characters.
// "required_identifier_missing" / absent when blank; "invalid_identifier".
std::optional<std::string> parse_identifier(const xlsx::CellValue& value, bool required = true);

// A whole number of won, 0 or more: integers, whole reals and decimals, and
// texts such as "1,234,000", "+700" or "50 000". Absent / "amount_missing"
// when blank; "invalid_amount"; "negative_amount" for a negative number.
std::optional<std::int64_t> parse_integer(const xlsx::CellValue& value, bool allow_blank = true);

// "YYYY-MM-DD" from a date, a date-time, an Excel serial in the 1900 system,
// or a text "2024-1-5", "2024.1.5", "2024/1/5" or "20240105".
// "date_missing" / absent when blank; "invalid_date".
std::optional<std::string> parse_iso_date(const xlsx::CellValue& value, bool required = false);

// First a two-digit-year text such as "85.3.7" (1985-03-07; years up to 30
// are 20xx), otherwise as parse_iso_date.
std::optional<std::string> parse_birth_date(const xlsx::CellValue& value, bool required = false);

// An exact decimal value ("12.50", "-3"); nullopt for anything that is not
// an optional minus, digits and an optional point with digits.
std::optional<xlsx::CellValue> make_decimal(std::string_view text);

} // namespace orvane::excel
