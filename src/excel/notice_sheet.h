#pragma once

// What the two agency notice readers share: a table of a row record's
// fields with the cell parser of each, and the scan of the data rows with
// its blank-row, total-row and declared-total rules.

#include "common/parallel.h"
#include "excel/common/cell_parsers.h"
#include "excel/common/declared_totals.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/headers.h"
#include "excel/xlsx/sheet.h"

#include <algorithm>
#include <array>
#include <exception>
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

// A clerk who picks the wrong insurance opens the other notice, which the
// headers give away: only the employment notice has a second header row
// naming its premium shares, and only the industrial one heads its monthly
// average "월평균보수액" (the employment notice says "월평균보수금액").
inline bool has_employment_sub_headers(const xlsx::Sheet& sheet)
{
    constexpr std::array<std::string_view, 3> SHARES{"근로자실업급여보험료", "사업주실업급여보험료",
                                                     "사업주고안직능보험료"};
    for (std::uint32_t column = 1; column <= sheet.max_column(); ++column)
        if (std::ranges::find(SHARES, normalize_header(sheet.value(2, column))) != SHARES.end())
            return true;
    return false;
}

inline bool has_industrial_headers(const xlsx::Sheet& sheet)
{
    if (has_employment_sub_headers(sheet))
        return false;
    for (std::uint32_t column = 1; column <= sheet.max_column(); ++column)
        if (normalize_header(sheet.value(1, column)) == "월평균보수액")
            return true;
    return false;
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

// Notices with more rows than this have their rows read on several threads.
constexpr std::size_t PARALLEL_NOTICE_ROWS = 4096;

// What a run of stored rows holds, by index into the sheet's rows: the
// data rows parsed up to the first total row or the first row that fails.
template <typename Row> struct NoticeRowRun {
    std::vector<Row> rows;
    std::vector<std::size_t> totals; // the first two total rows
    std::optional<std::size_t> first_data;
    std::optional<std::size_t> data_after_total; // the first data row after the run's first total row
    std::optional<std::size_t> failed_at;
    std::exception_ptr failure;
};

template <typename Row, typename ParseRow>
void read_notice_row_run(const xlsx::Sheet& sheet, std::size_t begin, std::size_t end, std::uint32_t first_row,
                         ParseRow& parse_row, NoticeRowRun<Row>& run)
{
    const std::uint32_t last_column = sheet.max_column();
    std::vector<xlsx::CellValue> values; // reused row after row
    TotalRowCheck total_row;
    run.rows.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        const xlsx::Row& stored = sheet.rows()[i];
        if (stored.number < first_row)
            continue;
        sheet.read_row_values(stored, last_column, values);
        if (is_blank_row(values))
            continue;
        if (total_row.is_total_row(std::span(values).first(std::min<std::size_t>(3, values.size())))) {
            if (run.totals.size() < 2)
                run.totals.push_back(i);
            continue;
        }
        if (!run.first_data)
            run.first_data = i;
        if (!run.totals.empty()) {
            if (!run.data_after_total)
                run.data_after_total = i;
            continue;
        }
        if (run.failure)
            continue;
        try {
            run.rows.push_back(
                parse_row([&](std::uint32_t column) -> const xlsx::CellValue& { return values.at(column - 1); }));
        } catch (...) {
            run.failed_at = i;
            run.failure = std::current_exception();
        }
    }
}

// Scans rows from `first_row` to the sheet's highest used row. Blank rows
// are skipped wherever they stand; the row whose columns A to C hold "합계"
// or "총계" is the total row and declares the amount fields' totals; a second
// total row or any data after it is refused; every other row goes to a
// parser that `make_parse_row` gives, one for each thread. Then the declared
// totals must match the rows' sums. Runs of rows are read on several
// threads and joined in order, and the failure reported is the one the
// first failing row in sheet order gives.
template <typename Row, typename MakeParseRow>
NoticeRows<Row> scan_notice_rows(const xlsx::Sheet& sheet, std::uint32_t first_row, const HeaderMap& headers,
                                 std::span<const AmountField<Row>> amount_fields, MakeParseRow&& make_parse_row)
{
    const std::size_t stored = sheet.rows().size();
    const std::size_t run_count = stored < PARALLEL_NOTICE_ROWS ? 1 : worker_limit();
    std::vector<NoticeRowRun<Row>> runs(run_count);
    std::vector<std::exception_ptr> escaped(run_count);
    const auto read_run = [&](std::size_t k) {
        try {
            auto parse_row = make_parse_row();
            read_notice_row_run(sheet, stored * k / run_count, stored * (k + 1) / run_count, first_row, parse_row,
                                runs[k]);
        } catch (...) {
            escaped[k] = std::current_exception();
        }
    };
    // A run each: every run is thousands of rows.
    for_each_index(run_count, read_run, 1);
    for (const std::exception_ptr& failure : escaped)
        if (failure)
            std::rethrow_exception(failure);

    std::vector<std::size_t> totals;
    std::optional<std::size_t> data_after_total;
    const NoticeRowRun<Row>* first_failure = nullptr;
    for (const NoticeRowRun<Row>& run : runs) {
        if (!data_after_total && !totals.empty())
            data_after_total = run.first_data;
        if (!data_after_total && !run.totals.empty())
            data_after_total = run.data_after_total;
        totals.insert(totals.end(), run.totals.begin(), run.totals.end());
        if (!first_failure && run.failure)
            first_failure = &run;
    }
    if (first_failure && (totals.empty() || *first_failure->failed_at < totals.front()))
        std::rethrow_exception(first_failure->failure);
    if (totals.empty())
        throw ExcelFormatError("total_row_missing");

    NoticeRows<Row> result;
    std::vector<xlsx::CellValue> values;
    sheet.read_row_values(sheet.rows()[totals.front()], sheet.max_column(), values);
    for (const AmountField<Row>& field : amount_fields)
        result.declared_totals[std::string(field.name)] =
            parse_integer(values.at(headers.at(std::string(field.name)) - 1), true);
    const bool second_total_first = totals.size() > 1 && (!data_after_total || totals[1] < *data_after_total);
    if (second_total_first)
        throw ExcelFormatError("multiple_total_rows");
    if (data_after_total)
        throw ExcelFormatError("data_after_total_row");
    std::size_t count = 0;
    for (const NoticeRowRun<Row>& run : runs)
        count += run.rows.size();
    result.rows.reserve(count);
    for (NoticeRowRun<Row>& run : runs)
        result.rows.insert(result.rows.end(), std::make_move_iterator(run.rows.begin()),
                           std::make_move_iterator(run.rows.end()));
    verify_declared_totals<Row>(result.rows, result.declared_totals, amount_fields);
    return result;
}

} // namespace orvane::excel
