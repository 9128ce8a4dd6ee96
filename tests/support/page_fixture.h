#pragma once

// A fresh register behind a repository and scripted dialogs, for page tests
// that play the user and then look at what was stored.

#include "common/clock.h"
#include "common/dates.h"
#include "excel_fixtures/notice_workbooks.h"
#include "storage/paths.h"
#include "storage/repository.h"
#include "support/recording_dialogs.h"
#include "support/temp_dir.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QSize>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::ui::testing {

// The day the page tests' register takes for today: the last day of a month
// and years from the machine's, so that a date taken from the machine
// instead shows.
inline constexpr Date REGISTER_TODAY{std::chrono::year{2031}, std::chrono::February, std::chrono::day{28}};
// Noon UTC of `date`: the same local date wherever the tests run.
SystemTime noon_of(const Date& date);

class PageTest : public ::testing::Test {
  protected:
    PageTest();

    // A 951 instructor with a contract from 2025-03-01, stored directly.
    std::int64_t add_instructor(const std::string& name, const std::string& course = "방과후 영어",
                                const std::string& resident_number = "900101-1234567",
                                const std::string& status = "active");
    void add_payment(std::int64_t instructor_id, const std::string& month, std::int64_t gross,
                     std::int64_t employment = 0, std::int64_t industrial = 0);

    storage::InsuranceRepository& repo() { return *repository_; }
    // The register's clock, which reads `now_`.
    TimeSource clock()
    {
        return [this] { return now_; };
    }

    SystemTime now_ = noon_of(REGISTER_TODAY);

    orvane::testing::TempDir dir_;
    // The data folder under dir_, with the repository's database in it.
    const storage::AppDataPaths paths_ = storage::resolve_app_data_paths(dir_.path());
    std::optional<storage::InsuranceRepository> repository_;
    RecordingDialogs dialogs_;
};

// A PageTest around one page, built and shown on first use (a page reads the
// register when it is first shown), so that a test stores what it needs first.
template <typename Page> class ShownPageTest : public PageTest {
  protected:
    // `size` is the page's size while shown; an invalid one keeps Qt's default.
    explicit ShownPageTest(QSize size = {}) : size_(size) {}

    Page& page()
    {
        if (!page_) {
            page_.emplace(&repo(), dialogs_);
            if (size_.isValid())
                page_->resize(size_);
            page_->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&*page_));
            // A page that shows its first read from a thread shows it soon after.
            EXPECT_TRUE(QTest::qWaitFor([this] { return !page_->is_reading(); }));
        }
        return *page_;
    }
    const typename Page::Controls& ui() { return page().controls(); }

    std::optional<Page> page_;

  private:
    QSize size_;
};

// The status line's text and kind ("statusSuccess", ...), for one assertion.
struct StatusLine {
    QString text;
    QString kind;

    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};
StatusLine status_line(const QLabel* label);
void PrintTo(const StatusLine& line, std::ostream* out);

StatusLine success(const char* text);
StatusLine neutral(const char* text);
StatusLine error(const char* text);
StatusLine warning(const char* text);

// REGISTER_TODAY as the pages print it.
std::string today_text();

// What a model view shows: its rows (after any filter) and a cell's text.
int row_count(const QAbstractItemView* view);
QString cell_text(const QAbstractItemView* view, int row, int column);
// Selects a row as a click on it does.
void select_row(QAbstractItemView* view, int row);
// Moves to a cell as a click or a key does, which opens its editor in a view
// that edits on moving; the editor, or nullptr when the cell takes no input.
QWidget* open_cell_editor(QAbstractItemView* view, int row, int column);
// Clicks the button the view draws in a cell; the view must be shown.
void click_cell_button(QAbstractItemView* view, int row, int column);

// One row of texts, such as a form's headers.
template <std::size_t N> fixtures::FixtureRow text_row(const std::array<std::string_view, N>& texts)
{
    fixtures::FixtureRow row;
    for (const std::string_view text : texts) {
        row.emplace_back(std::string(text));
    }
    return row;
}

// A filled-in application form of one sheet, rows from row 1.
std::filesystem::path write_form(const std::filesystem::path& path, std::string_view sheet_name,
                                 std::vector<fixtures::FixtureRow> rows);

} // namespace orvane::ui::testing
