/*
 * Drives the dashboard through its own controls against a repository the tests fill, then reads
 * the cards, table, reminders, status line and saved files. Most tests write their instructors and
 * payments first and call page() afterwards; what is written later shows once the page is
 * refreshed. File and confirmation questions go to dialogs_, which answers from path_answers and
 * records what was asked in asked. The tests near the end build a DashboardPage of their own,
 * because they need to see it before its first read has come back through the event loop.
 */
#include "ui/pages/dashboard_page.h"

#include "excel/common/safe_workbook.h"
#include "storage/test_protector.h"
#include "support/open_files.h"
#include "support/page_fixture.h"
#include "ui/common/data_table.h"
#include "ui/common/path_text.h"
#include "ui/pages/instructor_history_dialog.h"
#include "ui/pages/page_widgets.h"
#include "workbook_text.h"

#include <QApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <limits>
#include <set>

namespace orvane::ui {
namespace {

using testing::error;
using testing::neutral;
using testing::status_line;
using testing::success;
using testing::today_text;
using testing::warning;

class DashboardPageTest : public testing::ShownPageTest<DashboardPage> {
  protected:
    // An instructor whose employment balance is `employment` (deducted, nothing paid).
    std::int64_t add_with_balance(const std::string& name, const std::string& course, const std::string& resident,
                                  std::int64_t employment, const std::string& status = "active")
    {
        // With 0 no payment is written at all, so the instructor has no month in the history
        // either. A nonzero amount becomes one payment for 2025-05 with an industrial deduction of
        // 0.
        const std::int64_t id = add_instructor(name, course, resident, status);
        if (employment != 0) {
            add_payment(id, "2025-05", 100000, employment, 0);
        }
        return id;
    }

    QStringList visible_names()
    {
        // Names come in the order the table shows them, so a comparison checks filtering and
        // sorting together.
        QStringList names;
        for (int row = 0; row < testing::row_count(ui().table); ++row) {
            names << testing::cell_text(ui().table, row, 0);
        }
        return names;
    }

    // A value label's text and the style name that gives its tone.
    static QString shown(const QLabel* label) { return label->text() + QLatin1Char(' ') + label->objectName(); }

    std::set<std::string> files_in(const std::filesystem::path& folder)
    {
        // A set, because directory_iterator gives its entries in no particular order.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(DashboardPageTest, WithoutInstructorsTheCardsReadZeroInTheNeutralTone)
{
    // With nobody to settle, 0 / 0 keeps the neutral tone; the settled tone needs at least one
    // instructor, as 1 / 1 shows in a later test. A sort section of -1 means no column carries the
    // sort arrow, so rows start in the order they were loaded.
    EXPECT_EQ(status_line(page().status()), neutral("표시할 정산 내역이 없습니다."));
    EXPECT_EQ(shown(ui().instructors.value), QStringLiteral("0명 metricValue"));
    EXPECT_EQ(ui().instructors.meta->text(), QStringLiteral("취득신고 0명"));
    EXPECT_EQ(shown(ui().settled.value), QStringLiteral("0 / 0 metricValue"));
    EXPECT_EQ(ui().settled.meta->text(), QStringLiteral("잔액이 남은 강사 0명"));
    for (const InsuranceSummaryCard* card : {&ui().employment, &ui().industrial}) {
        EXPECT_EQ(shown(card->balance), QStringLiteral("0원 metricValue"));
        EXPECT_EQ(card->deducted->text(), QStringLiteral("0원"));
        EXPECT_EQ(card->paid->text(), QStringLiteral("0원"));
    }
    EXPECT_TRUE(ui().reminder_card->isHidden());
    EXPECT_EQ(ui().table->horizontalHeader()->sortIndicatorSection(), -1);
}

TEST_F(DashboardPageTest, EndedInstructorsAppearOnlyWhileSomethingIsLeftToSettle)
{
    // Four instructors are written and three are expected: the ended one with balance 0 drops out,
    // while the ended one who still has 100 stays. The insured one is the single acquisition
    // counted on the first card.
    const std::int64_t kim = add_with_balance("김하늘", "영어", "900101-1234567", 2700);
    add_with_balance("이퇴직", "미술", "800101-1234567", 0, "ended");
    add_with_balance("박퇴직", "체육", "810101-1234567", 100, "ended");
    storage::InstructorCreate insured;
    insured.name = "정보험";
    insured.resident_number = "920303-2234567";
    insured.birth_date = "1992-03-03";
    insured.course = "과학";
    insured.qualification_date = "2025-03-01";
    insured.contract_start = "2025-03-01";
    insured.employment_insured = true;
    repo().create_instructor(insured);
    page();

    EXPECT_EQ(visible_names(),
              (QStringList{QStringLiteral("김하늘"), QStringLiteral("박퇴직"), QStringLiteral("정보험")}));
    EXPECT_EQ(testing::cell_text(ui().table, 1, 2), QStringLiteral("퇴직 · 정산 필요"));
    EXPECT_EQ(testing::cell_text(ui().table, 0, 2), QStringLiteral("재직"));
    EXPECT_EQ(page().balances().front().instructor_id, kim);
    EXPECT_EQ(testing::cell_text(ui().table, 0, 0), QString::fromStdString(page().balances().front().name));
    EXPECT_EQ(testing::cell_text(ui().table, 0, 5), QStringLiteral("2,700"));
    // A balance of zero is shown as words, not as 0. In row 0 the deducted and balance columns
    // agree because nothing was paid.
    EXPECT_EQ(testing::cell_text(ui().table, 2, 5), QStringLiteral("정산 완료"));
    EXPECT_EQ(testing::cell_text(ui().table, 0, 3), QStringLiteral("2,700"));

    EXPECT_EQ(shown(ui().instructors.value), QStringLiteral("3명 metricValue"));
    EXPECT_EQ(ui().instructors.meta->text(), QStringLiteral("취득신고 1명"));
    // Of the three listed, the insured instructor alone has nothing left, hence 1 / 3. The
    // employment total is 2,700 + 100 = 2,800.
    EXPECT_EQ(shown(ui().settled.value), QStringLiteral("1 / 3 metricValueOpen"));
    EXPECT_EQ(ui().settled.meta->text(), QStringLiteral("잔액이 남은 강사 2명"));
    EXPECT_EQ(shown(ui().employment.balance), QStringLiteral("2,800원 metricValueOpen"));
    EXPECT_EQ(ui().employment.deducted->text(), QStringLiteral("2,800원"));
    // Zero here has the settled tone, unlike the zero of an empty register, because there are
    // instructors it was summed over.
    EXPECT_EQ(shown(ui().industrial.balance), QStringLiteral("0원 metricValueSettled"));
    EXPECT_EQ(status_line(page().status()), warning("현황을 불러왔습니다 · 잔액이 남은 강사 2명"));
}

TEST_F(DashboardPageTest, ANegativeTotalIsOpenLikeAPositiveOne)
{
    // The balance comes from the opening row alone, with no payment, so a negative figure reaches
    // both the card and the table. Comparing with "greater than zero" would wrongly count this
    // instructor as settled.
    const std::int64_t kim = add_instructor("김하늘");
    repo().save_opening_balance(kim, domain::YearMonth::parse("2025-02"), -1500, 0);
    page();
    EXPECT_EQ(shown(ui().employment.balance), QStringLiteral("-1,500원 metricValueOpen"));
    EXPECT_EQ(testing::cell_text(ui().table, 0, 5), QStringLiteral("-1,500"));

    // The page keeps the figures it has read, so the deletion shows up only after the refresh
    // click.
    repo().delete_opening_balance(kim);
    ui().refresh->click();
    EXPECT_EQ(shown(ui().settled.value), QStringLiteral("1 / 1 metricValueSettled"));
    EXPECT_EQ(status_line(page().status()), success("현황을 불러왔습니다 · 모든 강사의 정산이 끝났습니다."));
}

TEST_F(DashboardPageTest, ThousandsOfInstructorsAreCountedWithSeparators)
{
    // 1,200 is large enough to need a separator in both halves of the settled count. No payments
    // are written, so everyone counts as settled.
    std::vector<domain::InstructorProfile> profiles(1200);
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        profiles[i].name = "강사" + std::to_string(i);
        // 100000 + i runs from 100000 to 101199 and stays six digits long, so each number is
        // distinct and has seven digits after the hyphen.
        profiles[i].resident_number = "850214-2" + std::to_string(100000 + i);
        profiles[i].birth_date = *make_date(1985, 2, 14);
        profiles[i].course = "영어";
        profiles[i].qualification_date = *make_date(2025, 3, 1);
        profiles[i].contract_start = *make_date(2025, 3, 1);
    }
    repo().create_instructor_profiles_bulk(profiles);
    page();
    EXPECT_EQ(shown(ui().instructors.value), QStringLiteral("1,200명 metricValue"));
    EXPECT_EQ(shown(ui().settled.value), QStringLiteral("1,200 / 1,200 metricValueSettled"));
}

// Each instructor's figures fit in 64 bits; their sum over the page does not.
TEST_F(DashboardPageTest, TotalsBeyondSixtyFourBitsFailTheRefreshInsteadOfWrapping)
{
    // The first balance is the largest 64-bit value and the second is 1, so adding them overflows
    // by exactly one.
    add_with_balance("김하늘", "방과후 코딩", "900101-1234567", std::numeric_limits<std::int64_t>::max());
    add_with_balance("이바다", "방과후 코딩", "900202-2345678", 1);
    page();
    EXPECT_EQ(status_line(page().status()),
              error("금액 합계가 계산할 수 있는 범위를 넘었습니다. 지급·공제·납부 금액이 올바른지 확인하세요."));
    // The card shows a dash, so no partial or wrapped total can be taken for a real figure.
    EXPECT_EQ(ui().employment.deducted->text(), QStringLiteral("—"));
}

TEST_F(DashboardPageTest, ViewAndSearchApplyTogether)
{
    // Three of the four have a balance, and one of those three has ended. That lets the view and
    // the search each remove rows the other would keep.
    add_with_balance("김하늘", "영어 회화", "900101-1234567", 100);
    add_with_balance("김민준", "수학", "910101-1234567", 0);
    add_with_balance("박서준", "영어 독해", "920101-1234567", 200);
    add_with_balance("김퇴직", "체육", "800101-1234567", 300, "ended");
    page();

    ui().view->setCurrentIndex(ui().view->findData(QStringLiteral("open")));
    EXPECT_EQ(visible_names(),
              (QStringList{QStringLiteral("김하늘"), QStringLiteral("박서준"), QStringLiteral("김퇴직")}));
    ui().search->setText(QStringLiteral("김"));
    EXPECT_EQ(visible_names(), (QStringList{QStringLiteral("김하늘"), QStringLiteral("김퇴직")}));
    // The search also looks at the course and ignores spaces: "영어회화" finds "영어 회화".
    ui().search->setText(QStringLiteral("영어회화"));
    EXPECT_EQ(visible_names(), QStringList{QStringLiteral("김하늘")});
    // The search text from the step before still applies. The one ended instructor teaches "체육",
    // so the two filters together leave nothing.
    ui().view->setCurrentIndex(ui().view->findData(QStringLiteral("ended_open")));
    EXPECT_TRUE(visible_names().isEmpty());
    // Spaces at the ends and inside the search text are ignored as well, so this matches "김퇴직".
    ui().search->setText(QStringLiteral(" 김 퇴 "));
    EXPECT_EQ(visible_names(), QStringList{QStringLiteral("김퇴직")});

    // Showing the page again empties the search; the view stays.
    page().on_activated();
    EXPECT_TRUE(ui().search->text().isEmpty());
    EXPECT_EQ(visible_names(), QStringList{QStringLiteral("김퇴직")});
    // Filters never narrow what the statement actions work on.
    EXPECT_EQ(page().balances().size(), 4u);
}

TEST_F(DashboardPageTest, AfterSortingTheHistoryAndTheStatementFollowTheRowsInstructor)
{
    // The employment balances are 100 for 김하늘, 5,000 + 1,200 = 6,200 for 박서준 and 700 for 최기초.
    // Sorting downwards moves 박서준 from the second row to the first, so code that used the view's
    // row number as an index into the loaded balances would pick 김하늘.
    add_with_balance("김하늘", "영어", "900101-1234567", 100);
    const std::int64_t park = add_with_balance("박서준", "수학", "910101-1234567", 5000);
    add_payment(park, "2025-06", 200000, 1200, 800);
    repo().save_opening_balance(add_instructor("최기초", "과학", "920101-1234567"), domain::YearMonth::parse("2025-02"),
                                700, 0);
    page();
    // A click on "고용 잔액" puts the smallest balance first, a second one the largest.
    page().resize(1100, 900);
    page().show();
    QHeaderView* header = ui().table->horizontalHeader();
    // The click lands in the middle of the section, because near its edge a header takes the mouse
    // for resizing the column. The position is only meaningful once the page has been sized and
    // shown.
    const QPoint balance_header(header->sectionViewportPosition(5) + header->sectionSize(5) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, balance_header);
    EXPECT_EQ(testing::cell_text(ui().table, 0, 0), QStringLiteral("김하늘"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, balance_header);
    ASSERT_EQ(testing::cell_text(ui().table, 0, 0), QStringLiteral("박서준"));
    EXPECT_EQ(testing::cell_text(ui().table, 1, 0), QStringLiteral("최기초"));

    // Emitting the signal stands for a double click or Enter, whose effect can differ between
    // platforms and styles. Any column will do; the row decides whose history opens.
    emit ui().table->activated(ui().table->model()->index(0, 3));
    // The dialog is modal, yet the test goes on while it is open, so opening it must not block in
    // a nested event loop. It is found as a child of the page.
    auto* dialog = page().findChild<InstructorHistoryDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->record().instructor_id, park);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("박서준 보험 공제·납부 내역"));
    EXPECT_TRUE(dialog->isModal());
    // The history runs from the newest month to the oldest, so 2025-06 with 1,200 and 800 comes
    // before 2025-05.
    ASSERT_EQ(testing::row_count(dialog->table()), 2);
    EXPECT_EQ(testing::cell_text(dialog->table(), 0, 0), QStringLiteral("2025-06"));
    EXPECT_EQ(testing::cell_text(dialog->table(), 0, 1), QStringLiteral("1,200"));
    EXPECT_EQ(testing::cell_text(dialog->table(), 0, 3), QStringLiteral("800"));
    EXPECT_EQ(testing::cell_text(dialog->table(), 1, 0), QStringLiteral("2025-05"));
    EXPECT_EQ(dialog->empty_hint(), nullptr);
    dialog->close_button()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // The u8 literal makes the path decode as UTF-8 whatever the system's narrow encoding is.
    const std::filesystem::path output = dir_ / u8"명세서.xlsx";
    dialogs_.path_answers = {text_from_path(output)};
    testing::select_row(ui().table, 0);
    ui().save_selected_statement->click();
    EXPECT_EQ(status_line(page().status()),
              (testing::StatusLine{QStringLiteral("명세서를 저장했습니다. ") + text_from_path(output),
                                   QStringLiteral("statusSuccess")}));
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("보험료 정산 명세서 저장"));
    EXPECT_EQ(dialogs_.asked.back().text, QString::fromStdString("보험료정산명세서_박서준_" + today_text() + ".xlsx"));
    const excel::xlsx::Workbook book = excel::load_safe_workbook(output);
    // The workbook is read back to prove that the file holds the selected instructor's data, not
    // just the right name.
    EXPECT_NE(testing::row_containing(book.sheets().front(), "성명 박서준"), 0u);
}

TEST_F(DashboardPageTest, TheHistoryShowsTheOpeningRowAndReportsAFailedSaveInAWarningBox)
{
    const std::int64_t choi = add_instructor("최기초", "과학");
    repo().save_opening_balance(choi, domain::YearMonth::parse("2025-02"), 700, -300);
    const std::int64_t empty = add_instructor("한빈칸", "음악", "930101-1234567");
    page();

    // An opening balance without any payment still gives the history one row, so this dialog is
    // not treated as empty. The next instructor has neither and gets the hint instead.
    InstructorHistoryDialog opening(repo(), page().balances()[0], dialogs_);
    ASSERT_EQ(testing::row_count(opening.table()), 1);
    EXPECT_EQ(testing::cell_text(opening.table(), 0, 0), QStringLiteral("도입 전 누계 · 2025-02 말"));
    EXPECT_EQ(opening.table()->accessibleName(), QStringLiteral("최기초 월별 보험 공제·납부 내역"));

    ASSERT_EQ(page().balances()[1].instructor_id, empty);
    InstructorHistoryDialog nothing(repo(), page().balances()[1], dialogs_);
    EXPECT_EQ(testing::row_count(nothing.table()), 0);
    ASSERT_NE(nothing.empty_hint(), nullptr);
    EXPECT_EQ(nothing.empty_hint()->text(), QStringLiteral("월 지급·공제와 고지내역 업로드를 확인하세요."));

    // A directory already sits under the chosen file name, so writing the workbook there fails.
    std::filesystem::create_directory(dir_ / "taken.xlsx");
    dialogs_.path_answers = {text_from_path(dir_ / "taken.xlsx")};
    opening.save_button()->click();
    ASSERT_FALSE(dialogs_.asked.empty());
    EXPECT_EQ(dialogs_.asked.back().kind, QStringLiteral("warn"));
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("명세서 저장"));

    EXPECT_TRUE(opening.saved_note()->isHidden());

    dialogs_.asked.clear();
    dialogs_.path_answers = {text_from_path(dir_ / u8"기초.xlsx")};
    opening.save_button()->click();
    // The one entry is the question for the file name. The list was cleared above so that the
    // earlier warning is not counted.
    EXPECT_EQ(dialogs_.asked.size(), 1u) << "a saved statement raises no box";
    EXPECT_TRUE(std::filesystem::exists(dir_ / u8"기초.xlsx"));
    EXPECT_FALSE(opening.saved_note()->isHidden()) << "but the dialog says where it went";
    EXPECT_EQ(status_line(opening.saved_note()),
              (testing::StatusLine{QStringLiteral("명세서를 저장했습니다. ") + text_from_path(dir_ / u8"기초.xlsx"),
                                   QStringLiteral("statusSuccess")}));
}

TEST_F(DashboardPageTest, OutstandingStatementsGetFreeNamesInOneFolder)
{
    page();
    // With nobody outstanding the page answers at once and does not ask for a folder.
    ui().save_outstanding_statements->click();
    EXPECT_EQ(status_line(page().status()), neutral("잔액이 남은 강사가 없습니다."));
    EXPECT_TRUE(dialogs_.asked.empty());

    // Two instructors share a name, so their statements would get the same file name; the second
    // is given "_2" instead of overwriting the first. The third has balance 0 and gets no file,
    // hence two statements.
    add_with_balance("김하늘", "영어", "900101-1234567", 100);
    add_with_balance("김하늘", "수학", "910101-1234567", 200);
    add_with_balance("박정산", "과학", "920101-1234567", 0);
    ui().refresh->click();
    const std::filesystem::path folder = dir_ / "statements";
    std::filesystem::create_directory(folder);
    dialogs_.path_answers = {text_from_path(folder)};
    ui().save_outstanding_statements->click();
    EXPECT_EQ(status_line(page().status()), success("명세서 2개를 저장했습니다."));
    const std::string stem = "보험료정산명세서_김하늘_" + today_text();
    EXPECT_EQ(files_in(folder), (std::set<std::string>{stem + ".xlsx", stem + "_2.xlsx"}));
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("명세서 저장 폴더 선택"));
}

TEST_F(DashboardPageTest, AcknowledgingTheMonthlyReportRemovesItsReminder)
{
    add_instructor("김하늘", "영어");
    page();
    ASSERT_FALSE(ui().reminder_card->isHidden());
    ASSERT_EQ(page().reminder_rows().size(), 2u);
    // The rows are copied because the click below rebuilds the list, which would leave a reference
    // into it dangling. The pointers in the copies are used only before that click.
    const DashboardPage::ReminderRow acquisition = page().reminder_rows()[0];
    EXPECT_EQ(acquisition.text->text(), QStringLiteral("고용보험 취득신고 — 김하늘 · 영어"));
    // An acquisition line has no button of its own; its hint sends the user to the instructor
    // page, so it is still there after the monthly report has been acknowledged.
    EXPECT_EQ(acquisition.acknowledge, nullptr);
    EXPECT_EQ(acquisition.hint->text(), QStringLiteral("강사 관리에서 체크"));
    const DashboardPage::ReminderRow report = page().reminder_rows()[1];
    ASSERT_NE(report.acknowledge, nullptr);
    EXPECT_EQ(report.acknowledge->text(), QStringLiteral("신고 완료"));

    const std::string previous = "2031-01"; // the month before the register's today
    report.acknowledge->click();
    EXPECT_EQ(status_line(page().status()), success((previous + " 월보수 신고를 완료로 표시했습니다.").c_str()));
    EXPECT_TRUE(repo().has_work_acknowledgement("monthly_report", previous));
    ASSERT_EQ(page().reminder_rows().size(), 1u);
    EXPECT_EQ(page().reminder_rows()[0].acknowledge, nullptr);
}

// The month the reminder asks about comes from the repository's clock, not
// the machine's: on the first of March it asks about February.
TEST_F(DashboardPageTest, TheMonthlyReportReminderAsksAboutTheMonthBeforeTheRepositorysToday)
{
    using namespace std::chrono;
    // The clock is set before the page is built, because the reminder's month is worked out when
    // the page reads. The first of the month is the edge: one day earlier the reminder would ask
    // about January.
    now_ = testing::noon_of(year{2026} / March / 1);
    add_instructor("김하늘", "영어");
    page();
    const auto rows = page().reminder_rows();
    ASSERT_EQ(rows.size(), 2u);
    const DashboardPage::ReminderRow report = rows[1];
    EXPECT_EQ(report.text->text(),
              QStringLiteral("월보수 신고 확인 — 2026-02 월보수 신고를 공단에 제출했으면 완료로 표시하세요."));
    report.acknowledge->click();
    EXPECT_TRUE(repo().has_work_acknowledgement("monthly_report", "2026-02"));
}

TEST_F(DashboardPageTest, TheToDoCardShowsAHandfulOfLinesAndUnfoldsTheRest)
{
    // Seven acquisitions and one monthly report make eight lines: five are shown and three are
    // folded away.
    for (const char* name : {"강사1", "강사2", "강사3", "강사4", "강사5", "강사6", "강사7"}) {
        add_instructor(name, "영어");
    }
    page();
    const auto visible_lines = [this] {
        // The two iterators come from separate calls, so reminder_rows() has to return the same
        // container each time, not a copy. isVisible() also needs the page itself to be shown;
        // otherwise the count would be 0.
        return std::count_if(page().reminder_rows().begin(), page().reminder_rows().end(),
                             [](const DashboardPage::ReminderRow& line) { return line.row->isVisible(); });
    };
    ASSERT_TRUE(ui().reminder_card->isVisible());
    EXPECT_EQ(visible_lines(), 5);
    ASSERT_TRUE(ui().more_reminders->isVisible());
    EXPECT_EQ(ui().more_reminders->text(), QStringLiteral("외 3건")) << "seven acquisitions and the monthly report";

    ui().more_reminders->click();
    EXPECT_EQ(visible_lines(), 8);
    // The monthly report is the last line, at index 7, so it is among the lines that unfolding
    // brings up.
    EXPECT_EQ(page().reminder_rows()[7].acknowledge->text(), QStringLiteral("신고 완료"));
    EXPECT_EQ(ui().more_reminders->text(), QStringLiteral("접기"));
    ui().more_reminders->click();
    EXPECT_EQ(visible_lines(), 5);
    EXPECT_EQ(ui().more_reminders->text(), QStringLiteral("외 3건"));

    ui().more_reminders->click();
    page().refresh();
    EXPECT_EQ(visible_lines(), 5) << "a reload folds the card again";
}

TEST_F(DashboardPageTest, APeriodSummaryRunsBackwardsFailsBeforeAnyDialog)
{
    page();
    // The period starts out as January of the current year up to the current month; the first four
    // and first seven characters of today's date give the two parts.
    EXPECT_EQ(ui().summary_start->text(), QString::fromStdString(today_text().substr(0, 4) + "-01"));
    EXPECT_EQ(ui().summary_end->text(), QString::fromStdString(today_text().substr(0, 7)));
    ui().summary_start->setText(QStringLiteral("2025-06"));
    ui().summary_end->setText(QStringLiteral("2025-05"));
    ui().save_period_summary->click();
    EXPECT_EQ(status_line(page().status()),
              error("시작월이 종료월보다 뒤일 수 없습니다. 시작월을 종료월과 같거나 앞선 달로 고치세요."));
    EXPECT_TRUE(ui().summary_start->property("fieldError").toBool()) << "the start month is the one to change";
    // The order of the months is checked before a file name is asked for, so a wrong period costs
    // the user no dialog.
    EXPECT_TRUE(dialogs_.asked.empty());

    add_with_balance("김하늘", "영어", "900101-1234567", 100);
    ui().summary_start->setText(QStringLiteral("2025-01"));
    ui().summary_end->setText(QStringLiteral("2025-12"));
    const std::filesystem::path output = dir_ / u8"집계.xlsx";
    dialogs_.path_answers = {text_from_path(output)};
    ui().save_period_summary->click();
    EXPECT_EQ(status_line(page().status()), success("기간 집계를 저장했습니다."));
    EXPECT_EQ(dialogs_.asked.back().text, QStringLiteral("보험정산집계_2025-01_2025-12.xlsx"));
    EXPECT_TRUE(std::filesystem::exists(output));

    dialogs_.path_answers.clear();
    // QApplication::focusWidget() reports the focus of the active window, so the page has to be
    // made active before the focus can be checked.
    QApplication::setActiveWindow(&page());
    ui().save_selected_statement->click();
    EXPECT_EQ(status_line(page().status()), error("명세서를 저장할 강사를 표에서 선택하세요."));
    EXPECT_EQ(QApplication::focusWidget(), ui().table) << "the table to choose from takes the focus";
    // Nor is a selected row that the search has hidden.
    ui().refresh->click();
    ASSERT_EQ(testing::row_count(ui().table), 1);
    testing::select_row(ui().table, 0);
    ui().search->setText(QStringLiteral("없는 이름"));
    dialogs_.asked.clear();
    ui().save_selected_statement->click();
    EXPECT_EQ(status_line(page().status()), error("명세서를 저장할 강사를 표에서 선택하세요."));
    EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(DashboardPageTest, TheFirstShowWaitsForItsReadWithoutAHalfFigure)
{
    add_with_balance("김하늘", "영어", "900101-1234567", 2700);
    // Built directly instead of through page(), so that the state before the first result arrives
    // can be seen. Nothing up to the qWaitFor below may run the event loop, or the placeholders
    // would already be replaced.
    DashboardPage early(&repo(), dialogs_);
    early.show();
    // The read's figures come through the event loop, which has not run yet.
    ASSERT_TRUE(early.is_reading());
    EXPECT_EQ(status_line(early.status()), neutral("현황을 불러오는 중입니다."));
    for (const QLabel* value :
         {early.controls().instructors.value, early.controls().settled.value, early.controls().employment.deducted,
          early.controls().employment.balance, early.controls().industrial.balance}) {
        // A dash, not 0, since a zero would look like a figure that had been read.
        EXPECT_EQ(value->text(), QStringLiteral("—"));
    }
    EXPECT_EQ(testing::row_count(early.controls().table), 0);
    // Nor does the empty table say that no instructor is registered.
    EXPECT_EQ(empty_state_label(early.controls().table)->text(), QStringLiteral("현황을 불러오는 중입니다."));
    EXPECT_EQ(early.controls().table->accessibleDescription(), QStringLiteral("현황을 불러오는 중입니다."));

    ASSERT_TRUE(QTest::qWaitFor([&early] { return !early.is_reading(); }));
    EXPECT_TRUE(
        empty_state_label(early.controls().table)->text().startsWith(QStringLiteral("등록된 강사가 없습니다.")));
    EXPECT_EQ(early.controls().instructors.value->text(), QStringLiteral("1명"));
    EXPECT_EQ(early.controls().employment.balance->text(), QStringLiteral("2,700원"));
    EXPECT_EQ(testing::row_count(early.controls().table), 1);
    EXPECT_EQ(status_line(early.status()), warning("현황을 불러왔습니다 · 잔액이 남은 강사 1명"));
}

TEST_F(DashboardPageTest, AFirstReadThatEndsBeforeTheShowIsTakenOnlyWhileTheRegisterIsAsRead)
{
    // Both passes start from an emptied register and the same first instructor. They differ only
    // in the write between the early read and the show.
    for (const bool written_meanwhile : {false, true}) {
        SCOPED_TRACE(written_meanwhile ? "written meanwhile" : "as read");
        repo().reset_all_data();
        add_with_balance("김하늘", "영어", "900101-1234567", 2700);
        DashboardPage early(&repo(), dialogs_);
        // The read ends and is told while the page is not shown yet.
        QTest::qWait(200);
        if (written_meanwhile) {
            add_with_balance("박서준", "수학", "910202-1234567", 500);
        }
        early.show();
        ASSERT_TRUE(QTest::qWaitFor([&early] { return !early.is_reading(); }));
        // With the write, the early result is out of date and must be replaced: two rows and 2,700
        // + 500 = 3,200. Without it, one row and 2,700.
        EXPECT_EQ(testing::row_count(early.controls().table), written_meanwhile ? 2 : 1);
        EXPECT_EQ(early.controls().employment.balance->text(),
                  written_meanwhile ? QStringLiteral("3,200원") : QStringLiteral("2,700원"));
    }
}

// The clerk may leave the dashboard before its first figures come (to
// restore a backup over a damaged register, say): the read then holds no
// connection while the page is away, since on Windows a file held open
// cannot be replaced.
TEST_F(DashboardPageTest, AFirstReadThatEndsOnceThePageWasLeftHoldsNoConnection)
{
    add_with_balance("김하늘", "영어", "900101-1234567", 2700);
    // The baseline is taken before the second page exists, so connections the fixture already
    // holds are not blamed on it. A negative count means open files cannot be listed here, and the
    // test is skipped.
    const int held_before = orvane::testing::descriptors_on(repo().database_path());
    if (held_before < 0) {
        GTEST_SKIP() << "the system does not list open files";
    }
    DashboardPage early(&repo(), dialogs_);
    early.show();
    ASSERT_TRUE(early.is_reading());
    // Its figures come through the event loop, after the page was left.
    early.hide();
    // The wait runs the event loop, so the result reaches a page that is already hidden. The count
    // must then be back at the baseline.
    QTest::qWait(200);
    EXPECT_EQ(orvane::testing::descriptors_on(repo().database_path()), held_before);

    // This write makes the abandoned result out of date. The next show therefore has to read
    // again, and 3,200 proves that it did.
    add_with_balance("박서준", "수학", "910202-1234567", 500);
    early.show();
    ASSERT_TRUE(QTest::qWaitFor([&early] { return !early.is_reading(); }));
    EXPECT_EQ(testing::row_count(early.controls().table), 2);
    EXPECT_EQ(early.controls().employment.balance->text(), QStringLiteral("3,200원"));
}

TEST_F(DashboardPageTest, AFailedReloadBlanksTheCardsAndReportsIt)
{
    // A page without a repository fails straight away, so the error can be read without waiting.
    // The figures become dashes in the neutral tone, and the reminder card stays hidden, since
    // nothing is known about what is due.
    DashboardPage detached(nullptr, dialogs_);
    detached.show();
    EXPECT_EQ(status_line(detached.status()), error("로컬 저장소에 연결되지 않았습니다."));
    EXPECT_EQ(shown(detached.controls().instructors.value), QStringLiteral("— metricValue"));
    EXPECT_EQ(shown(detached.controls().employment.balance), QStringLiteral("— metricValue"));
    EXPECT_TRUE(detached.controls().settled.meta->text().isEmpty());
    EXPECT_TRUE(detached.controls().reminder_card->isHidden());
}

} // namespace
} // namespace orvane::ui
