// Pages read the register when first shown and again only after another
// page changed it; what the user typed survives the reload.

#include "domain/expense_rate.h"
#include "excel/instructor_bulk.h"
#include "excel/opening_balance.h"
#include "excel_fixtures/notice_workbooks.h"
#include "support/page_fixture.h"
#include "support/source_tree.h"
#include "ui/common/path_text.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_choices.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/payment_page.h"
#include "ui/pages/report_tab.h"
#include "ui/pages/settings_page.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvane::ui {
namespace {

using testing::status_line;

// What the register holds, table by table: a write changes one of the counts
// or one of the settings and acknowledgements.
template <typename RowsIn> std::string register_digest(const RowsIn& rows_in)
{
    // Only row counts go in, so an action that edits a row in place shows up here only if one of
    // the listed tables also gains or loses a row. A new table that actions write to belongs in
    // this list.
    std::string digest;
    for (const char* table : {"instructors", "monthly_payments", "opening_balances", "import_batches",
                              "employment_notices", "manual_insurance_payments", "monthly_reports", "expense_rates",
                              "work_acknowledgements", "settings", "backup_history", "audit_events"}) {
        // The comma keeps neighbouring counts apart: without it, counts 1 and 12 would read the
        // same as 11 and 2.
        digest += std::to_string(rows_in(table)) + ",";
    }
    return digest;
}

// Each test seeds the register through the inherited helpers first and then builds the window over
// it, so the pages meet data that was there before them.
class StalePagesTest : public testing::PageTest {
  protected:
    // The cast is unchecked: the index must be the position of exactly that page type in the
    // window, and window_ must already hold a window. The same indexes are passed to show_page().
    template <typename Page> Page& page(int index)
    {
        return *static_cast<Page*>(window_->pages()[static_cast<std::size_t>(index)]);
    }
    PaymentPage& payments() { return page<PaymentPage>(2); }
    DashboardPage& dashboard() { return page<DashboardPage>(0); }

    // Optional because the window is built inside the test body, after the seeding. As a member of
    // the derived class it is destroyed before the members of PageTest, such as the dialogs_ it
    // was given.
    std::optional<MainWindow> window_;
};

TEST_F(StalePagesTest, APageReloadsItsListsWhenShownAfterAnotherPageWroteAndKeepsTypedInput)
{
    const std::int64_t kim = add_instructor("김하늘");
    window_.emplace(&repo(), paths_, dialogs_);
    // Nothing is read while the window is built.
    for (RepositoryPage* page : window_->pages()) {
        EXPECT_TRUE(page->is_stale());
    }
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    // The dashboard's first read is still running after the window appears, so the test keeps the
    // event loop turning until it ends; checking the balances sooner would race with it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dashboard().is_reading(); }));
    EXPECT_FALSE(dashboard().is_stale());
    // Showing the window reads the visible page alone; the payment page stays unread until it is
    // shown itself.
    EXPECT_TRUE(payments().is_stale());
    ASSERT_EQ(dashboard().balances().size(), 1u);
    // Starting value for the end of the test, where the same field has to become 8,000.
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 0);

    window_->show_page(2);
    QTableView* rows = payments().controls().input_table;
    // Works on row 0. Making a cell current is what opens its editor, and indexWidget() then
    // returns that widget, or null if none opened.
    const auto open_editor = [rows](int column) {
        rows->setCurrentIndex(rows->model()->index(0, column));
        return rows->indexWidget(rows->currentIndex());
    };
    auto* first = qobject_cast<QComboBox*>(open_editor(PaymentInputModel::INSTRUCTOR));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count(), 1);
    const int entry = first->findData(qlonglong{kim});
    first->setCurrentIndex(entry);
    // Qt sends activated() for a user's choice, not for setCurrentIndex(), so the signal is
    // emitted by hand to make the choice count as one made by the user.
    emit first->activated(entry);
    qobject_cast<QSpinBox*>(open_editor(PaymentInputModel::GROSS))->setValue(1'000'000);
    auto* employment = qobject_cast<QSpinBox*>(open_editor(PaymentInputModel::EMPLOYMENT));
    QTest::keyClicks(employment, QStringLiteral("8000")); // still being typed when the page is left

    // The instructor page registers a second instructor.
    window_->show_page(1);
    const InstructorPage::Controls& form = page<InstructorPage>(1).controls();
    form.name->setText(QStringLiteral("박서준"));
    form.resident_number->setText(QStringLiteral("910202-1234567"));
    form.course->setText(QStringLiteral("방과후 수학"));
    form.qualification_date->setText(QStringLiteral("2025-03-01"));
    form.contract_start->setText(QStringLiteral("2025-03-01"));
    form.save->click();
    // Stops here if the save was refused, since the checks below on a second choice in the list
    // would then fail for a misleading reason.
    ASSERT_EQ(repo().list_instructors().size(), 2u);

    window_->show_page(2);
    EXPECT_EQ(payments().input_rows().front().instructor_id, kim);
    EXPECT_EQ(payments().input_rows().front().gross, 1'000'000);
    // The 8000 was typed without Enter or a focus change made by the test, so finding it here
    // shows that leaving the page handed the open editor's text to the row.
    EXPECT_EQ(payments().input_rows().front().employment, 8'000);
    // The editor is opened again rather than reusing the old pointer, which may not have outlived
    // the page change and reload.
    first = qobject_cast<QComboBox*>(open_editor(PaymentInputModel::INSTRUCTOR));
    EXPECT_EQ(first->count(), 2);
    // Compared by id and not by position, because the new instructor may shift the entries of the
    // list.
    EXPECT_EQ(chosen_instructor_id(first), kim);

    // The saved row reaches the dashboard the next time it is shown.
    payments().controls().month->setText(QStringLiteral("2025-04"));
    payments().controls().save_all->click();
    ASSERT_EQ(repo().list_all_monthly_payments().size(), 1u);
    // The payment is already in the register, yet the hidden dashboard still holds the old figure:
    // a write marks a page as stale but does not reload it.
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 0);
    window_->show_page(0);
    // There is no wait this time, so the new balance must be in place as soon as show_page()
    // returns.
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 8'000);
}

TEST_F(StalePagesTest, AReportMonthWithoutAnExpenseRateOffersTheSettingsRateForm)
{
    // A payment in 2025-03 with no expense rate in the register: the report has something to
    // declare but no rate to work it out with.
    add_payment(add_instructor("김하늘"), "2025-03", 300'000);
    window_.emplace(&repo(), paths_, dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dashboard().is_reading(); }));
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the focus check further down depends on this call.
    QApplication::setActiveWindow(&*window_);
    window_->show_page(4);
    auto& report = page<ReportTab>(4);
    report.controls().month->setText(QStringLiteral("2025-03"));

    // Declined: the page says what is missing and where to add it, and stays.
    report.controls().preview->click();
    // No answer was queued in confirm_answers, and the dialog double takes that as a refusal. The
    // status text is printed in case the preview stopped for another reason.
    ASSERT_EQ(dialogs_.asked.size(), 1u) << report.status()->text().toStdString();
    EXPECT_EQ(dialogs_.asked.back().title, QStringLiteral("필요경비율 없음"));
    EXPECT_EQ(status_line(report.status()),
              testing::error("2025-03에 적용할 필요경비율이 없어 신고액을 계산할 수 없습니다. 설정 화면의 '적용 이력 "
                             "추가'에서 이 달부터 적용할 비율을 추가하세요."));
    EXPECT_EQ(window_->stack()->currentIndex(), 4);

    // Accepted: the settings page opens at the rate form, for that month.
    dialogs_.confirm_answers.push_back(true);
    report.controls().preview->click();
    EXPECT_EQ(window_->stack()->currentIndex(), 6);
    const SettingsPage::Controls& settings = page<SettingsPage>(6).controls();
    EXPECT_EQ(settings.rate_month->text(), QStringLiteral("2025-03"));
    EXPECT_EQ(QApplication::focusWidget(), settings.rate_percent);
    // Nothing is typed into the percent field, so the form must already hold a usable value for
    // this click to add a rate.
    settings.add_rate->click();
    ASSERT_EQ(repo().list_expense_rates().size(), 1u);
    EXPECT_EQ(repo().list_expense_rates().front().effective_from_month, "2025-03");
}

// Every action that writes to the register leaves every other page to read
// it again when shown: a page that showed the data before the write would
// otherwise go on showing it (the settings page kept an expense rate as
// "미사용" after a report used it).
TEST_F(StalePagesTest, EveryWritingActionLeavesEveryOtherPageToReload)
{
    // In force from 2025-01, so it covers the 2025-03 report generated below; without it the
    // report page would ask for a rate instead.
    repo().add_expense_rate(domain::ExpenseRate::parse("0.165"), domain::YearMonth::parse("2025-01"));
    const std::int64_t kim = add_instructor("김하늘");
    // The month matters: the notice and the report further down both work on 2025-03.
    add_payment(kim, "2025-03", 300'000, 2'700, 1'000);
    window_.emplace(&repo(), paths_, dialogs_, QString(),
                    text_from_path(orvane::testing::source_file("resources/monthly-report-template-v1.xlsx")));
    window_->resize(1400, 1600);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dashboard().is_reading(); }));

    // Counts come straight from the database and not from what a page holds. A table name cannot
    // be a bound parameter, so it is joined into the SQL; register_digest() passes fixed names
    // only.
    const auto rows_in = [this](const char* table) {
        storage::Connection connection = repo().connect();
        auto count = connection.prepare(std::string("SELECT COUNT(*) AS n FROM ") + table);
        count.step();
        return count.column_int("n");
    };
    auto& instructors = page<InstructorPage>(1);
    auto& notices = page<NoticeTab>(3);
    auto& settings = page<SettingsPage>(6);
    const std::filesystem::path notice = dir_ / "notice.xlsx";
    fixtures::write_fixture_workbook(notice, {fixtures::employment_notice_sheet(1)});

    // The name goes into failure messages, page is the index shown before act runs, and that same
    // page is exempt from the staleness check afterwards.
    struct WritingAction {
        const char* name;
        int page;
        std::function<void()> act;
    };
    // The order is part of the test, because all actions share one register and one window:
    // cancellations undo the entry made just before them, and later imports and deletions use
    // instructors added earlier.
    const std::vector<WritingAction> actions = {
        {"강사 저장", 1,
         [&] {
             const InstructorPage::Controls& form = instructors.controls();
             form.name->setText(QStringLiteral("박서준"));
             form.resident_number->setText(QStringLiteral("910202-1234567"));
             form.course->setText(QStringLiteral("방과후 수학"));
             form.qualification_date->setText(QStringLiteral("2025-03-01"));
             form.contract_start->setText(QStringLiteral("2025-03-01"));
             form.save->click();
         }},
        {"기초잔액 저장", 1,
         [&] {
             const InstructorPage::Controls& form = instructors.controls();
             // Matches on the start of the text, so whatever the entry shows after the name does
             // not matter.
             form.opening_instructor->setCurrentIndex(
                 form.opening_instructor->findText(QStringLiteral("박서준"), Qt::MatchStartsWith));
             form.opening_month->setText(QStringLiteral("2025-02"));
             form.opening_employment->setValue(1'500);
             // Answers are queued before the click, because the question is asked and answered
             // while click() is still running.
             dialogs_.confirm_answers.push_back(true);
             form.opening_save->click();
         }},
        {"기초잔액 삭제", 1,
         [&] {
             dialogs_.confirm_answers.push_back(true);
             // No instructor is chosen here; the action relies on what the previous one left
             // selected in the form.
             instructors.controls().opening_delete->click();
         }},
        {"입력 행 모두 저장", 2,
         [&] {
             // Leftover input rows would be saved along with this one, so the table is emptied
             // first. Month 2025-04 keeps the new payment apart from the seeded one in 2025-03.
             payments().clear_input_rows();
             payments().add_input_row(kim, 100'000, 900, 0);
             payments().controls().month->setText(QStringLiteral("2025-04"));
             payments().controls().save_all->click();
         }},
        {"지급·공제 취소", 2,
         [&] {
             dialogs_.confirm_answers.push_back(true);
             testing::click_cell_button(payments().controls().history, 0,
                                        payments().controls().history->model()->columnCount() - 1);
         }},
        {"확인한 고지 반영", 3,
         [&] {
             notices.controls().month->setText(QStringLiteral("2025-03"));
             notices.controls().path->setText(text_from_path(notice));
             notices.controls().preview->click();
             notices.controls().approve->click();
         }},
        {"고지 반영 취소", 3,
         [&] {
             dialogs_.confirm_answers.push_back(true);
             testing::click_cell_button(notices.controls().batch_table, 0, 7);
         }},
        {"납부·반납액 저장", 3,
         [&] {
             notices.controls().manual_amount->setValue(5'000);
             notices.controls().manual_save->click();
         }},
        {"납부·반납 입력 취소", 3,
         [&] {
             dialogs_.confirm_answers.push_back(true);
             testing::click_cell_button(notices.controls().manual_table, 0, 5);
         }},
        {"월보수 신고 생성", 4,
         [&] {
             const ReportTab::Controls& report = page<ReportTab>(4).controls();
             report.month->setText(QStringLiteral("2025-03"));
             report.output_path->setText(text_from_path(dir_ / "report.xlsx"));
             report.generate->click();
         }},
        {"신고 완료", 0,
         [&] {
             for (const DashboardPage::ReminderRow& row : dashboard().reminder_rows()) {
                 // Some reminders have no button. The first that has one is clicked and the loop
                 // ends, as the click may replace the rows being walked; if none had one, the
                 // digest check below would report that nothing was written.
                 if (row.acknowledge != nullptr) {
                     row.acknowledge->click();
                     return;
                 }
             }
         }},
        {"필요경비율 추가", 6,
         [&] {
             settings.controls().rate_month->setText(QStringLiteral("2026-01"));
             settings.controls().rate_percent->setText(QStringLiteral("17"));
             settings.controls().add_rate->click();
         }},
        {"기관명 저장", 6,
         [&] {
             settings.controls().organization_name->setText(QStringLiteral("가온초등학교"));
             settings.controls().save_organization_name->click();
         }},
        {"암호 백업 만들기", 6,
         [&] {
             dialogs_.text_answers = {QStringLiteral("backup-pass-1"), QStringLiteral("backup-pass-1")};
             dialogs_.path_answers = {text_from_path(dir_ / "made.vrnbak")};
             settings.controls().create_backup->click();
         }},
        {"강사 일괄등록", 1,
         [&] {
             namespace form = excel::instructor_bulk;
             // The sheet name, title and headers come from the importer's own constants, so the
             // form follows any change to them. The data sits in the fourth row, after title,
             // blank row and headers; monostate leaves a cell empty.
             const auto filled =
                 testing::write_form(dir_ / "bulk.xlsx", form::SHEET_NAME,
                                     {{std::string(form::TITLE)},
                                      {},
                                      testing::text_row(form::HEADERS),
                                      {std::string("이수민"), std::string("950505-2234567"), std::string("유아 체육"),
                                       std::int64_t{981}, std::monostate{}, std::string("2025-03-01")}});
             dialogs_.path_answers.push_back(text_from_path(filled));
             instructors.controls().bulk_select->click();
             instructors.controls().bulk_import->click();
         }},
        {"기초잔액 일괄 반영", 1,
         [&] {
             namespace form = excel::opening_balance;
             // The id was assigned by the bulk import just before, so it is looked up by name. It
             // goes into the first cell of the form's data row, and would stay 0 if that import
             // had added nobody.
             std::int64_t lee = 0;
             for (const domain::InstructorRecord& instructor : repo().list_instructors()) {
                 if (instructor.name == "이수민") {
                     lee = instructor.id;
                 }
             }
             const auto filled = testing::write_form(
                 dir_ / "opening.xlsx", form::SHEET_NAME,
                 {{std::string(form::TITLE)},
                  {},
                  testing::text_row(form::HEADERS),
                  {lee, std::string("이수민"), std::string("1995-05-05"), std::string("유아 체육"), std::string("재직"),
                   std::string("2025-02"), std::int64_t{700}, std::int64_t{0}}});
             dialogs_.path_answers.push_back(text_from_path(filled));
             instructors.controls().opening_select->click();
             dialogs_.confirm_answers.push_back(true);
             instructors.controls().opening_import->click();
         }},
        {"퇴직 처리", 1,
         [&] {
             auto* list = instructors.controls().table;
             for (int row = 0; row < testing::row_count(list); ++row) {
                 if (testing::cell_text(list, row, 1) == QStringLiteral("이수민")) {
                     dialogs_.confirm_answers.push_back(true);
                     testing::click_cell_button(list, row, 9);
                     return;
                 }
             }
         }},
        {"강사 삭제", 1,
         [&] {
             auto* list = instructors.controls().table;
             for (int row = 0; row < testing::row_count(list); ++row) {
                 // By now the seeded and entered payments all belong to the other instructor, and
                 // this one's opening balance was deleted by the third action.
                 if (testing::cell_text(list, row, 1) == QStringLiteral("박서준")) {
                     testing::select_row(list, row);
                 }
             }
             dialogs_.confirm_answers.push_back(true);
             instructors.controls().delete_selected->click();
         }},
    };

    for (const WritingAction& action : actions) {
        // Every page has read the register since it last changed.
        for (int index = 0; index < PAGE_COUNT; ++index) {
            window_->show_page(index);
            // Clean start for each action: a page still stale from the previous action would pass
            // the check below without this action having caused it.
            ASSERT_FALSE(window_->pages()[static_cast<std::size_t>(index)]->is_stale()) << action.name;
        }
        window_->show_page(action.page);
        const std::string before = register_digest(rows_in);
        action.act();
        RepositoryPage* acting = window_->pages()[static_cast<std::size_t>(action.page)];
        // Checked before the digest so that a refused action is reported with the page's own
        // message. These are ASSERTs because later actions build on earlier ones.
        ASSERT_NE(status_line(acting->status()).kind, QStringLiteral("statusError"))
            << action.name << ": " << acting->status()->text().toStdString();
        // Guards against an action that quietly does nothing, which would make the staleness check
        // meaningless.
        ASSERT_NE(register_digest(rows_in), before)
            << action.name << " wrote nothing: " << acting->status()->text().toStdString();
        for (int index = 0; index < PAGE_COUNT; ++index) {
            if (index != action.page) {
                EXPECT_TRUE(window_->pages()[static_cast<std::size_t>(index)]->is_stale())
                    << action.name << " leaves page " << index << " showing what it read before";
            }
        }
    }

    // What the settings page shows of the rates follows the report that used one.
    window_->show_page(6);
    // Only the rate from 2025-01 can have served the 2025-03 report, as the one added later starts
    // in 2026-01; row 0 must therefore be the older rate.
    EXPECT_EQ(settings.controls().rate_table->item(0, 4)->text(), QStringLiteral("사용됨"));
}

} // namespace
} // namespace orvane::ui
