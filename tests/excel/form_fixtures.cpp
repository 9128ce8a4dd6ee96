/*
 * Builds unfilled copies of the entry forms in memory, taking sheet name, title and headers from
 * the constants in the excel headers, so the layouts follow them when they change. Each builder
 * returns a fresh value with no data rows, which a test can spoil or fill without touching another
 * test. The typing helper works instead on a form already on disk, going through the same load and
 * save functions as the excel code.
 */
#include "form_fixtures.h"

#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"
#include "excel/instructor_bulk.h"
#include "excel/monthly_payment.h"
#include "excel/opening_balance.h"

namespace orvane::testing {

namespace {

template <std::size_t N> std::vector<std::string> texts(const std::array<std::string_view, N>& headers)
{
    // The iterator-range constructor builds each string explicitly, which is needed because a
    // string_view does not convert to std::string implicitly.
    return {headers.begin(), headers.end()};
}

} // namespace

FixtureSheet instructor_bulk_form()
{
    FixtureSheet sheet{.name = std::string(excel::instructor_bulk::SHEET_NAME)};
    sheet.set(1, 1, std::string(excel::instructor_bulk::TITLE));
    sheet.merges.push_back({1, 1, 1, 6});
    sheet.set_row(3, texts(excel::instructor_bulk::HEADERS));
    return sheet;
}

FixtureSheet monthly_payment_form(const std::string& target_month)
{
    FixtureSheet sheet{.name = std::string(excel::monthly_payment::SHEET_NAME)};
    sheet.set(1, 1, std::string(excel::monthly_payment::TITLE));
    sheet.merges.push_back({1, 1, 1, 6});
    // The month is stored as given, so a test can pass a malformed one. This row pushes the
    // headers down to row 4 and the first instructor to row 5.
    sheet.set(2, 1, "대상월").set(2, 2, target_month);
    sheet.set_row(4, texts(excel::monthly_payment::HEADERS));
    return sheet;
}

FixtureSheet opening_balance_form()
{
    FixtureSheet sheet{.name = std::string(excel::opening_balance::SHEET_NAME)};
    sheet.set(1, 1, std::string(excel::opening_balance::TITLE));
    sheet.merges.push_back({1, 1, 1, 8});
    sheet.set_row(3, texts(excel::opening_balance::HEADERS));
    return sheet;
}

std::vector<domain::InstructorRecord> registered_instructors()
{
    // Ids jump from 3 to 7, so an id cannot be mistaken for a list position, and the "=" in the
    // second name would expose text handled as a formula.
    return {
        {.id = 1, .name = "김하나", .birth_date = "1990-01-01", .course = "코딩", .status = "active"},
        {.id = 2, .name = "=이둘", .birth_date = "1985-03-07", .course = "007 요리", .status = "ended"},
        {.id = 3, .name = "박셋", .birth_date = "2001-12-31", .course = "바둑", .status = "inactive"},
        {.id = 7, .name = "최넷", .birth_date = "1979-07-07", .course = "미술", .status = "on_leave"},
    };
}

void type_into(const std::filesystem::path& form, const std::vector<TypedCell>& cells)
{
    excel::xlsx::Workbook workbook = excel::load_safe_workbook(form);
    excel::xlsx::Sheet& sheet = workbook.sheets().front();
    // Cells are applied in list order, so a later entry for an address replaces an earlier one.
    for (const TypedCell& cell : cells)
        sheet.set_value(cell.row, cell.column, cell.value);
    excel::atomic_save_workbook(workbook, form);
}

} // namespace orvane::testing
