// Pages read the register when first shown and again only after another
// page changed it; what the user typed survives the reload.

#include "support/page_fixture.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_choices.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/payment_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

// Holds the window in an optional so a test can fill the repository before any page exists. The
// page accessors dereference it and are valid only after emplace().
class StalePagesTest : public testing::PageTest {
  protected:
    // The cast is unchecked: the index and the type named by the caller must agree with the
    // window's page order, in which 0 is the dashboard, 1 the instructor page and 2 the payment
    // page.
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
    // Showing the window displays page 0, so the dashboard has read its data while the payment
    // page still waits for its first showing.
    EXPECT_TRUE(payments().is_stale());
    ASSERT_EQ(dashboard().balances().size(), 1u);
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 0);

    window_->show_page(2);
    QTableView* rows = payments().controls().input_table;
    // Relies on the view opening an editor as soon as a cell becomes current; indexWidget() gives
    // null if none is open, which the ASSERT on the first combo box catches.
    const auto open_editor = [rows](int column) {
        rows->setCurrentIndex(rows->model()->index(0, column));
        return rows->indexWidget(rows->currentIndex());
    };
    auto* first = qobject_cast<QComboBox*>(open_editor(PaymentInputModel::INSTRUCTOR));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count(), 1);
    const int entry = first->findData(qlonglong{kim});
    first->setCurrentIndex(entry);
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the signal
    // is sent by hand to make this count as picked.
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
    // Without a second stored instructor the reload below would have nothing new to show.
    ASSERT_EQ(repo().list_instructors().size(), 2u);

    window_->show_page(2);
    EXPECT_EQ(payments().input_rows().front().instructor_id, kim);
    EXPECT_EQ(payments().input_rows().front().gross, 1'000'000);
    // The 8000 was never confirmed with Enter, so leaving the page must have committed the open
    // editor before the reload.
    EXPECT_EQ(payments().input_rows().front().employment, 8'000);
    first = qobject_cast<QComboBox*>(open_editor(PaymentInputModel::INSTRUCTOR));
    EXPECT_EQ(first->count(), 2);
    EXPECT_EQ(chosen_instructor_id(first), kim);

    // The saved row reaches the dashboard the next time it is shown.
    payments().controls().month->setText(QStringLiteral("2025-04"));
    payments().controls().save_all->click();
    ASSERT_EQ(repo().list_all_monthly_payments().size(), 1u);
    // The payment is stored, yet the hidden dashboard keeps its old 0 until show_page(0) makes it
    // read again.
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 0);
    window_->show_page(0);
    EXPECT_EQ(dashboard().balances().front().employment_deducted, 8'000);
}

} // namespace
} // namespace orvane::ui
