/*
 * Turns one period summary into a workbook of three sheets and saves it to the given path. The
 * first two sheets copy rows in the order the summary holds them, while the third is worked out
 * here by grouping the monthly rows under their month. Each sheet is made with its title, widths
 * and headers first and then filled from the first data row down. Headers and values meet only by
 * position, so a column table and the function that fills its sheet must change together.
 */
#include "excel/period_summary.h"

#include "domain/status_labels.h"
#include "domain/won_sum.h"
#include "excel/common/output_files.h"
#include "excel/form_styles.h"

#include <array>
#include <map>
#include <set>
#include <string_view>

namespace orvane::excel {

namespace {

struct Column {
    std::string_view header;
    double width;
};

constexpr std::uint32_t HEADER_ROW = 3;
constexpr std::uint32_t FIRST_DATA_ROW = 4;

// Three label columns, then the seven values of amounts() in the same order, starting at column 4.
constexpr std::array<Column, 10> MONTHLY_COLUMNS{{
    {"대상월", 12},
    {"강사", 16},
    {"강좌", 20},
    {"지급총액", 14},
    {"고용 공제", 14},
    {"고용 납부", 14},
    {"고용 차액", 14},
    {"산재 공제", 14},
    {"산재 납부", 14},
    {"산재 차액", 14},
}};
// Columns 5 to 12 must follow the order of the values array in write_instructor_totals.
constexpr std::array<Column, 12> TOTAL_COLUMNS{{
    {"강사", 16},
    {"강좌", 20},
    {"상태", 12},
    {"생년월일", 14},
    {"고용 공제", 14},
    {"고용 납부", 14},
    {"고용 잔액", 14},
    {"산재 공제", 14},
    {"산재 납부", 14},
    {"산재 잔액", 14},
    {"도입 전 기초잔액(고용)", 22},
    {"도입 전 기초잔액(산재)", 22},
}};
constexpr std::array<Column, 9> MONTH_TOTAL_COLUMNS{{
    {"월", 12},
    {"인원", 10},
    {"지급총액", 14},
    {"고용 공제", 14},
    {"고용 납부", 14},
    {"고용 차액", 14},
    {"산재 공제", 14},
    {"산재 납부", 14},
    {"산재 차액", 14},
}};

// N sets both the title's width and the number of headers, so a table that gains a column needs no
// change here. The returned sheet belongs to the workbook; the caller fills it before adding the
// next one, so no reference is used after a later add.
template <std::size_t N>
xlsx::NewSheet& add_sheet(xlsx::NewWorkbook& workbook, std::string name, std::string title,
                          const std::array<Column, N>& columns, const FormFormats& formats)
{
    xlsx::NewSheet& sheet = workbook.add_sheet(std::move(name));
    put_form_title(sheet, N, title, formats);
    for (std::uint32_t i = 0; i < N; ++i) {
        sheet.set_column(i + 1, columns[i].width);
        sheet.set_text(HEADER_ROW, i + 1, std::string(columns[i].header), formats.header);
    }
    return sheet;
}

// The seven amounts every monthly figure carries, in sheet order.
std::array<std::int64_t, 7> amounts(const domain::PeriodSummaryRow& row)
{
    return {row.gross_payment,       row.employment_deducted, row.employment_paid,      row.employment_difference,
            row.industrial_deducted, row.industrial_paid,     row.industrial_difference};
}

// Puts value i in column first_column + i: from column 4 the seven amounts end at column 10, from
// column 3 at column 9, the last column of each table.
void write_amounts(xlsx::NewSheet& sheet, std::uint32_t row, std::uint32_t first_column,
                   const std::array<std::int64_t, 7>& values, const FormFormats& formats)
{
    for (std::uint32_t i = 0; i < values.size(); ++i)
        sheet.set_number(row, first_column + i, values[i], formats.money);
}

void write_monthly_rows(xlsx::NewSheet& sheet, const domain::PeriodSummary& summary, const FormFormats& formats)
{
    std::uint32_t row = FIRST_DATA_ROW;
    for (const auto& entry : summary.rows) {
        set_string_cell(sheet, row, 1, entry.year_month.text());
        set_string_cell(sheet, row, 2, entry.name);
        set_string_cell(sheet, row, 3, entry.course);
        write_amounts(sheet, row, 4, amounts(entry), formats);
        ++row;
    }
}

void write_instructor_totals(xlsx::NewSheet& sheet, const domain::PeriodSummary& summary, const FormFormats& formats)
{
    std::uint32_t row = FIRST_DATA_ROW;
    for (const auto& balance : summary.instructor_totals) {
        const auto birth_date = summary.birth_dates.find(balance.instructor_id);
        set_string_cell(sheet, row, 1, balance.name);
        set_string_cell(sheet, row, 2, balance.course);
        set_string_cell(sheet, row, 3, domain::status_label(balance.status));
        // An instructor without an entry in birth_dates still gets a row, with an empty text here.
        set_string_cell(sheet, row, 4, birth_date == summary.birth_dates.end() ? "" : birth_date->second);
        const std::array<std::int64_t, 8> values{
            balance.employment_deducted,
            balance.employment_paid,
            balance.employment_balance(),
            balance.industrial_deducted,
            balance.industrial_paid,
            balance.industrial_balance(),
            balance.opening_employment_balance,
            balance.opening_industrial_balance,
        };
        for (std::uint32_t i = 0; i < values.size(); ++i)
            sheet.set_number(row, 5 + i, values[i], formats.money);
        ++row;
    }
}

void write_month_totals(xlsx::NewSheet& sheet, const domain::PeriodSummary& summary, const FormFormats& formats)
{
    struct MonthTotal {
        // A set, so that an instructor with several rows in one month counts once: rows for 7, 7
        // and 9 give a head count of 2, while the amounts of all three rows are added.
        std::set<std::int64_t> instructors;
        std::array<std::int64_t, 7> sums{};
    };
    // The map orders the sheet by the month's text, whatever order the rows came in. A month
    // without rows gets no line.
    std::map<std::string, MonthTotal> months;
    for (const auto& entry : summary.rows) {
        MonthTotal& total = months[entry.year_month.text()];
        total.instructors.insert(entry.instructor_id);
        const auto values = amounts(entry);
        // The differences are summed from the rows like the other amounts, not recomputed from the
        // summed deductions and payments.
        for (std::size_t i = 0; i < values.size(); ++i)
            domain::add_won(total.sums[i], values[i]);
    }
    std::uint32_t row = FIRST_DATA_ROW;
    for (const auto& [month, total] : months) {
        set_string_cell(sheet, row, 1, month);
        sheet.set_number(row, 2, static_cast<std::int64_t>(total.instructors.size()));
        write_amounts(sheet, row, 3, total.sums, formats);
        ++row;
    }
}

} // namespace

void write_period_summary(const std::filesystem::path& output_path, const domain::PeriodSummary& summary)
{
    xlsx::NewWorkbook workbook;
    // The formats are registered once in this workbook and shared by its three sheets.
    const FormFormats formats = add_form_formats(workbook);
    write_monthly_rows(add_sheet(workbook, "강사월별",
                                 "보험정산집계 " + summary.start.text() + " ~ " + summary.end.text(), MONTHLY_COLUMNS,
                                 formats),
                       summary, formats);
    write_instructor_totals(add_sheet(workbook, "강사누계", "강사별 누계", TOTAL_COLUMNS, formats), summary, formats);
    write_month_totals(add_sheet(workbook, "월합계", "월별 합계", MONTH_TOTAL_COLUMNS, formats), summary, formats);
    // The output path is first used here, so an exception while the sheets are built leaves it
    // untouched.
    atomic_save_workbook(workbook, output_path);
}

} // namespace orvane::excel
