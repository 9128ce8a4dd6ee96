/*
 * Writes the payment form for one month with the instructors already listed, and reads it back
 * with the typed amounts. Writer and reader share the row numbers and headers of the
 * monthly_payment namespace, and the month travels in B2 as text. Reading checks sheet name,
 * title, month and headers in that order before it touches a data row, and the first failure ends
 * it.
 */
#include "excel/monthly_payment.h"

#include "common/text.h"
#include "domain/errors.h"
#include "excel/common/cell_parsers.h"
#include "excel/common/cell_text.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/headers.h"
#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"
#include "excel/form_checks.h"
#include "excel/form_styles.h"

#include <algorithm>
#include <set>

namespace orvane::excel {

namespace {

using namespace monthly_payment;

constexpr std::uint32_t COLUMN_COUNT = 6;
// Columns D to F hold the three amounts; the identifying columns A to C come before them.
constexpr std::uint32_t FIRST_AMOUNT_COLUMN = 4;
constexpr std::string_view MONTH_LABEL = "대상월";
constexpr std::string_view GUIDANCE = "금액은 원 단위 정수로 입력하고 성명·강좌·강사ID는 바꾸지 마세요.";
constexpr std::array<double, COLUMN_COUNT> WIDTHS = {11, 18, 24, 18, 20, 20};

// The month's own parser reports failure as a DomainError, which is turned into an
// ExcelFormatError here so that a bad B2 looks to callers like any other bad cell.
domain::YearMonth target_month(const xlsx::Sheet& sheet)
{
    try {
        return domain::YearMonth::parse(text::trim(text_form(sheet.value(2, 2))));
    } catch (const domain::DomainError&) {
        throw ExcelFormatError("invalid_year_month");
    }
}

domain::WonAmount amount(const xlsx::CellValue& value)
{
    // The result is dereferenced unchecked, so this relies on parse_integer throwing, not
    // returning an empty optional, when its second argument is false.
    return domain::WonAmount(*parse_integer(value, false));
}

} // namespace

void write_monthly_payment_template(const std::filesystem::path& output_path, const domain::YearMonth& target,
                                    const std::vector<domain::InstructorRecord>& instructors)
{
    xlsx::NewWorkbook workbook;
    const FormFormats formats = add_form_formats(workbook);
    const xlsx::FormatId amount_format =
        workbook.add_format({.horizontal = xlsx::HorizontalAlignment::right, .number_format = "#,##0"});
    xlsx::NewSheet& sheet = workbook.add_sheet(std::string(SHEET_NAME));
    put_form_title(sheet, COLUMN_COUNT, TITLE, formats);
    set_string_cell(sheet, 2, 1, MONTH_LABEL);
    set_string_cell(sheet, 2, 2, target.text());
    put_form_guidance(sheet, 3, COLUMN_COUNT, GUIDANCE, formats);
    put_form_headers(sheet, HEADER_ROW, HEADERS, formats);
    // The amount columns also get the format as a column default, so it reaches rows below the
    // listed instructors; columns A to C get a width only.
    for (std::uint32_t column = 1; column <= COLUMN_COUNT; ++column)
        sheet.set_column(column, WIDTHS[column - 1],
                         column >= FIRST_AMOUNT_COLUMN ? std::optional(amount_format) : std::nullopt);

    std::uint32_t row = FIRST_DATA_ROW;
    for (const domain::InstructorRecord& instructor : instructors) {
        sheet.set_number(row, 1, instructor.id);
        set_string_cell(sheet, row, 2, instructor.name);
        set_string_cell(sheet, row, 3, instructor.course);
        // The cells stay empty but carry the amount format, ready for typing.
        for (std::uint32_t column = FIRST_AMOUNT_COLUMN; column <= COLUMN_COUNT; ++column)
            sheet.set_blank(row, column, amount_format);
        ++row;
    }
    sheet.freeze_panes_at(FIRST_DATA_ROW, 1);
    // Three instructors fill rows 5 to 7, and 4 + 3 = 7. With none the sum would be 4, the header
    // row itself, so the maximum keeps one data row in the filter range.
    const auto last_row =
        std::max<std::uint32_t>(FIRST_DATA_ROW, HEADER_ROW + static_cast<std::uint32_t>(instructors.size()));
    sheet.set_auto_filter({HEADER_ROW, 1, last_row, COLUMN_COUNT});
    atomic_save_workbook(workbook, output_path);
}

MonthlyPaymentWorkbook parse_monthly_payment_workbook(const std::filesystem::path& path)
{
    const xlsx::Workbook workbook = load_safe_workbook(path);
    const xlsx::Sheet& sheet = require_form_sheet(workbook, SHEET_NAME, "monthly_payment_sheet_changed");
    if (!cell_reads(sheet, 1, 1, TITLE))
        throw ExcelFormatError("monthly_payment_title_changed");
    MonthlyPaymentWorkbook result{.year_month = target_month(sheet)};
    if (!row_reads(sheet, HEADER_ROW, HEADERS))
        throw ExcelFormatError("monthly_payment_headers_changed");

    std::set<std::int64_t> seen;
    for (std::uint32_t row = FIRST_DATA_ROW; row <= sheet.max_row(); ++row) {
        const std::vector<xlsx::CellValue> values = sheet.row_values(row, 1, COLUMN_COUNT);
        // An instructor's row left without amounts is not blank, because its id, name and course
        // are there. It goes on to amount() and is not skipped.
        if (is_blank_row(values))
            continue;
        const std::int64_t instructor_id = *parse_integer(values[0], false);
        // Zero is a valid integer to parse_integer but not accepted as an id, so it is refused
        // separately.
        if (instructor_id == 0)
            throw ExcelFormatError("invalid_instructor_id");
        // An id may occur once per form; a second row for it is refused, not added to the first.
        if (!seen.insert(instructor_id).second)
            throw ExcelFormatError("monthly_payment_instructor_duplicated");
        std::string name = *parse_text(values[1]);
        std::string course = *parse_text(values[2]);
        result.rows.push_back(MonthlyPaymentExcelRow{
            .instructor_id = instructor_id,
            .name = std::move(name),
            .course = std::move(course),
            .gross_payment = amount(values[3]),
            .employment_deduction = amount(values[4]),
            .industrial_deduction = amount(values[5]),
        });
    }
    // Reached when every row was blank or the form was written for no instructors.
    if (result.rows.empty())
        throw ExcelFormatError("monthly_payment_rows_missing");
    return result;
}

} // namespace orvane::excel
