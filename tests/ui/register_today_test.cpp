// The dates and months the pages start at are the register's today, by the
// repository's clock, never the machine's: a register whose clock reads the
// last day of February starts every editor there, and a form made after the
// clock passes into March starts in March.

#include "support/page_fixture.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/monthly_check_page.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/payment_page.h"
#include "ui/pages/report_tab.h"
#include "ui/pages/settings_page.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

namespace orvane::ui {
namespace {

class RegisterTodayTest : public testing::PageTest {
  protected:
    template <typename Page> Page& shown(int index)
    {
        window_->show_page(index);
        auto* page = dynamic_cast<Page*>(window_->pages()[static_cast<std::size_t>(index)]);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([page] { return !page->is_reading(); }));
        return *page;
    }

    std::optional<MainWindow> window_;
};

TEST_F(RegisterTodayTest, EveryDateAndMonthEditorStartsAtTheRegistersToday)
{
    ASSERT_EQ(testing::today_text(), "2031-02-28");
    add_instructor("김하늘");
    window_.emplace(&repo(), paths_, dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));

    const auto& dashboard = shown<DashboardPage>(0).controls();
    const auto& instructors = shown<InstructorPage>(1).controls();
    const auto& payments = shown<PaymentPage>(2).controls();
    const auto& notices = shown<NoticeTab>(3).controls();
    const auto& report = shown<ReportTab>(4).controls();
    const auto& check = shown<MonthlyCheckPage>(5).controls();
    const auto& settings = shown<SettingsPage>(6).controls();
    const std::vector<std::pair<const char*, QLineEdit*>> editors = {
        {"2031-01", dashboard.summary_start},
        {"2031-02", dashboard.summary_end},
        {"2031-02-28", instructors.qualification_date},
        {"2031-02-28", instructors.contract_start},
        {"2031-02-28", instructors.contract_end},
        {"2031-01", instructors.opening_month},
        {"2031-02", payments.month},
        {"2031-02", notices.month},
        {"2031-02", notices.manual_month},
        {"2031-02", report.month},
        {"2031-02", check.month},
        {"2031-02", settings.rate_month},
    };
    for (const auto& [expected, editor] : editors) {
        EXPECT_EQ(editor->text(), QString::fromLatin1(expected)) << editor->accessibleName().toStdString();
    }

    // The first of March: a new form starts on it, and an instructor without
    // an opening balance is offered the month before, February.
    using namespace std::chrono;
    now_ = testing::noon_of(year{2031} / March / 1);
    auto& instructor_page = shown<InstructorPage>(1);
    instructor_page.reset_form();
    instructor_page.refresh();
    EXPECT_EQ(instructors.qualification_date->text(), QStringLiteral("2031-03-01"));
    EXPECT_EQ(instructors.contract_start->text(), QStringLiteral("2031-03-01"));
    EXPECT_EQ(instructors.opening_month->text(), QStringLiteral("2031-02"));
}

} // namespace
} // namespace orvane::ui
