#pragma once

// What the two agency notice readers share: a table of a row record's
// fields with the cell parser of each, and the scan of the data rows with
// its blank-row, total-row and declared-total rules.

#include "excel/common/cell_parsers.h"
#include "excel/common/declared_totals.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/headers.h"
#include "excel/xlsx/sheet.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

enum class NoticeFieldKind { integer, required_text, optional_text, identifier, birth_date, date };

template <typename Row> struct NoticeField {
    std::string_view name;
    NoticeFieldKind kind;
    std::optional<std::int64_t> Row::*integer = nullptr;      // integer
    std::string Row::*text = nullptr;                         // required_text, identifier
    std::optional<std::string> Row::*optional_text = nullptr; // optional_text, birth_date, date
};

template <typename Row> void parse_notice_field(Row& row, const NoticeField<Row>& field, const xlsx::CellValue& value)
{
    switch (field.kind) {
    case NoticeFieldKind::integer:
        row.*field.integer = parse_integer(value, true);
        break;
    case NoticeFieldKind::required_text:
        row.*field.text = *parse_text(value, true);
        break;
    case NoticeFieldKind::optional_text:
        row.*field.optional_text = parse_text(value, false);
        break;
    case NoticeFieldKind::identifier:
        row.*field.text = *parse_identifier(value, true);
        break;
    case NoticeFieldKind::birth_date:
        row.*field.optional_text = parse_birth_date(value, false);
        break;
    case NoticeFieldKind::date:
        row.*field.optional_text = parse_iso_date(value, false);
        break;
    }
}

// The columns of the fields, in field order, from the header map.
template <typename Row>
std::vector<std::uint32_t> field_columns(const HeaderMap& headers, std::span<const NoticeField<Row>> fields)
{
    std::vector<std::string_view> names;
    for (const NoticeField<Row>& field : fields)
        names.push_back(field.name);
    require_headers(headers, names);
    std::vector<std::uint32_t> columns;
    for (const NoticeField<Row>& field : fields)
        columns.push_back(headers.at(std::string(field.name)));
    return columns;
}

template <typename Row> struct NoticeRows {
    std::vector<Row> rows;
    DeclaredTotals declared_totals;
};

// Scans rows from `first_row` to the sheet's highest used row. Blank rows
// are skipped wherever they stand; the row whose columns A to C hold "합계"
// or "총계" is the total row and declares the amount fields' totals; a second
// total row or any data after it is refused; every other row goes to
// `parse_row`. Then the declared totals must match the rows' sums.
template <typename Row, typename ParseRow>
NoticeRows<Row> scan_notice_rows(const xlsx::Sheet& sheet, std::uint32_t first_row, const HeaderMap& headers,
                                 std::span<const AmountField<Row>> amount_fields, ParseRow&& parse_row)
{
    NoticeRows<Row> result;
    bool total_seen = false;
    const std::uint32_t last_column = sheet.max_column();
    std::vector<xlsx::CellValue> values; // reused row after row
    for (const xlsx::Row& stored : sheet.rows()) {
        if (stored.number < first_row)
            continue;
        sheet.read_row_values(stored, last_column, values);
        if (is_blank_row(values))
            continue;
        const auto value_at = [&](std::uint32_t column) -> const xlsx::CellValue& { return values.at(column - 1); };
        if (is_total_row(std::span(values).first(std::min<std::size_t>(3, values.size())))) {
            if (total_seen)
                throw ExcelFormatError("multiple_total_rows");
            total_seen = true;
            for (const AmountField<Row>& field : amount_fields)
                result.declared_totals[std::string(field.name)] =
                    parse_integer(value_at(headers.at(std::string(field.name))), true);
            continue;
        }
        if (total_seen)
            throw ExcelFormatError("data_after_total_row");
        result.rows.push_back(parse_row(value_at));
    }
    if (!total_seen)
        throw ExcelFormatError("total_row_missing");
    verify_declared_totals<Row>(result.rows, result.declared_totals, amount_fields);
    return result;
}

} // namespace orvane::excel
