/*
 * Fills the agency's report template with one row per instructor and saves the result as a new
 * workbook. The rows are validated before the template is loaded, and check_template then makes
 * sure the sheet has the expected shape. fill relies on both: on validated rows for the date it
 * dereferences, and on the checked layout for its fixed columns and first data row. Saving comes
 * last, so a refused row or template leaves the output path untouched.
 */
#include "excel/monthly_report.h"

#include "common/text.h"
#include "domain/errors.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/headers.h"
#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"

#include <algorithm>
#include <cstdio>

namespace orvane::excel {

namespace {

using domain::DomainError;

constexpr std::size_t MAX_NAME_LENGTH = 100;
constexpr std::size_t MAX_RESIDENT_NUMBER_LENGTH = 32;
constexpr std::uint32_t COLUMN_COUNT = 6;
constexpr std::uint32_t FIRST_DATA_ROW = 3;
constexpr xlsx::CellRange TITLE_RANGE{1, 1, 1, COLUMN_COUNT};

void check_template(const xlsx::Workbook& workbook, const xlsx::Sheet& sheet)
{
    const auto& merged = sheet.merged_ranges();
    // all_of is true for an empty list, so the missing title merge needs its own test. Any merge
    // other than A1:F1 refuses the template.
    if (merged.empty() || !std::all_of(merged.begin(), merged.end(), [](const auto& r) { return r == TITLE_RANGE; }))
        throw ExcelFormatError("monthly_report_template_merge_changed");
    if (normalize_header(sheet.value(1, 1)) != EXPECTED_TITLE)
        throw ExcelFormatError("monthly_report_template_title_changed");
    for (std::uint32_t column = 1; column <= COLUMN_COUNT; ++column)
        if (normalize_header(sheet.value(2, column)) != EXPECTED_HEADERS[column - 1])
            throw ExcelFormatError("monthly_report_template_header_changed");
    // The width must be exactly six columns. At least one data row must exist because fill copies
    // the look of the last row; if that were row 2, added rows would look like headers.
    if (sheet.max_column() != COLUMN_COUNT || sheet.max_row() < FIRST_DATA_ROW)
        throw ExcelFormatError("monthly_report_template_dimensions_changed");
    // Found here rather than when saving, so a form we cannot fill is
    // refused before any row is built (UTF-16 parts, for one).
    if (!xlsx::can_save_edits(workbook, sheet))
        throw ExcelFormatError("monthly_report_template_not_rewritable");
}

// "YYYYMMDD" as the agency's form expects the qualification date.
std::string compact_date(const Date& date)
{
    char buffer[16];
    // The zero padding keeps months and days two digits wide: 5 March 2024 gives "20240305".
    std::snprintf(buffer, sizeof buffer, "%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return buffer;
}

// Values in the order of EXPECTED_HEADERS, so index 0 goes to column A. The date is dereferenced
// for 951 without a check, which validate() makes possible by requiring it; for 981 the cell gets
// an empty string even when the row has a date.
std::array<std::string, COLUMN_COUNT> report_cells(const MonthlyReportRow& row)
{
    const bool dated = row.occupation_code == domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    return {
        row.insurance_type,
        row.name,
        row.resident_number,
        std::to_string(domain::occupation_code_value(row.occupation_code)),
        dated ? compact_date(*row.qualification_date) : std::string(),
        std::to_string(row.report_amount.value()),
    };
}

// Rows added below the template take the last template row's look, so the
// form reads the same however many instructors it lists; every data row is
// emptied before the report's rows go in.
void fill(xlsx::Sheet& sheet, const std::vector<MonthlyReportRow>& rows)
{
    // Taken once before any row is added, because it names the row whose look is copied.
    const std::uint32_t last = sheet.max_row();
    // The 2 stands for the title and header rows. With a template ending at row 12, 15 report rows
    // need 15 + 2 = 17, so rows 13 to 17 are added; 3 report rows need only row 5, and the sheet
    // keeps its 12.
    const std::uint32_t required_last = std::max<std::uint32_t>(last, static_cast<std::uint32_t>(rows.size()) + 2);
    const xlsx::RowProperties source_properties = sheet.row_properties(last);
    for (std::uint32_t row = last + 1; row <= required_last; ++row) {
        for (std::uint32_t column = 1; column <= COLUMN_COUNT; ++column)
            sheet.set_style(row, column, sheet.style(last, column));
        sheet.set_row_properties(row, source_properties);
    }
    // Clearing runs to the end of the sheet, not just over the rows about to be written, so sample
    // values in a long template do not remain below a short report.
    for (std::uint32_t row = FIRST_DATA_ROW; row <= required_last; ++row)
        for (std::uint32_t column = 1; column <= COLUMN_COUNT; ++column)
            sheet.clear_value(row, column);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto cells = report_cells(rows[k]);
        // Row k of the report goes to sheet row 3 + k. With no rows the loop does nothing and the
        // form is saved emptied.
        for (std::uint32_t column = 1; column <= COLUMN_COUNT; ++column)
            set_string_cell(sheet, FIRST_DATA_ROW + static_cast<std::uint32_t>(k), column, cells[column - 1]);
    }
}

} // namespace

void MonthlyReportRow::validate() const
{
    if (text::is_blank(name) || text::is_blank(resident_number))
        throw DomainError("monthly_report_identity_missing");
    // Lengths count code points, not bytes: a precomposed Hangul syllable counts as 1 although it
    // takes three bytes in UTF-8.
    if (text::code_point_length(name) > MAX_NAME_LENGTH ||
        text::code_point_length(resident_number) > MAX_RESIDENT_NUMBER_LENGTH)
        throw DomainError("monthly_report_identity_too_long");
    if (!domain::is_known_occupation_code(occupation_code))
        throw DomainError("invalid_occupation_code");
    // Applies to any date present, so an impossible one is refused for 981 as well, although it
    // would not be written.
    if (qualification_date && !qualification_date->ok())
        throw DomainError("invalid_qualification_date");
    if (occupation_code == domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR && !qualification_date)
        throw DomainError("qualification_date_required_for_951");
    if (insurance_type != MONTHLY_REPORT_INSURANCE_TYPE)
        throw DomainError("invalid_monthly_report_insurance_type");
}

void write_monthly_report(const std::filesystem::path& template_path, const std::filesystem::path& output_path,
                          const std::vector<MonthlyReportRow>& rows)
{
    // Stops at the first invalid row with a DomainError, whereas faults in the template surface
    // later as ExcelFormatError.
    for (const MonthlyReportRow& row : rows)
        row.validate();
    xlsx::Workbook workbook = load_safe_workbook(template_path);
    xlsx::Sheet& sheet = require_single_sheet(workbook);
    check_template(workbook, sheet);
    fill(sheet, rows);
    atomic_save_workbook(workbook, output_path);
}

} // namespace orvane::excel
