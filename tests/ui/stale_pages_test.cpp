// Pages read the register when first shown and again only after another
// page changed it; what the user typed survives the reload.

#include "support/page_fixture.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_choices.h"
#include "ui/pages/instructor_page.h"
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

namespace orvane::ui {
namespace {

using testing::status_line;

class StalePagesTest : public testing::PageTest {
  protected:
    template <typename Page> Page& page(int index)
    {
        return *static_cast<Page*>(window_->pages()[static_cast<std::size_t>(index)]);
    }
    PaymentPage& payments() { return page<PaymentPage>(2); }
    DashboardPage& dashboard() { return page<DashboardPage>(0); }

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
    EXPECT_FALSE(dashboard().is_stale());
    EXPECT_TRUE(payments().is_stale());
    ASSERT_EQ(dashboard().balances().size(), 1u);
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 0);

    window_->show_page(2);
    QTableView* rows = payments().controls().input_table;
    const auto open_editor = [rows](int column) {
        rows->setCurrentIndex(rows->model()->index(0, column));
        return rows->indexWidget(rows->currentIndex());
    };
    auto* first = qobject_cast<QComboBox*>(open_editor(PaymentInputModel::INSTRUCTOR));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count(), 1);
    const int entry = first->findData(qlonglong{kim});
    first->setCurrentIndex(entry);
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
    ASSERT_EQ(repo().list_instructors().size(), 2u);

    window_->show_page(2);
    EXPECT_EQ(payments().input_rows().front().instructor_id, kim);
    EXPECT_EQ(payments().input_rows().front().gross, 1'000'000);
    EXPECT_EQ(payments().input_rows().front().employment, 8'000);
    first = qobject_cast<QComboBox*>(open_editor(PaymentInputModel::INSTRUCTOR));
    EXPECT_EQ(first->count(), 2);
    EXPECT_EQ(chosen_instructor_id(first), kim);

    // The saved row reaches the dashboard the next time it is shown.
    payments().controls().month->setText(QStringLiteral("2025-04"));
    payments().controls().save_all->click();
    ASSERT_EQ(repo().list_all_monthly_payments().size(), 1u);
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 0);
    window_->show_page(0);
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 8'000);
}

TEST_F(StalePagesTest, AReportMonthWithoutAnExpenseRateOffersTheSettingsRateForm)
{
    add_payment(add_instructor("김하늘"), "2025-03", 300'000);
    window_.emplace(&repo(), paths_, dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    QApplication::setActiveWindow(&*window_);
    window_->show_page(4);
    auto& report = page<ReportTab>(4);
    report.controls().month->setText(QStringLiteral("2025-03"));

    // Declined: the page says what is missing and where to add it, and stays.
    report.controls().preview->click();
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
    settings.add_rate->click();
    ASSERT_EQ(repo().list_expense_rates().size(), 1u);
    EXPECT_EQ(repo().list_expense_rates().front().effective_from_month, "2025-03");
}

} // namespace
} // namespace orvane::ui
