/*
 * Writes the blank instructor registration form and reads a filled one back, both from the same
 * title, header and column constants, so a layout change reaches writer and reader together. The
 * reader first settles whether the form is the current or the older one, then walks the rows from
 * FIRST_DATA_ROW, skips blank ones and stops at the first error. Within a row the occupation code
 * is read before the dates, because it decides whether a qualification date is required and kept.
 */
#include "excel/instructor_bulk.h"

#include "common/text.h"
#include "excel/common/cell_parsers.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/headers.h"
#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"
#include "excel/form_checks.h"
#include "excel/form_styles.h"

#include <set>
#include <utility>

namespace orvane::excel {

namespace {

using namespace instructor_bulk;

constexpr std::uint32_t COLUMN_COUNT = 6;
constexpr std::uint32_t HEADER_ROW = 3;
constexpr std::uint32_t FORMATTED_ROW_COUNT = 10;
// 4 + 10 - 1 = 13, so rows 4 to 13 are prepared for typing. The reader is not bound by this and
// goes on to the sheet's last row.
constexpr std::uint32_t LAST_FORMATTED_ROW = FIRST_DATA_ROW + FORMATTED_ROW_COUNT - 1;
constexpr std::string_view GUIDANCE =
    "직종부호는 방과후학교 강사 951, 유치원·어린이집 정규과정 강사 981입니다. 951은 취득일이 필수이고 981은 비워도 "
    "됩니다. 계약 시작일은 모두 YYYY-MM-DD로 입력하세요.";
constexpr double GUIDANCE_ROW_HEIGHT = 32;

struct ColumnLayout {
    double width;
    bool text_typed; // the resident number, codes and dates keep their digits as typed
};
constexpr std::array<ColumnLayout, COLUMN_COUNT> COLUMNS = {{
    {18, false},
    {20, true},
    {24, false},
    {14, true},
    {22, true},
    {18, true},
}};

// Sheet columns counted from 1 in the order of HEADERS; cell() takes 1 off to index values read
// from column A.
enum class Column : std::uint32_t {
    name = 1,
    resident_number,
    course,
    occupation_code,
    qualification_date,
    contract_start
};

const xlsx::CellValue& cell(const std::vector<xlsx::CellValue>& values, Column column)
{
    return values[static_cast<std::uint32_t>(column) - 1];
}

// Six digits, a hyphen, seven digits, whether typed with a hyphen, spaces or
// as a number.
std::string formatted_resident_number(const xlsx::CellValue& value)
{
    const std::string identifier = *parse_identifier(value);
    std::string digits;
    // Keeps the digits of any script as ASCII and drops every other character, so "123456 7890123"
    // becomes "123456-7890123". Text that is not valid UTF-8 decodes to nothing and fails the
    // count of 13 below.
    for (const char32_t c : text::decode_utf8(identifier).value_or(U""))
        if (const auto digit = text::decimal_digit_value(c))
            digits.push_back(static_cast<char>('0' + *digit));
    if (digits.size() != 13)
        throw ExcelFormatError("invalid_resident_number");
    return digits.substr(0, 6) + "-" + digits.substr(6);
}

domain::OccupationCode occupation_code(const xlsx::CellValue& value)
{
    // Text that is no whole number gives nullopt, which equals neither code and so falls through
    // to the throw. "+951" still reads as 951.
    const auto number = parse_whole_number(*parse_identifier(value));
    if (number == 951)
        return domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    if (number == 981)
        return domain::OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR;
    throw ExcelFormatError("invalid_occupation_code");
}

std::optional<Date> date_of(const xlsx::CellValue& value, bool required)
{
    // An absent date is passed on as nullopt; with `required` set, the callers count on
    // parse_iso_date to throw instead.
    const auto text = parse_iso_date(value, required);
    return text ? parse_date(*text) : std::nullopt;
}

// True for the older form: five headers and nothing in F3.
bool read_header_row(const xlsx::Sheet& sheet)
{
    if (row_reads(sheet, HEADER_ROW, HEADERS))
        return false;
    // The five older headers are also the first five of the current form, so a current form with
    // an altered sixth header would match them. Asking for an empty F3 keeps it from being taken
    // for the older form.
    if (row_reads(sheet, HEADER_ROW, LEGACY_HEADERS) && cell_reads(sheet, HEADER_ROW, COLUMN_COUNT, ""))
        return true;
    throw ExcelFormatError("instructor_bulk_headers_changed");
}

} // namespace

void write_instructor_bulk_template(const std::filesystem::path& output_path)
{
    xlsx::NewWorkbook workbook;
    const FormFormats formats = add_form_formats(workbook);
    xlsx::NewSheet& sheet = workbook.add_sheet(std::string(SHEET_NAME));
    put_form_title(sheet, COLUMN_COUNT, TITLE, formats);
    put_form_guidance(sheet, 2, COLUMN_COUNT, GUIDANCE, formats);
    // Excel does not grow a row to fit wrapped text in a merged cell, so the height is set by
    // hand.
    sheet.set_row_height(2, GUIDANCE_ROW_HEIGHT);
    put_form_headers(sheet, HEADER_ROW, HEADERS, formats);
    for (std::uint32_t column = 1; column <= COLUMN_COUNT; ++column) {
        const ColumnLayout& layout = COLUMNS[column - 1];
        sheet.set_column(column, layout.width);
        // Blank cells carry the text format before anything is typed, since formatting a cell
        // later would not bring back digits Excel had already converted.
        if (layout.text_typed)
            for (std::uint32_t row = FIRST_DATA_ROW; row <= LAST_FORMATTED_ROW; ++row)
                sheet.set_blank(row, column, formats.text);
    }
    sheet.freeze_panes_at(FIRST_DATA_ROW, 1);
    sheet.set_auto_filter({HEADER_ROW, 1, LAST_FORMATTED_ROW, COLUMN_COUNT});
    atomic_save_workbook(workbook, output_path);
}

std::vector<InstructorBulkRow> parse_instructor_bulk_workbook(const std::filesystem::path& path)
{
    const xlsx::Workbook workbook = load_safe_workbook(path);
    const xlsx::Sheet& sheet = require_form_sheet(workbook, SHEET_NAME, "instructor_bulk_sheet_changed");
    if (!cell_reads(sheet, 1, 1, TITLE))
        throw ExcelFormatError("instructor_bulk_title_changed");
    const bool legacy = read_header_row(sheet);

    std::vector<InstructorBulkRow> rows;
    // Keyed on number and occupation together: one person may appear once under 951 and once under
    // 981. The number is already in its hyphenated form, so two ways of typing it still collide.
    std::set<std::pair<std::string, domain::OccupationCode>> seen;
    for (std::uint32_t row = FIRST_DATA_ROW; row <= sheet.max_row(); ++row) {
        const std::vector<xlsx::CellValue> values = sheet.row_values(row, 1, COLUMN_COUNT);
        if (is_blank_row(values))
            continue;
        std::string resident_number = formatted_resident_number(cell(values, Column::resident_number));
        const domain::OccupationCode occupation = occupation_code(cell(values, Column::occupation_code));
        if (!seen.emplace(resident_number, occupation).second)
            throw ExcelFormatError("instructor_bulk_resident_duplicated");
        const bool dated = occupation == domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
        // For 981 the cell is still parsed when filled, but its date is left out of the row below.
        const std::optional<Date> qualification_date = date_of(cell(values, Column::qualification_date), dated);
        // The older form has one date column, so column E serves as the contract start as well. A
        // 951 row there with 2024-03-04 gets that day for both dates, and a 981 row must fill the
        // cell too.
        const Date contract_start =
            *date_of(cell(values, legacy ? Column::qualification_date : Column::contract_start), true);
        std::string name = *parse_text(cell(values, Column::name));
        std::string course = *parse_text(cell(values, Column::course));
        rows.push_back(InstructorBulkRow{
            .source_row_number = row,
            .name = std::move(name),
            .resident_number = std::move(resident_number),
            .course = std::move(course),
            .occupation_code = occupation,
            .qualification_date = dated ? qualification_date : std::nullopt,
            .contract_start = contract_start,
        });
    }
    // A form with nothing filled in is an error, not an empty list.
    if (rows.empty())
        throw ExcelFormatError("instructor_bulk_rows_missing");
    return rows;
}

} // namespace orvane::excel
