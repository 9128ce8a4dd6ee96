/*
 * Compares a workbook's sheet, cells and header rows with the texts a form should carry, and reads
 * whole numbers from text. A mismatch or an unreadable number comes back as a result for the
 * caller to judge; only a wrong sheet throws, with the code the caller supplies.
 */
#include "excel/form_checks.h"

#include "common/text.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/headers.h"

#include <limits>
#include <string>

namespace orvane::excel {

const xlsx::Sheet& require_form_sheet(const xlsx::Workbook& workbook, std::string_view name, std::string_view code)
{
    const auto& sheets = workbook.sheets();
    if (sheets.size() != 1 || sheets.front().name() != name)
        throw ExcelFormatError(std::string(code));
    return sheets.front();
}

bool cell_reads(const xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column, std::string_view expected)
{
    // Both sides are normalised, so spacing and brackets do not matter, and an empty expected text
    // matches an empty cell.
    return normalize_header(sheet.value(row, column)) == normalize_header(expected);
}

bool row_reads(const xlsx::Sheet& sheet, std::uint32_t row, std::span<const std::string_view> expected)
{
    // Columns count from 1 and the span from 0. Cells beyond the expected texts are not examined.
    for (std::uint32_t column = 1; column <= expected.size(); ++column)
        if (!cell_reads(sheet, row, column, expected[column - 1]))
            return false;
    return true;
}

// Takes one optional sign and then digits only; a space or a thousands separator gives nullopt.
// "42" is gathered as -4, then -42, and returned as 42.
std::optional<std::int64_t> parse_whole_number(std::string_view text)
{
    const auto code_points = text::decode_utf8(text);
    if (!code_points || code_points->empty())
        return std::nullopt;
    std::size_t start = 0;
    const bool negative = code_points->front() == U'-';
    if (negative || code_points->front() == U'+')
        start = 1;
    if (start == code_points->size())
        return std::nullopt;
    // Gathered as a negative number, whose range reaches one further.
    constexpr std::int64_t LOWEST = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (std::size_t i = start; i < code_points->size(); ++i) {
        const auto digit = text::decimal_digit_value((*code_points)[i]);
        // Tests before multiplying, so nothing overflows. At -922337203685477580 a further 8 gives
        // exactly LOWEST and passes; a 9 raises the bound to -922337203685477579 and is refused.
        if (!digit || value < (LOWEST + *digit) / 10)
            return std::nullopt;
        value = value * 10 - *digit;
    }
    if (negative)
        return value;
    // LOWEST has no positive counterpart, so 9223372036854775808 is accepted only with a minus
    // sign.
    if (value == LOWEST)
        return std::nullopt;
    return -value;
}

} // namespace orvane::excel
