/*
 * Drives the monthly report tab through its fields and buttons, then checks the status line, the
 * preview table, the written workbook and the repository. The fixture registers one expense rate
 * and two instructors; a test adds payments, fills in the fields and clicks preview or generate.
 * The rate's used_in_report flag tells whether a report was really made: it is expected to stay
 * false after a refused run and to be true after a successful one. Answers to file dialogs are
 * queued in dialogs_ before the click that opens the dialog.
 */
#include "ui/pages/report_tab.h"

#include "domain/expense_rate.h"
#include "excel/common/safe_workbook.h"
#include "support/page_fixture.h"
#include "support/source_tree.h"
#include "ui/common/data_table.h"
#include "ui/common/path_text.h"
#include "ui/pages/page_widgets.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace orvane::ui {
namespace {

using testing::error;
using testing::status_line;
using testing::success;

// Handed to the tab at construction, and the form it falls back on when the template field is
// empty.
QString shipped_template()
{
    return text_from_path(orvane::testing::source_file("resources/monthly-report-template-v1.xlsx"));
}

class ReportTabTest : public testing::PageTest {
  protected:
    // The tab is a member with its own initializer, so it already exists when this body adds the
    // rate and the instructors. The tests therefore rely on the tab reading the repository at each
    // click.
    ReportTabTest()
    {
        repo().add_expense_rate(domain::ExpenseRate::parse("0.165"), domain::YearMonth::parse("2025-01"));
        kim_ = add_instructor("김하늘", "영어", "900101-1234567");
        storage::InstructorCreate early;
        early.name = "최유아";
        early.resident_number = "950505-2234567";
        early.birth_date = "1995-05-05";
        early.course = "유치원 특성화";
        early.occupation_code = 981;
        // Set, yet this instructor's date is expected as "해당 없음" in the preview.
        early.contract_start = "2025-03-01";
        choi_ = repo().create_instructor(early);
    }

    const ReportTab::Controls& ui() const { return tab_.controls(); }

    // Takes as many cells as the model has columns, so an added or dropped column fails the
    // comparison too.
    QStringList row(int index) const
    {
        QStringList cells;
        for (int column = 0; column < ui().table->model()->columnCount(); ++column) {
            cells << testing::cell_text(ui().table, index, column);
        }
        return cells;
    }

    std::int64_t kim_ = 0;
    std::int64_t choi_ = 0;
    // The repository and the dialogs belong to the base class, so they are built before the tab
    // and destroyed after it.
    ReportTab tab_{&repo(), dialogs_, shipped_template()};
};

TEST_F(ReportTabTest, PreviewListsThePaidInstructorsWithTheirReportAmounts)
{
    // Two payments to one instructor in the same month make one row: 300,000 + 100,000 = 400,000.
    // The further amounts 2700 and 1000 change neither column.
    add_payment(kim_, "2025-03", 300000, 2700, 1000);
    add_payment(kim_, "2025-03", 100000);
    add_payment(choi_, "2025-03", 200001);
    ui().month->setText(QStringLiteral("2025-03"));
    ui().preview->click();

    EXPECT_EQ(status_line(tab_.status()), success("2명의 신고 내용을 확인했습니다."));
    ASSERT_EQ(testing::row_count(ui().table), 2);
    // 400,000 less 16.5 % is 334,000; 200,001 less 33,000 (rounded down) is 167,001.
    EXPECT_EQ(row(0),
              (QStringList{QStringLiteral("김하늘"), QStringLiteral("1990-01-01"), QStringLiteral("951"),
                           QStringLiteral("2025-03-01"), QStringLiteral("400,000"), QStringLiteral("334,000")}));
    EXPECT_EQ(row(1), (QStringList{QStringLiteral("최유아"), QStringLiteral("1995-05-05"), QStringLiteral("981"),
                                   QStringLiteral("해당 없음"), QStringLiteral("200,001"), QStringLiteral("167,001")}));
    // The code and both amounts are right-aligned. The role may carry vertical flags as well, so
    // only the one bit is tested.
    for (int column : {2, 4, 5}) {
        EXPECT_TRUE(ui().table->model()->index(0, column).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight)
            << column;
    }
}

TEST_F(ReportTabTest, AMonthWithoutPaymentsPreviewsAnEmptyTable)
{
    // Fills the table first, so that the preview of an empty month has a row to clear.
    add_payment(kim_, "2025-03", 300000);
    ui().month->setText(QStringLiteral("2025-03"));
    ui().preview->click();
    ASSERT_EQ(testing::row_count(ui().table), 1);

    ui().month->setText(QStringLiteral("2025-04"));
    ui().preview->click();
    EXPECT_EQ(status_line(tab_.status()), success("0명의 신고 내용을 확인했습니다."));
    EXPECT_EQ(testing::row_count(ui().table), 0);
    EXPECT_FALSE(empty_state_label(ui().table)->isHidden());
}

TEST_F(ReportTabTest, GeneratingWithoutAnOutputFailsBeforeAnythingIsRead)
{
    // This month is invalid as well, but the message expected is the one about the output: the
    // output is checked first, and blanks count as none.
    ui().month->setText(QStringLiteral("2025-13"));
    ui().output_path->setText(QStringLiteral("   "));
    ui().generate->click();
    EXPECT_EQ(status_line(tab_.status()), error("신고 파일의 저장 위치를 선택하세요."));
    EXPECT_FALSE(repo().list_expense_rates().front().used_in_report);
}

TEST_F(ReportTabTest, AnEmptyTemplateFieldGeneratesFromTheShippedForm)
{
    add_payment(kim_, "2025-03", 400000, 3600, 1000);
    add_payment(choi_, "2025-03", 200001);
    const std::filesystem::path output = dir_ / u8"3월 신고.xlsx";
    ui().month->setText(QStringLiteral("2025-03"));
    // The blanks around the path must be trimmed: the status line and the file opened below use
    // the bare path.
    ui().output_path->setText(QStringLiteral(" ") + text_from_path(output) + QStringLiteral(" "));
    ui().generate->click();

    EXPECT_EQ(status_line(tab_.status()),
              (testing::StatusLine{QStringLiteral("작업이 완료됐습니다. ") + text_from_path(output),
                                   QStringLiteral("statusSuccess")}));
    // Generating, unlike the refused runs in the other tests, marks the rate as used.
    EXPECT_TRUE(repo().list_expense_rates().front().used_in_report);
    EXPECT_EQ(testing::row_count(ui().table), 0);
    const excel::xlsx::Workbook book = excel::load_safe_workbook(output);
    // The instructors start at row 3, and the income is stored as the text "334000", without a
    // thousands separator. The empty row 5 shows that nothing follows the two of them.
    const excel::xlsx::Sheet& sheet = book.sheets().front();
    EXPECT_EQ(sheet.value(3, 2), excel::xlsx::CellValue::of_text("김하늘"));
    EXPECT_EQ(sheet.value(3, 6), excel::xlsx::CellValue::of_text("334000"));
    EXPECT_EQ(sheet.value(4, 2), excel::xlsx::CellValue::of_text("최유아"));
    EXPECT_TRUE(sheet.value(4, 5).is_empty());
    EXPECT_TRUE(sheet.value(5, 2).is_empty());
}

TEST_F(ReportTabTest, ChoosingTheTemplateAsOutputIsRefusedAndLeavesTheTemplate)
{
    add_payment(kim_, "2025-03", 400000);
    // A copy in the test's own folder, so that a failed refusal cannot overwrite the form in the
    // source tree.
    const std::filesystem::path copy = dir_ / u8"양식.xlsx";
    std::filesystem::copy_file(path_from_text(shipped_template()), copy);
    const auto before = std::filesystem::file_size(copy);
    ui().month->setText(QStringLiteral("2025-03"));
    ui().template_path->setText(text_from_path(copy));
    ui().output_path->setText(text_from_path(copy));
    ui().generate->click();
    EXPECT_EQ(status_line(tab_.status()).kind, QStringLiteral("statusError"));
    EXPECT_EQ(std::filesystem::file_size(copy), before);
    EXPECT_FALSE(repo().list_expense_rates().front().used_in_report);
}

TEST_F(ReportTabTest, TheSuggestedOutputNameCarriesTheMonthWithoutALeadingZero)
{
    const struct {
        const char* month;
        const char* suggested;
    } cases[] = {{"2025-12", "12월 방과후강사 월보수신고.xlsx"},
                 {"2026-01", "1월 방과후강사 월보수신고.xlsx"},
                 {"2025-03", "3월 방과후강사 월보수신고.xlsx"}};
    for (const auto& example : cases) {
        // Cleared in each round so that asked[0] is the dialog of this month. The queued answer
        // repeats the suggestion, which then has to land in the output field.
        dialogs_.asked.clear();
        dialogs_.path_answers = {QString::fromUtf8(example.suggested)};
        ui().month->setText(QString::fromLatin1(example.month));
        ui().select_output->click();
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].kind, QStringLiteral("save"));
        EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("월보수 신고 저장"));
        EXPECT_EQ(dialogs_.asked[0].text, QString::fromUtf8(example.suggested));
        EXPECT_EQ(ui().output_path->text(), QString::fromUtf8(example.suggested));
    }

    ui().output_path->setText(QStringLiteral("kept.xlsx"));
    ui().select_output->click(); // cancelled
    EXPECT_EQ(ui().output_path->text(), QStringLiteral("kept.xlsx"));
    // Month 00 is refused before a dialog opens, since the suggested name needs a valid month.
    ui().month->setText(QStringLiteral("2025-00"));
    dialogs_.asked.clear();
    ui().select_output->click();
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_EQ(status_line(tab_.status()), error("대상월을 YYYY-MM 형식으로 입력하세요."));
}

TEST_F(ReportTabTest, AChosenTemplateFillsTheFieldAndADataResetKeepsOnlyTemplateAndMonth)
{
    dialogs_.path_answers = {QStringLiteral("/forms/agency.xlsx")};
    ui().select_template->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].title, QStringLiteral("월보수 신고 양식 선택"));
    EXPECT_EQ(ui().template_path->text(), QStringLiteral("/forms/agency.xlsx"));

    add_payment(kim_, "2025-03", 400000);
    // The template field still names a file that the test never creates; the preview succeeds
    // regardless.
    ui().month->setText(QStringLiteral("2025-03"));
    ui().output_path->setText(QStringLiteral("/out/report.xlsx"));
    ui().preview->click();
    ASSERT_EQ(testing::row_count(ui().table), 1);

    // Table and output path go, while template and month stay for the next report.
    tab_.on_data_reset();
    EXPECT_EQ(testing::row_count(ui().table), 0);
    EXPECT_TRUE(ui().output_path->text().isEmpty());
    EXPECT_EQ(ui().template_path->text(), QStringLiteral("/forms/agency.xlsx"));
    EXPECT_EQ(ui().month->text(), QStringLiteral("2025-03"));
}

} // namespace
} // namespace orvane::ui
