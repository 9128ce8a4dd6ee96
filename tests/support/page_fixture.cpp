/*
 * Sets up a stored register for page tests and gives them short ways to fill it, act on item views
 * and compare what a page shows. The fixture's constructor opens and initialises the repository,
 * so the add methods can be used from the first line of a test. The view helpers go through the
 * view's model, so rows and columns are those the view presents.
 */
#include "support/page_fixture.h"

#include "common/dates.h"
#include "domain/identity.h"
#include "storage/test_protector.h"

#include <QApplication>
#include <QTest>

#include <ostream>

namespace orvane::ui::testing {

SystemTime noon_of(const Date& date)
{
    return SystemTime{std::chrono::sys_days{date} + std::chrono::hours(12)};
}

PageTest::PageTest()
{
    // The clock reads now_ through this fixture at each call, so a test that changes now_ also
    // changes the time the repository gets.
    repository_.emplace(paths_.database, storage::testing::reversible_protector(), nullptr, clock());
    repository_->initialize();
}

std::int64_t PageTest::add_instructor(const std::string& name, const std::string& course,
                                      const std::string& resident_number, const std::string& status)
{
    storage::InstructorCreate value;
    value.name = name;
    value.resident_number = resident_number;
    // Derived from the resident number so that the two cannot disagree.
    value.birth_date = format_date(domain::birth_date_from_resident_number(resident_number));
    value.course = course;
    value.qualification_date = "2025-03-01";
    value.contract_start = "2025-03-01";
    // Only this status gets an end date; others leave the contract open.
    if (status == "ended") {
        value.contract_end = "2025-12-31";
    }
    value.status = status;
    return repo().create_instructor(value);
}

void PageTest::add_payment(std::int64_t instructor_id, const std::string& month, std::int64_t gross,
                           std::int64_t employment, std::int64_t industrial)
{
    const domain::MonthlyPayment payment{
        .instructor_id = instructor_id,
        .year_month = domain::YearMonth::parse(month),
        .gross_payment = domain::WonAmount(gross),
        .employment_deduction = domain::WonAmount(employment),
        .industrial_deduction = domain::WonAmount(industrial),
    };
    // The span covers one local payment, which outlives the call.
    repo().save_monthly_payments_bulk(std::span(&payment, 1));
}

StatusLine status_line(const QLabel* label)
{
    return {label->text(), label->objectName()};
}

// GoogleTest finds this by argument lookup and prints a failed comparison as kind and text.
void PrintTo(const StatusLine& line, std::ostream* out)
{
    *out << line.kind.toStdString() << ": " << line.text.toStdString();
}

StatusLine success(const char* text)
{
    return {QString::fromUtf8(text), QStringLiteral("statusSuccess")};
}
StatusLine neutral(const char* text)
{
    return {QString::fromUtf8(text), QStringLiteral("statusNeutral")};
}
StatusLine error(const char* text)
{
    return {QString::fromUtf8(text), QStringLiteral("statusError")};
}
StatusLine warning(const char* text)
{
    return {QString::fromUtf8(text), QStringLiteral("statusWarning")};
}

std::filesystem::path write_form(const std::filesystem::path& path, std::string_view sheet_name,
                                 std::vector<fixtures::FixtureRow> rows)
{
    fixtures::FixtureSheet sheet;
    sheet.name = std::string(sheet_name);
    sheet.rows = std::move(rows);
    fixtures::write_fixture_workbook(path, {sheet});
    return path;
}

std::string today_text()
{
    return format_date(REGISTER_TODAY);
}

int row_count(const QAbstractItemView* view)
{
    return view->model()->rowCount();
}

QString cell_text(const QAbstractItemView* view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

void select_row(QAbstractItemView* view, int row)
{
    view->setCurrentIndex(view->model()->index(row, 0));
}

QWidget* open_cell_editor(QAbstractItemView* view, int row, int column)
{
    const QModelIndex cell = view->model()->index(row, column);
    view->setCurrentIndex(cell);
    // Pending events run first, so an editor opened through the event loop is there to be found.
    QApplication::processEvents();
    return view->indexWidget(cell);
}

void click_cell_button(QAbstractItemView* view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // Without scrolling, a cell outside the viewport would have a centre that the click misses.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

} // namespace orvane::ui::testing
