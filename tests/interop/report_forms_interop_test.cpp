// The filled monthly report and the three data-entry forms as openpyxl reads
// them (tests/interop/report_forms_check.py, run with the system Python).

#include "excel/instructor_bulk.h"
#include "excel/monthly_payment.h"
#include "excel/monthly_report.h"
#include "excel/opening_balance.h"
#include "support/python_script.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace orvane::excel {
namespace {

namespace fs = std::filesystem;

// The first argument picks the check the script performs: report, prefix, bulk, payment or
// opening. The callers below treat a result of 0 as success.
int run_check(const std::vector<std::string>& arguments)
{
    return orvane::testing::run_python_script("report_forms_check.py", arguments);
}

using orvane::testing::python_path;

// Ids run 3, 6, 9 and so on, so an id never equals the instructor's position, and a form that
// wrote the position instead would differ. The second instructor's name looks like a formula, and
// courses such as "01" start with a zero; both come back unchanged only from text cells. A count
// of 0 gives an empty list.
std::vector<domain::InstructorRecord> instructors(std::int64_t count)
{
    std::vector<domain::InstructorRecord> list;
    for (std::int64_t id = 1; id <= count; ++id)
        list.push_back({.id = id * 3,
                        .name = id == 2 ? "=SUM(A1)" : "강사" + std::to_string(id),
                        .birth_date = "1990-01-01",
                        .course = "0" + std::to_string(id),
                        .status = "active"});
    return list;
}

// Fills `template_path` with more rows than the shipped form carries (so
// the last ones are added) and has openpyxl check every cell.
void expect_filled_report(const fs::path& template_path, const fs::path& dir)
{
    std::vector<MonthlyReportRow> rows;
    std::ofstream expected(dir / "expected.tsv");
    for (int i = 0; i < 130; ++i) {
        // True for i = 2, 5, 8 and so on. Those rows expect code 981 and an empty date column,
        // although the row handed to the writer still carries a qualification date.
        const bool early_childhood = i % 3 == 2;
        // The resident number is 13 digits with a leading zero, so i = 5 gives "0101014000005",
        // which a numeric cell would shorten. The day cycles through 1 to 28: i = 27 gives 28 and
        // i = 28 gives 1 again.
        rows.push_back({
            .name = i == 1 ? "=1+1" : "강사" + std::to_string(i),
            .resident_number = "0" + std::to_string(101014000000 + i),
            .occupation_code = early_childhood ? domain::OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR
                                               : domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR,
            .qualification_date = make_date(2024, 3, 1 + i % 28),
            .report_amount = domain::WonAmount(1'234'567 + i),
        });
        const auto& row = rows.back();
        char date[16];
        std::snprintf(date, sizeof date, "202403%02d", 1 + i % 28);
        expected << "5\t" << row.name << '\t' << row.resident_number << '\t' << (early_childhood ? "981" : "951")
                 << '\t' << (early_childhood ? "" : date) << '\t' << row.report_amount.value() << '\n';
    }
    // The stream stays in scope past the check, so it has to be closed here for the script to read
    // the complete list.
    expected.close();
    write_monthly_report(template_path, dir / "report.xlsx", rows);
    EXPECT_EQ(run_check({"report", python_path(dir / "report.xlsx"), python_path(dir / "expected.tsv"), "102"}), 0);
}

fs::path shipped_template()
{
    return orvane::testing::source_file("resources/monthly-report-template-v1.xlsx");
}

TEST(ReportFormsInterop, TheFilledReportHoldsTextCellsAndCopiedRowStyles)
{
    orvane::testing::TempDir dir;
    expect_filled_report(shipped_template(), dir.path());
}

TEST(ReportFormsInterop, AReportFromAPrefixedTemplateHoldsItsRows)
{
    orvane::testing::TempDir dir;
    // An assertion rather than an expectation, because the fill below needs the file this step
    // produces.
    ASSERT_EQ(run_check({"prefix", python_path(shipped_template()), python_path(dir / "prefixed.xlsx")}), 0);
    expect_filled_report(dir / "prefixed.xlsx", dir.path());
}

TEST(ReportFormsInterop, EachFormHasTheLayoutItPromises)
{
    orvane::testing::TempDir dir;
    write_instructor_bulk_template(dir / "bulk.xlsx");
    EXPECT_EQ(run_check({"bulk", python_path(dir / "bulk.xlsx")}), 0);

    // No rows, one row, and enough rows to include the formula-like name. Later rounds write to
    // the same two paths, so the writers must also cope with a file that is already there.
    for (const std::int64_t count : {0, 1, 5}) {
        SCOPED_TRACE(count);
        write_monthly_payment_template(dir / "payment.xlsx", domain::YearMonth(2025, 3), instructors(count));
        EXPECT_EQ(run_check({"payment", python_path(dir / "payment.xlsx"), std::to_string(count)}), 0);
        write_opening_balance_template(dir / "opening.xlsx", instructors(count));
        EXPECT_EQ(run_check({"opening", python_path(dir / "opening.xlsx"), std::to_string(count)}), 0);
    }
}

} // namespace
} // namespace orvane::excel
