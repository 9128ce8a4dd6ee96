/*
 * Writes the opening-balance form and reads it back once it is filled in. The writer puts the
 * instructor's own data in columns 1 to 5 and leaves columns 6 to 8 empty for typing; the reader
 * picks up the rows where those last three columns hold something. Both sides share the sheet
 * name, title, headers and row positions, so a layout change has to reach both. The reader throws
 * at the first failure, so a caller gets the complete list of rows or none.
 */
#include "excel/opening_balance.h"

#include "common/text.h"
#include "domain/errors.h"
#include "domain/status_labels.h"
#include "excel/common/cell_parsers.h"
#include "excel/common/cell_text.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"
#include "excel/form_checks.h"
#include "excel/form_styles.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace orvane::excel {

namespace {

using namespace opening_balance;

constexpr std::uint32_t COLUMN_COUNT = 8;
constexpr std::uint32_t HEADER_ROW = 3;
// First of the three typed columns. The writer blanks from here to COLUMN_COUNT and the reader
// tests the same span to decide whether a row is filled in, so the typed columns must stay
// together at the right edge.
constexpr std::uint32_t MONTH_COLUMN = 6;
constexpr std::string_view GUIDANCE =
    "앱 사용 직전 달 말 기준 잔액을 입력하세요. 미납은 양수(+), 초과납부·환급 대상은 음수(-)입니다. 식별정보 열은 "
    "변경하지 마세요.";
constexpr double GUIDANCE_ROW_HEIGHT = 34;

struct ColumnLayout {
    double width;
    bool text_typed; // ids, birth dates, months and signed amounts keep their characters as typed
};
// Entry i describes sheet column i + 1, in the order of HEADERS. Inserting a column here also
// means moving MONTH_COLUMN, the column numbers in the writer and the values[] indexes in the
// parser.
constexpr std::array<ColumnLayout, COLUMN_COUNT> COLUMNS = {{
    {12, true},
    {18, false},
    {16, true},
    {24, false},
    {12, false},
    {14, true},
    {18, true},
    {18, true},
}};

// Two kinds of failure end in the same error: parse_identifier throwing, which the empty handler
// swallows, and a text that is no whole number, which falls out of the try block.
std::int64_t instructor_id(const xlsx::CellValue& value)
{
    try {
        if (const auto number = parse_whole_number(*parse_identifier(value)))
            return *number;
    } catch (const ExcelFormatError&) {
    }
    throw ExcelFormatError("opening_balance_instructor_invalid");
}

// Turns the domain's own exception into ExcelFormatError, so that a bad month is reported like the
// other bad cells. Surrounding white space is trimmed before parsing.
domain::YearMonth as_of_month(const xlsx::CellValue& value)
{
    try {
        return domain::YearMonth::parse(text::trim(text_form(value)));
    } catch (const domain::DomainError&) {
        throw ExcelFormatError("invalid_year_month");
    }
}

// Beyond this a whole real is refused outright: it is far past the largest
// balance anyway, and must not be converted to an integer that cannot hold it.
constexpr double REAL_BALANCE_BOUND = 1e15;

// A signed amount in won: blank is 0; "-12,500" is -12500.
std::int64_t signed_amount(const xlsx::CellValue& value)
{
    using xlsx::CellKind;
    // Built once because several branches throw it. The result is not yet limited to the allowed
    // balance; the caller does that with within_bounds.
    const ExcelFormatError invalid("opening_balance_amount_invalid");
    switch (value.kind) {
    case CellKind::boolean:
        throw invalid;
    case CellKind::integer:
        return value.integer;
    case CellKind::real:
        // The order matters: NaN and infinity are turned away before the arithmetic tests, and the
        // bound is checked before the cast, since casting a double outside the range of int64 is
        // undefined. So 12500.0 gives 12500, while 12500.5 is refused.
        if (!std::isfinite(value.number) || std::trunc(value.number) != value.number ||
            std::fabs(value.number) > REAL_BALANCE_BOUND)
            throw invalid;
        return static_cast<std::int64_t>(value.number);
    default:
        break;
    }
    if (is_blank_value(value))
        return 0;
    std::string compact;
    // White space and commas are dropped wherever they stand, so "- 12,500" also becomes "-12500".
    // Text that is not valid UTF-8 is replaced by U+FFFD, which is no digit and so ends in the
    // refusal below instead of being read as an empty amount.
    for (const char32_t c : text::decode_utf8(text_form(value)).value_or(U"\uFFFD"))
        if (!text::is_white_space(c) && c != U',')
            text::append_utf8(compact, c);
    if (const auto number = parse_whole_number(compact))
        return *number;
    throw invalid;
}

// Compares against both ends instead of taking the absolute value, which would overflow for the
// lowest int64 that an integer cell can deliver.
bool within_bounds(std::int64_t balance)
{
    return balance >= -domain::MAX_OPENING_BALANCE_MAGNITUDE && balance <= domain::MAX_OPENING_BALANCE_MAGNITUDE;
}

} // namespace

void write_opening_balance_template(const std::filesystem::path& output_path,
                                    const std::vector<domain::InstructorRecord>& instructors)
{
    xlsx::NewWorkbook workbook;
    const FormFormats formats = add_form_formats(workbook);
    xlsx::NewSheet& sheet = workbook.add_sheet(std::string(SHEET_NAME));
    put_form_title(sheet, COLUMN_COUNT, TITLE, formats);
    put_form_guidance(sheet, 2, COLUMN_COUNT, GUIDANCE, formats);
    sheet.set_row_height(2, GUIDANCE_ROW_HEIGHT);
    put_form_headers(sheet, HEADER_ROW, HEADERS, formats);
    for (std::uint32_t column = 1; column <= COLUMN_COUNT; ++column)
        sheet.set_column(column, COLUMNS[column - 1].width);

    // Only columns marked text_typed get the text format; the others pass no format at all.
    const auto format_of = [&](std::uint32_t column) {
        return COLUMNS[column - 1].text_typed ? std::optional(formats.text) : std::nullopt;
    };
    std::uint32_t row = FIRST_DATA_ROW;
    for (const domain::InstructorRecord& instructor : instructors) {
        sheet.set_number(row, 1, instructor.id, format_of(1));
        set_string_cell(sheet, row, 2, instructor.name, format_of(2));
        set_string_cell(sheet, row, 3, instructor.birth_date, format_of(3));
        set_string_cell(sheet, row, 4, instructor.course, format_of(4));
        set_string_cell(sheet, row, 5, domain::status_label(instructor.status), format_of(5));
        // The cells are empty but already carry the text format, so that a month or a "-12,500"
        // typed later keeps its characters. This is why signed_amount has to read text as well as
        // numbers.
        for (std::uint32_t column = MONTH_COLUMN; column <= COLUMN_COUNT; ++column)
            sheet.set_blank(row, column, formats.text);
        ++row;
    }
    sheet.freeze_panes_at(FIRST_DATA_ROW, 1);
    // The filter covers the header and at least one row below it. Three instructors give 3 + 3 =
    // 6; none would give 3, the header alone, so the maximum lifts it to 4.
    const auto last_row =
        std::max<std::uint32_t>(FIRST_DATA_ROW, HEADER_ROW + static_cast<std::uint32_t>(instructors.size()));
    sheet.set_auto_filter({HEADER_ROW, 1, last_row, COLUMN_COUNT});
    atomic_save_workbook(workbook, output_path);
}

std::vector<OpeningBalanceExcelRow> parse_opening_balance_workbook(const std::filesystem::path& path)
{
    const xlsx::Workbook workbook = load_safe_workbook(path);
    const xlsx::Sheet& sheet = require_form_sheet(workbook, SHEET_NAME, "opening_balance_sheet_changed");
    if (!cell_reads(sheet, 1, 1, TITLE))
        throw ExcelFormatError("opening_balance_title_changed");
    if (!row_reads(sheet, HEADER_ROW, HEADERS))
        throw ExcelFormatError("opening_balance_headers_changed");

    std::vector<OpeningBalanceExcelRow> rows;
    std::set<std::int64_t> seen;
    for (std::uint32_t row = FIRST_DATA_ROW; row <= sheet.max_row(); ++row) {
        // The vector starts at index 0 for column 1, so the month in column 6 is values[5]. The
        // blank test looks at columns 6 to 8 only and comes before the id is read, so an unfilled
        // row is skipped even if its id is bad or repeated.
        const std::vector<xlsx::CellValue> values = sheet.row_values(row, 1, COLUMN_COUNT);
        // Instructors without an opening balance are simply left empty.
        if (std::all_of(values.begin() + MONTH_COLUMN - 1, values.end(), is_blank_value))
            continue;
        const std::int64_t id = instructor_id(values[0]);
        if (!seen.insert(id).second)
            throw ExcelFormatError("opening_balance_instructor_duplicated");
        const domain::YearMonth month = as_of_month(values[5]);
        const std::int64_t employment = signed_amount(values[6]);
        const std::int64_t industrial = signed_amount(values[7]);
        // One zero is accepted as long as the other balance is not zero. A row with a month but no
        // amounts also lands here, because blank amounts read as 0.
        if (employment == 0 && industrial == 0)
            throw ExcelFormatError("opening_balance_zero");
        if (!within_bounds(employment) || !within_bounds(industrial))
            throw ExcelFormatError("opening_balance_amount_invalid");
        std::string name = *parse_text(values[1]);
        std::string birth_date = *parse_text(values[2]);
        std::string course = *parse_text(values[3]);
        std::string status = *parse_text(values[4]);
        rows.push_back(OpeningBalanceExcelRow{
            .source_row_number = row,
            .instructor_id = id,
            .name = std::move(name),
            .birth_date = std::move(birth_date),
            .course = std::move(course),
            .status = std::move(status),
            .as_of_month = month,
            .employment_balance = employment,
            .industrial_balance = industrial,
        });
    }
    if (rows.empty())
        throw ExcelFormatError("opening_balance_rows_missing");
    return rows;
}

} // namespace orvane::excel
