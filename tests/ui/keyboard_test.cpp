// The pages worked from the keyboard: Enter in a field runs its section's
// main button, and Tab passes over what only the program fills in.

#include "support/page_fixture.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/monthly_check_page.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/report_tab.h"
#include "ui/pages/settings_page.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace orvane::ui {
namespace {

class KeyboardTest : public testing::PageTest {
  protected:
    KeyboardTest()
    {
        window_.emplace(&repo(), paths_, dialogs_);
        window_->show();
        QApplication::setActiveWindow(&*window_);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&*window_));
    }

    template <typename Page> const typename Page::Controls& controls(int index)
    {
        window_->show_page(index);
        return static_cast<Page*>(window_->page(index))->controls();
    }
    const InstructorPage::Controls& instructors() { return controls<InstructorPage>(1); }

    // Times `button` is clicked while Enter is pressed in `field`.
    static int clicks_on_enter(QWidget* field, QAbstractButton* button)
    {
        field->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(field->hasFocus()) << field->accessibleName().toStdString();
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(field, Qt::Key_Return);
        return static_cast<int>(clicked.count());
    }

    std::optional<MainWindow> window_;
};

TEST_F(KeyboardTest, EnterInAFieldRunsItsSectionsMainButton)
{
    struct Case {
        const char* what;
        std::function<std::pair<QWidget*, QAbstractButton*>()> field_and_button;
    };
    const Case cases[] = {
        {"집계 시작월 → 기간 집계 저장",
         [this] {
             const auto& c = controls<DashboardPage>(0);
             return std::pair<QWidget*, QAbstractButton*>(c.summary_start, c.save_period_summary);
         }},
        {"성명 → 강사 저장",
         [this] { return std::pair<QWidget*, QAbstractButton*>(instructors().name, instructors().save); }},
        {"직종 → 강사 저장",
         [this] { return std::pair<QWidget*, QAbstractButton*>(instructors().occupation, instructors().save); }},
        {"계약 종료일 사용 → 강사 저장",
         [this] { return std::pair<QWidget*, QAbstractButton*>(instructors().contract_end_used, instructors().save); }},
        {"고용 기초잔액 → 기초잔액 저장",
         [this] {
             return std::pair<QWidget*, QAbstractButton*>(instructors().opening_employment, instructors().opening_save);
         }},
        {"고지월 → 반영 미리보기",
         [this] {
             const auto& c = controls<NoticeTab>(3);
             return std::pair<QWidget*, QAbstractButton*>(c.month, c.preview);
         }},
        {"납부·반납액 → 납부·반납액 저장",
         [this] {
             const auto& c = controls<NoticeTab>(3);
             return std::pair<QWidget*, QAbstractButton*>(c.manual_amount, c.manual_save);
         }},
        {"신고월 → 신고 미리보기",
         [this] {
             const auto& c = controls<ReportTab>(4);
             return std::pair<QWidget*, QAbstractButton*>(c.month, c.preview);
         }},
        {"대상월 → 점검 실행",
         [this] {
             const auto& c = controls<MonthlyCheckPage>(5);
             return std::pair<QWidget*, QAbstractButton*>(c.month, c.run);
         }},
        {"기관명 → 기관명 저장",
         [this] {
             const auto& c = controls<SettingsPage>(6);
             return std::pair<QWidget*, QAbstractButton*>(c.organization_name, c.save_organization_name);
         }},
        {"필요경비율 → 필요경비율 추가",
         [this] {
             const auto& c = controls<SettingsPage>(6);
             return std::pair<QWidget*, QAbstractButton*>(c.rate_percent, c.add_rate);
         }},
    };
    for (const Case& test : cases) {
        const auto [field, button] = test.field_and_button();
        EXPECT_EQ(clicks_on_enter(field, button), 1) << test.what;
    }
}

TEST_F(KeyboardTest, EnterElsewhereInASectionLeavesItsMainButtonAlone)
{
    const InstructorPage::Controls& c = instructors();
    EXPECT_EQ(clicks_on_enter(c.new_instructor, c.save), 0) << "another button of the section";
    EXPECT_EQ(clicks_on_enter(c.birth_date, c.save), 0) << "a field the program fills in";
    EXPECT_EQ(clicks_on_enter(c.search, c.save), 0) << "a field of another section";
    c.table->setFocus();
    QSignalSpy saved(c.save, &QAbstractButton::clicked);
    QTest::keyClick(c.table, Qt::Key_Return);
    EXPECT_EQ(saved.count(), 0) << "a table";
}

TEST_F(KeyboardTest, TabPassesOverFieldsTheProgramFillsIn)
{
    const InstructorPage::Controls& c = instructors();
    c.resident_number->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c.resident_number, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.course) << "birth date is passed over";
    c.status->setFocus(Qt::TabFocusReason);
    QTest::keyClick(c.status, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c.new_instructor) << "both ledger numbers are passed over";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), c.status);
}

} // namespace
} // namespace orvane::ui
