// What one user action shows is read on one connection for each thread it
// reads on, opened at the action's top: no part of the read opens another.

#include "support/connection_count.h"
#include "support/page_fixture.h"
#include "ui/common/path_text.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_history_dialog.h"
#include "ui/pages/instructor_page.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace orvane::ui {
namespace {

class ConnectionsPerActionTest : public testing::PageTest {
  protected:
    ConnectionsPerActionTest()
    {
        const std::int64_t kim = add_instructor("김하늘");
        add_payment(kim, "2025-05", 100000, 900, 0);
        const std::int64_t park = add_instructor("박서준", "방과후 수학", "910202-1234567");
        repo().save_opening_balance(park, domain::YearMonth::parse("2025-02"), 700, 0);
    }

    // Shows the page and waits for what it reads on threads of its own.
    void show_page(int index)
    {
        window_->show_page(index);
        RepositoryPage* page = window_->pages()[static_cast<std::size_t>(index)];
        ASSERT_TRUE(QTest::qWaitFor([page] { return !page->is_reading(); }));
    }
    DashboardPage& dashboard() { return *static_cast<DashboardPage*>(window_->pages().front()); }

    std::optional<MainWindow> window_;
};

TEST_F(ConnectionsPerActionTest, APageShownReadsOnOneConnectionPerThreadItReadsOn)
{
    struct Shown {
        const char* page;
        int connections;
    };
    // The payment page reads the balances and the saved lines beside the
    // instructors; the notice page reads its manual entries beside the names
    // and the batches. The report and check pages read nothing until asked.
    const std::vector<Shown> pages = {
        {"dashboard", 1}, {"instructors", 1}, {"payments", 3}, {"notices", 2},
        {"report", 0},    {"check", 0},       {"settings", 1},
    };
    orvane::testing::ConnectionCount count;
    window_.emplace(&repo(), paths_, dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    ASSERT_EQ(pages.size(), window_->pages().size());
    for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
        show_page(index);
    }
    // The instructor page reads its first list on a thread while it is built,
    // and the rest of its first show on the same connection.
    EXPECT_EQ(count.take(), 1 + 1 + 3 + 2 + 0 + 0 + 1) << "every page's first show";

    for (RepositoryPage* page : window_->pages()) {
        page->mark_stale();
    }
    for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
        SCOPED_TRACE(pages[static_cast<std::size_t>(index)].page);
        show_page(index);
        EXPECT_EQ(count.take(), pages[static_cast<std::size_t>(index)].connections);
    }
}

TEST_F(ConnectionsPerActionTest, AStatementHistoryOrDeleteQuestionReadsOnOneConnection)
{
    window_.emplace(&repo(), paths_, dialogs_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window_));
    show_page(0);
    const DashboardPage::Controls& ui = dashboard().controls();
    testing::select_row(ui.table, 0);
    orvane::testing::ConnectionCount count;

    dialogs_.path_answers = {text_from_path(dir_ / "one.xlsx")};
    ui.save_selected_statement->click();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "one.xlsx"));
    EXPECT_EQ(count.take(), 1) << "one statement and the organisation name";

    std::filesystem::create_directory(dir_ / "all");
    dialogs_.path_answers = {text_from_path(dir_ / "all")};
    ui.save_outstanding_statements->click();
    EXPECT_FALSE(std::filesystem::is_empty(dir_ / "all"));
    EXPECT_EQ(count.take(), 1) << "every outstanding statement and the organisation name";

    InstructorHistoryDialog history(repo(), dashboard().balances().front(), dialogs_);
    EXPECT_EQ(count.take(), 1) << "the history";
    dialogs_.path_answers = {text_from_path(dir_ / "history.xlsx")};
    history.save_button()->click();
    EXPECT_TRUE(std::filesystem::exists(dir_ / "history.xlsx"));
    EXPECT_EQ(count.take(), 1) << "the history's statement and the organisation name";

    show_page(1);
    count.take();
    auto& instructors = *static_cast<InstructorPage*>(window_->pages()[1]);
    testing::select_row(instructors.controls().table, 0);
    dialogs_.confirm_answers = {false};
    instructors.controls().delete_selected->click();
    ASSERT_EQ(dialogs_.asked.back().title, QStringLiteral("강사 삭제 확인"));
    EXPECT_EQ(count.take(), 1) << "the instructor and what deleting it removes";
}

} // namespace
} // namespace orvane::ui
