// A backup, a monthly report and settlement statements written under Korean
// file and folder names and read back: on Windows any narrow conversion on
// the way (ANSI code page) would garble the name or lose the file.
#include "backup/backup.h"
#include "backup/backup_crypto.h"
#include "backup_fixture.h"
#include "excel/common/safe_workbook.h"
#include "excel/settlement_statement.h"
#include "support/source_tree.h"
#include "workflows/reporting.h"
#include "workflows/settlement_statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvane::workflows {
namespace {

namespace fs = std::filesystem;
using backup::testing::SAMPLE_INSTRUCTORS;

// Names are compared as UTF-16, so the check itself makes no narrow conversion. They are sorted
// because directory iteration has no fixed order.
std::vector<std::u16string> names_in(const fs::path& folder)
{
    std::vector<std::u16string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().u16string());
    std::sort(names.begin(), names.end());
    return names;
}

class KoreanFileNames : public ::testing::Test {
  protected:
    // The sample data has to exist before first_instructor_id() is called, since front() on an
    // empty list is undefined.
    void SetUp() override
    {
        home.create(SAMPLE_INSTRUCTORS, "하늘초등학교");
        fs::create_directories(work);
    }

    std::int64_t first_instructor_id() const { return home.repository().list_instructors().front().id; }

    // Declared first because the data folder and the work folder are built from its path; members
    // are also destroyed in reverse, so it outlives both.
    orvane::testing::TempDir dir;
    // The data folder under a Korean user name, as on a Korean PC.
    backup::testing::DataFolder home{dir / u8"김철수" / "AppData" / "Local", 0x21};
    fs::path work = dir / u8"학교 업무 자료";
};

// The password is Korean too, so it has to turn into the same key bytes on writing and on
// restoring. The folder must hold exactly the one backup, with no temporary file left beside it.
TEST_F(KoreanFileNames, ABackupIsWrittenAndRestoredUnderItsName)
{
    const fs::path file = work / u8"보험 백업 2025년 3월.vrnbak";
    const std::string password = "백업 암호 2025";
    const auto before = home.instructors();

    backup::create_backup(home.repository(), file, password, backup::MIN_PBKDF2_ITERATIONS);
    EXPECT_EQ(names_in(work), std::vector<std::u16string>{u"보험 백업 2025년 3월.vrnbak"});

    const backup::RestoreResult restored = backup::restore_backup(home.repository(), home.paths(), file, password);
    EXPECT_EQ(home.instructors(), before);
    // The restore sets the replaced database aside as a file of its own and reports where it is.
    ASSERT_TRUE(restored.preserved_database.has_value());
    EXPECT_TRUE(fs::exists(*restored.preserved_database));
}

TEST_F(KoreanFileNames, AMonthlyReportIsWrittenFromATemplateAndReadBack)
{
    // The template is copied under a Korean name first, so reading from such a path is tested
    // along with writing to one.
    const fs::path template_file = work / u8"월보수 양식.xlsx";
    fs::copy_file(orvane::testing::source_file("resources/monthly-report-template-v1.xlsx"), template_file);
    home.repository().add_expense_rate(domain::ExpenseRate::parse("0.25"), domain::YearMonth::parse("2024-01"));
    const domain::MonthlyPayment payment{
        .instructor_id = first_instructor_id(),
        .year_month = domain::YearMonth::parse("2025-03"),
        .gross_payment = domain::WonAmount(1'000'000),
    };
    home.repository().save_monthly_payments_bulk(std::span(&payment, 1));

    const fs::path output = work / u8"3월 방과후강사 월보수신고.xlsx";
    generate_monthly_report_from_storage(home.repository(), domain::YearMonth::parse("2025-03"), template_file, output);

    // The digit 3 sorts before Hangul, which puts the report ahead of the template.
    EXPECT_EQ(names_in(work), (std::vector<std::u16string>{u"3월 방과후강사 월보수신고.xlsx", u"월보수 양식.xlsx"}));
    const excel::xlsx::Workbook book = excel::load_safe_workbook(output);
    EXPECT_EQ(book.sheets().front().value(3, 2), excel::xlsx::CellValue::of_text("김하늘"));
}

TEST_F(KoreanFileNames, StatementsTakeTheInstructorsNameAndANumberWhenItIsTaken)
{
    const std::int64_t id = first_instructor_id();
    const std::vector<SettlementStatement> statements = build_settlement_statements(home.repository(), {&id, 1});
    const Date issue_date = *make_date(2025, 4, 10);
    // The first file must be on disk before the second pass asks for a name: unique_file_path then
    // finds the plain name taken and appends _2. Both passes use the same statement and date.
    for (int i = 0; i < 2; ++i) {
        const fs::path file =
            excel::unique_file_path(work, excel::settlement_filename(statements.front().name, issue_date));
        excel::write_settlement_statement(file, statements.front(), "하늘초등학교", issue_date);
        const excel::xlsx::Workbook book = excel::load_safe_workbook(file);
        EXPECT_TRUE(book.sheets().front().value(3, 1).text.starts_with("성명 김하늘")) << i;
    }
    // The plain name sorts first because "." comes before "_".
    EXPECT_EQ(names_in(work), (std::vector<std::u16string>{u"보험료정산명세서_김하늘_2025-04-10.xlsx",
                                                           u"보험료정산명세서_김하늘_2025-04-10_2.xlsx"}));
}

} // namespace
} // namespace orvane::workflows
