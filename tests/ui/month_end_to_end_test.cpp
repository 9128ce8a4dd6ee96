// A new office's first month, driven through the main window only: settings,
// instructors from the bulk form, pasted payments, the report, both notices
// with a hand-made link and a corrected amount, the monthly check, the
// dashboard's statements and summary, then a backup, an erase and a restore.

#include "common/utf8_path.h"
#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"
#include "excel_fixtures/notice_workbooks.h"
#include "storage/test_protector.h"
#include "support/page_fixture.h"
#include "support/source_tree.h"
#include "ui/common/data_table.h"
#include "ui/common/path_text.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/monthly_check_page.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/page_widgets.h"
#include "ui/pages/payment_page.h"
#include "ui/pages/report_tab.h"
#include "ui/pages/settings_page.h"
#include "ui/theme.h"
#include "workbook_text.h"
#include "workflows/notice_import.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace orvane::ui {
namespace {

namespace fs = std::filesystem;
using excel::xlsx::CellValue;
using testing::row_containing;
using testing::status_line;
using testing::success;
using testing::warning;

// Typed twice when the backup is made and once when it is restored.
const char* const BACKUP_PASSWORD = "correct horse battery";

fs::path resource(const char* name)
{
    return orvane::testing::source_file(fs::path("resources") / name);
}

// Sums the worker rows into the total row again after amounts were changed.
void retotal(fixtures::FixtureSheet& sheet, std::size_t first_data_row, std::size_t first_amount)
{
    // The total row must be the last one, and the sheet must not be empty.
    fixtures::FixtureRow& total = sheet.rows.back();
    for (std::size_t column = first_amount; column < total.size(); ++column) {
        std::int64_t sum = 0;
        // Stops before the last row, so the old total is not added to the new one. Adding 1 to
        // row, rather than subtracting from the unsigned size, cannot wrap around.
        for (std::size_t row = first_data_row; row + 1 < sheet.rows.size(); ++row) {
            // Cells that hold no integer are passed over, so a column of text alone gets a total
            // of 0. Start at the first amount column to leave the labels in the total row alone.
            if (const auto* value = std::get_if<std::int64_t>(&sheet.rows[row][column])) {
                sum += *value;
            }
        }
        total[column] = sum;
    }
}

// Name and birth date sit at the same zero-based positions, 2 and 3, in both kinds of notice, so
// one helper serves both. The row must already have those cells.
void name_worker(fixtures::FixtureRow& row, const char* name, const char* birth)
{
    row[2] = std::string(name);
    row[3] = std::string(birth);
}

// Runs one window on a real repository in a temporary directory. Dialogs are answered in advance:
// a test queues the path, the text or the yes that a click will ask for, then clicks, and reads
// the outcome from the page's status line and tables. The helpers go through the same buttons a
// clerk would use, except where they look something up in the repository.
class MonthEndToEnd : public ::testing::Test {
  protected:
    MonthEndToEnd()
    {
        // The last argument hands the repository a fixed noon in place of the real time, so the
        // register's day does not move with the day the test runs.
        repository_.emplace(paths_.database, storage::testing::reversible_protector(), nullptr,
                            [] { return testing::noon_of(testing::REGISTER_TODAY); });
        // Must come before the window is built, whose dashboard reads the repository straight
        // away.
        repository_->initialize();
        window_.emplace(&*repository_, paths_, dialogs_, text_from_path(resource("brand-robot.png")),
                        text_from_path(resource("monthly-report-template-v1.xlsx")));
        window_->show();
        // EXPECT rather than ASSERT here and below, because GoogleTest's fatal assertions return
        // from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&*window_));
        // The dashboard may still be reading when the window appears; waiting keeps the first
        // click of a test from landing in the middle of that.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window_->page(0)->is_reading(); }));
    }

    // Each call clicks the navigation button, so it both changes the visible page and returns it;
    // a call whose result is unused just brings the page to the front. The type has to match the
    // index, as in the wrappers below.
    template <typename Page> Page& open(int index)
    {
        window_->nav_buttons()[static_cast<std::size_t>(index)]->click();
        auto* page = dynamic_cast<Page*>(window_->pages()[static_cast<std::size_t>(index)]);
        EXPECT_NE(page, nullptr);
        return *page;
    }
    DashboardPage& dashboard() { return open<DashboardPage>(0); }
    InstructorPage& instructors() { return open<InstructorPage>(1); }
    PaymentPage& payments() { return open<PaymentPage>(2); }
    NoticeTab& notices() { return open<NoticeTab>(3); }
    ReportTab& report() { return open<ReportTab>(4); }
    MonthlyCheckPage& check() { return open<MonthlyCheckPage>(5); }
    SettingsPage& settings() { return open<SettingsPage>(6); }

    // Answers are appended and must be in the order in which the dialogs will ask for them.
    void answer_text(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            dialogs_.text_answers.emplace_back(QString::fromUtf8(text));
        }
    }
    // Paths have a queue of their own, used for opening and saving alike, so their order relative
    // to the text answers does not matter.
    void answer_path(const fs::path& path) { dialogs_.path_answers.emplace_back(text_from_path(path)); }

    // Looks the id up in the repository because it is assigned on import and not known to the
    // test. The first match wins, so names must be unique. An unknown name fails the test and
    // gives 0.
    std::int64_t instructor_id(const std::string& name)
    {
        for (const auto& instructor : repository_->list_instructors()) {
            if (instructor.name == name) {
                return instructor.id;
            }
        }
        ADD_FAILURE() << "no instructor " << name;
        return 0;
    }

    // Links a preview row to an instructor and sets the amount it counts as paid.
    void link_preview_row(NoticeTab& tab, const QString& worker, const std::string& instructor,
                          std::optional<int> paid = std::nullopt)
    {
        // Column 1 holds the worker's name as printed in the notice, 8 the linked instructor and 6
        // the amount; the last two are changed through their cell editors.
        QTableView* table = tab.controls().preview_table;
        for (int row = 0; row < testing::row_count(table); ++row) {
            if (testing::cell_text(table, row, 1) != worker) {
                continue;
            }
            auto* link = qobject_cast<QComboBox*>(testing::open_cell_editor(table, row, 8));
            ASSERT_NE(link, nullptr);
            // The entries carry the instructor's id as their data. findData gives -1 for an id
            // that is not offered, which leaves nothing selected.
            link->setCurrentIndex(link->findData(qlonglong{instructor_id(instructor)}));
            // Without a value the notice's own amount stays; being optional, a real 0 can still be
            // told apart from no change.
            if (paid) {
                auto* amount = qobject_cast<QSpinBox*>(testing::open_cell_editor(table, row, 6));
                ASSERT_NE(amount, nullptr);
                amount->setValue(*paid);
            }
            // Only the first row with this name is linked, so names must be unique within the
            // preview.
            return;
        }
        ADD_FAILURE() << "no preview row for " << worker.toStdString();
    }

    // Goes only as far as the preview. Nothing is approved here, so that the caller can link rows
    // and correct amounts first and then click approve.
    void import_notice(const char* insurance, const fs::path& file)
    {
        NoticeTab& tab = notices();
        QComboBox* box = tab.controls().insurance;
        box->setCurrentIndex(box->findData(QString::fromLatin1(insurance)));
        tab.controls().month->setText(QStringLiteral("2025-03"));
        tab.controls().path->setText(text_from_path(file));
        tab.controls().preview->click();
        // A fatal failure leaves only this helper, and the calling test carries on. The status
        // text is printed to tell why the preview was not accepted.
        ASSERT_EQ(status_line(tab.status()).kind, QStringLiteral("statusSuccess"))
            << tab.status()->text().toStdString();
    }

    // What the month left behind, read from the window, so that the same
    // expectations hold before the erase and after the restore.
    void expect_the_month_is_there()
    {
        // The stored records are counted first, so a failure tells lost data apart from a page
        // that merely shows it wrongly.
        EXPECT_EQ(repository_->list_instructors().size(), 3u);
        EXPECT_EQ(repository_->list_all_monthly_payments().size(), 3u);
        EXPECT_EQ(workflows::list_active_notice_batches(*repository_).size(), 2u);

        DashboardPage& board = dashboard();
        EXPECT_EQ(testing::row_count(board.controls().table), 3);
        EXPECT_EQ(board.controls().instructors.value->text(), QStringLiteral("3명"));
        // Two of three are settled; the one left over is 김하늘, whose employment amounts differ by
        // 1,000.
        EXPECT_EQ(board.controls().settled.value->text(), QStringLiteral("2 / 3"));
        // Deducted is 8,000 + 4,000 + 0 = 12,000 and paid is 9,000 + 4,000 = 13,000, so the
        // balance, deducted less paid, is -1,000.
        EXPECT_EQ(board.controls().employment.balance->text(), QStringLiteral("-1,000원"));
        EXPECT_EQ(board.controls().employment.deducted->text(), QStringLiteral("12,000원"));
        EXPECT_EQ(board.controls().employment.paid->text(), QStringLiteral("13,000원"));
        // The deductions 3,500 + 1,800 + 1,000 make 6,300, the same as was paid.
        EXPECT_EQ(board.controls().industrial.balance->text(), QStringLiteral("0원"));
        EXPECT_EQ(board.controls().industrial.paid->text(), QStringLiteral("6,300원"));

        SettingsPage& setup = settings();
        EXPECT_EQ(setup.controls().organization_name->text(), QStringLiteral("한빛초등학교"));
        ASSERT_EQ(setup.controls().rate_table->rowCount(), 1);
        EXPECT_EQ(setup.controls().rate_table->item(0, 2)->text(), QStringLiteral("16.5%"));
        EXPECT_EQ(setup.controls().rate_table->item(0, 4)->text(), QStringLiteral("사용됨"));

        EXPECT_EQ(testing::row_count(notices().controls().batch_table), 2);
        EXPECT_EQ(testing::row_count(payments().controls().history), 3);
    }

    // The order of these members matters. The paths are derived from the directory, and
    // destruction runs backwards: the window goes first, while the dialogs and the repository it
    // was given still exist, and the directory goes last.
    orvane::testing::TempDir dir_;
    const storage::AppDataPaths paths_ = storage::resolve_app_data_paths(dir_.path());
    // Optional, like the window, so that the constructor body can build and initialize the
    // repository before the window is made.
    std::optional<storage::InsuranceRepository> repository_;
    testing::RecordingDialogs dialogs_;
    std::optional<MainWindow> window_;
};

// A window laid out small, then grown while another page is shown: the
// previewed notice's table grows with the page and stays inside its section,
// above the button that approves it.
TEST_F(MonthEndToEnd, AGrownWindowKeepsThePreviewTableInItsSection)
{
    // In the program's own look, where the table then runs over the button.
    const int font_id = QFontDatabase::addApplicationFont(text_from_path(resource("PretendardVariable.ttf")));
    ASSERT_GE(font_id, 0);
    // Set before the notice is previewed, so the sizes measured later come from the final fonts
    // and margins.
    window_->setStyleSheet(build_stylesheet(QFontDatabase::applicationFontFamilies(font_id).value(0)));
    const fs::path file = dir_ / u8"고지.xlsx";
    // Twelve workers, where the whole-month test makes do with three, so the table has many rows
    // to show.
    fixtures::write_fixture_workbook(file, {fixtures::employment_notice_sheet(12)});
    NoticeTab& tab = notices();
    tab.controls().month->setText(QStringLiteral("2025-02"));
    tab.controls().path->setText(text_from_path(file));
    tab.controls().preview->click();
    QCoreApplication::processEvents();
    // Without a preview the table would be empty and its geometry would say nothing.
    ASSERT_TRUE(tab.current_preview().has_value());
    window_->resize(960, 680);
    QCoreApplication::processEvents();
    // Called for its click alone: the page is laid out at the small size before it is hidden.
    notices();
    QCoreApplication::processEvents();
    // Hides the notice page, so the window grows while that page is out of sight and its layout
    // has to catch up on return. Growing it with the page in front would not test that.
    settings();
    QCoreApplication::processEvents();

    window_->resize(1400, 900);
    QCoreApplication::processEvents();
    notices();
    QCoreApplication::processEvents();

    const QTableView* table = tab.controls().preview_table;
    // The section is two levels above the table, with one container in between; this has to follow
    // if the nesting changes.
    const QWidget* section = table->parentWidget()->parentWidget();
    // Table and button are both put into the section's coordinates, since their positions are
    // relative to different parents.
    const QRect in_section(table->mapTo(section, QPoint(0, 0)), table->size());
    const int button_top = tab.controls().approve->mapTo(section, QPoint(0, 0)).y();
    // QRect::bottom is the last pixel row inside the rectangle, so a table that touches the button
    // without overlapping it passes.
    EXPECT_LT(in_section.bottom(), button_top);
    EXPECT_TRUE(section->rect().contains(in_section)) << "the section's frame clips the last row";
    // The section itself must not be squeezed below what its contents need.
    EXPECT_GE(section->height(), section->minimumSizeHint().height());
}

// The blocks share one database and build on each other, so their order is fixed: payments name
// the instructors registered before them, the report uses the rate and the payments, and the
// notices are set against the deductions. The same expectations are then checked before the erase
// and after the restore.
TEST_F(MonthEndToEnd, AWholeMonthFromSettingsToRestore)
{
    // Settings: the organisation and the expense rate.
    {
        SettingsPage& page = settings();
        page.controls().organization_name->setText(QStringLiteral("한빛초등학교"));
        page.controls().save_organization_name->click();
        // The rate starts in January, so it covers the March payments below.
        page.controls().rate_month->setText(QStringLiteral("2025-01"));
        page.controls().rate_percent->setText(QStringLiteral("16.5%"));
        page.controls().add_rate->click();
        EXPECT_EQ(status_line(page.status()), success("필요경비율 이력을 추가했습니다."));
    }

    // Instructors from the filled bulk form.
    {
        InstructorPage& page = instructors();
        const fs::path form = dir_ / u8"강사일괄등록.xlsx";
        // Queued before the click, because the dialog asks for it while the click is being
        // handled.
        answer_path(form);
        page.controls().bulk_template->click();
        ASSERT_TRUE(fs::exists(form)) << page.status()->text().toStdString();
        excel::xlsx::Workbook book = excel::load_safe_workbook(form);
        excel::xlsx::Sheet& sheet = book.sheets().front();
        // The last row has no contract date, to show that an instructor can be registered without
        // one.
        const char* const rows[][6] = {
            {"김하늘", "900101-1234567", "영어", "951", "2025-03-02", "2025-03-02"},
            {"박서준", "910202-1234567", "수학", "951", "2025-03-02", "2025-03-02"},
            {"최유아", "950505-2234567", "유치원 특성화", "981", "", "2025-03-02"},
        };
        // Filling starts at row 4 of the bulk form; rows and columns of a sheet count from 1,
        // unlike the array.
        std::uint32_t row = 4;
        for (const auto& cells : rows) {
            for (std::uint32_t column = 1; column <= 6; ++column) {
                // The missing date leaves its cell as the form had it, rather than storing an
                // empty text there.
                if (*cells[column - 1] != '\0') {
                    sheet.set_value(row, column, CellValue::of_text(cells[column - 1]));
                }
            }
            ++row;
        }
        // Saved over the same file, which is then chosen again as the filled form.
        excel::atomic_save_workbook(book, form);

        answer_path(form);
        page.controls().bulk_select->click();
        page.controls().bulk_import->click();
        EXPECT_EQ(status_line(page.status()),
                  success("강사 3명을 등록했습니다. 이미 등록된 주민번호 0명은 건너뛰었습니다."));
        EXPECT_EQ(testing::row_count(page.controls().table), 3);
    }

    // The month's payments, pasted.
    {
        PaymentPage& page = payments();
        page.controls().month->setText(QStringLiteral("2025-03"));
        // Tab-separated name, payment, employment and industrial deduction. The first line has
        // thousands separators and the others do not, so both forms must be read; the final line
        // break must not add a fourth row.
        QGuiApplication::clipboard()->setText(
            QStringLiteral("김하늘\t1,000,000\t8,000\t3,500\n박서준\t500000\t4000\t1800\n최유아\t300000\t0\t1000\n"));
        page.controls().paste->click();
        // The pasted rows are only input at this point; they are stored by the save below. The
        // count is fatal because the later amounts depend on all three.
        ASSERT_EQ(page.input_rows().size(), 3u) << page.status()->text().toStdString();
        page.controls().save_all->click();
        EXPECT_EQ(status_line(page.status()), success("월 지급·공제 3개 행을 저장했습니다."));
    }

    // The monthly report from the shipped form.
    {
        ReportTab& page = report();
        page.controls().month->setText(QStringLiteral("2025-03"));
        page.controls().preview->click();
        EXPECT_EQ(status_line(page.status()), success("3명의 신고 내용을 확인했습니다."));
        const fs::path output = dir_ / u8"3월 방과후강사 월보수신고.xlsx";
        answer_path(output);
        page.controls().select_output->click();
        // The file dialog must have been offered a name made from the chosen month.
        EXPECT_EQ(dialogs_.asked.back().text, QStringLiteral("3월 방과후강사 월보수신고.xlsx"));
        page.controls().generate->click();
        ASSERT_EQ(status_line(page.status()),
                  (testing::StatusLine{QStringLiteral("작업이 완료됐습니다. ") + text_from_path(output),
                                       QStringLiteral("statusSuccess")}));

        const excel::xlsx::Workbook book = excel::load_safe_workbook(output);
        const excel::xlsx::Sheet& sheet = book.sheets().front();
        // The last column is the payment less the 16.5 % expense rate: 1,000,000 x 0.835 =
        // 835,000, 500,000 gives 417,500 and 300,000 gives 250,500. Resident numbers and dates
        // lose their hyphens, and the missing date stays empty.
        const std::vector<std::vector<std::string>> expected = {
            {"5", "김하늘", "9001011234567", "951", "20250302", "835000"},
            {"5", "박서준", "9102021234567", "951", "20250302", "417500"},
            {"5", "최유아", "9505052234567", "981", "", "250500"},
        };
        for (std::uint32_t row = 0; row < expected.size(); ++row) {
            for (std::uint32_t column = 1; column <= 6; ++column) {
                // The first instructor is on row 3 of the report, so row 0 here maps to row 3
                // there.
                EXPECT_EQ(testing::cell_text(sheet, row + 3, column), expected[row][column - 1]) << row << column;
            }
        }
        // Row 6 is the first after the three instructors and must not carry a name.
        EXPECT_EQ(testing::cell_text(sheet, 6, 2), "");
    }

    // Both notices: every row linked by hand, one stranger left unlinked and
    // one employment amount corrected to what was deducted.
    {
        // Workers start at index 2 in this sheet. Only the first two are renamed; the third keeps
        // the fixture's own name, matches no instructor and becomes the stranger. No amounts
        // change, so the total row still holds.
        fixtures::FixtureSheet employment = fixtures::employment_notice_sheet(3);
        name_worker(employment.rows[2], "김하늘", "90.01.01");
        name_worker(employment.rows[3], "박서준", "91.02.02");
        const fs::path employment_file = dir_ / u8"고용 고지.xlsx";
        fixtures::write_fixture_workbook(employment_file, {employment});

        fixtures::FixtureSheet industrial = fixtures::industrial_notice_sheet(3);
        const std::pair<const char*, const char*> workers[] = {
            {"김하늘", "90.01.01"}, {"박서준", "91.02.02"}, {"최유아", "95.05.05"}};
        // Half of each total counts as the instructor's share: 7000, 3600 and 2000 give 3500, 1800
        // and 1000, exactly the pasted deductions, which is why the industrial balance is 0.
        const std::int64_t totals[] = {7000, 3600, 2000};
        for (std::size_t i = 0; i < 3; ++i) {
            // Index i + 1, because the workers start one row earlier here than in the employment
            // sheet.
            name_worker(industrial.rows[i + 1], workers[i].first, workers[i].second);
            industrial.rows[i + 1][9] = totals[i];
            industrial.rows[i + 1][13] = totals[i];
        }
        // The amounts were replaced above, so the total row has to be summed again to agree with
        // them.
        retotal(industrial, 1, 8);
        const fs::path industrial_file = dir_ / u8"산재 고지.xlsx";
        fixtures::write_fixture_workbook(industrial_file, {industrial});

        import_notice("employment", employment_file);
        NoticeTab& tab = notices();
        // Keeps the notice's amount of 9,000 against 8,000 deducted, which leaves the -1,000 seen
        // on the dashboard.
        link_preview_row(tab, QStringLiteral("김하늘"), "김하늘");
        // Set to the 4,000 that was deducted, so this instructor comes out settled.
        link_preview_row(tab, QStringLiteral("박서준"), "박서준", 4000);
        tab.controls().approve->click();
        // A warning rather than a success, because the stranger's row was approved without a link.
        EXPECT_EQ(status_line(tab.status()), warning("작업이 완료됐습니다. 매칭 2건, 미매칭 1건"));

        import_notice("industrial", industrial_file);
        for (const auto& [worker, birth] : workers) {
            link_preview_row(tab, QString::fromUtf8(worker), worker);
        }
        tab.controls().approve->click();
        EXPECT_EQ(status_line(tab.status()), success("작업이 완료됐습니다. 매칭 3건, 미매칭 0건"));
        EXPECT_EQ(testing::row_count(tab.controls().batch_table), 2);
    }

    // The monthly check finds only the stranger's row.
    {
        MonthlyCheckPage& page = check();
        page.controls().month->setText(QStringLiteral("2025-03"));
        page.controls().run->click();
        EXPECT_EQ(status_line(page.status()),
                  warning("점검을 마쳤습니다. 누락 의심 0건 · 확인 필요 1건 · 진행 상태 0건"));
        // The -1,000 balance is not a finding; the unlinked employment row alone is listed.
        ASSERT_EQ(testing::row_count(page.controls().table), 1);
        EXPECT_EQ(testing::cell_text(page.controls().table, 0, 1), QStringLiteral("고지 미매칭 행"));
        EXPECT_EQ(testing::cell_text(page.controls().table, 0, 3), QStringLiteral("고용보험"));
    }

    // The dashboard: balances, the outstanding statement and the period summary.
    expect_the_month_is_there();
    {
        DashboardPage& page = dashboard();
        const QTableView* table = page.controls().table;
        EXPECT_EQ(testing::cell_text(table, 0, 0), QStringLiteral("김하늘"));
        EXPECT_EQ(testing::cell_text(table, 0, 5), QStringLiteral("-1,000"));
        EXPECT_EQ(testing::cell_text(table, 1, 5), QStringLiteral("정산 완료"));

        const fs::path folder = dir_ / u8"명세서";
        // The test does not create this folder, so saving has to.
        answer_path(folder);
        page.controls().save_outstanding_statements->click();
        // One file for three instructors, since only 김하늘 has a balance outstanding.
        EXPECT_EQ(status_line(page.status()), success("명세서 1개를 저장했습니다."));
        const fs::path statement =
            folder / path_from_utf8("보험료정산명세서_김하늘_" + testing::today_text() + ".xlsx");
        ASSERT_TRUE(fs::exists(statement));
        const excel::xlsx::Workbook book = excel::load_safe_workbook(statement);
        const excel::xlsx::Sheet& sheet = book.sheets().front();
        EXPECT_NE(row_containing(sheet, "한빛초등학교 · 발행일 " + testing::today_text()), 0u);
        EXPECT_NE(row_containing(sheet, "성명 김하늘 · 생년월일 1990-01-01 · 강좌 영어"), 0u);
        const std::uint32_t march = row_containing(sheet, "2025-03");
        // Rows count from 1, so 0 means the text was not found. Fatal, because the cells below are
        // read from this row.
        ASSERT_NE(march, 0u);
        // Deducted, paid and balance, first for employment and then for industrial insurance, from
        // column 2 on: 8000 - 9000 = -1000 and 3500 - 3500 = 0.
        const std::vector<std::string> figures = {"8000", "9000", "-1000", "3500", "3500", "0"};
        for (std::uint32_t i = 0; i < figures.size(); ++i) {
            EXPECT_EQ(testing::cell_text(sheet, march, 2 + i), figures[i]) << i;
        }
        const std::uint32_t total = row_containing(sheet, "합계", march);
        // Column 4 is the employment balance; March is the only month, so the total equals it.
        EXPECT_EQ(testing::cell_text(sheet, total, 4), "-1000");

        // The same month at both ends makes a period of exactly one month.
        page.controls().summary_start->setText(QStringLiteral("2025-03"));
        page.controls().summary_end->setText(QStringLiteral("2025-03"));
        const fs::path summary_file = dir_ / u8"집계.xlsx";
        answer_path(summary_file);
        page.controls().save_period_summary->click();
        EXPECT_EQ(status_line(page.status()), success("기간 집계를 저장했습니다."));
        const excel::xlsx::Workbook summary = excel::load_safe_workbook(summary_file);
        const excel::xlsx::Sheet& monthly = summary.sheets().front();
        const std::uint32_t park = row_containing(monthly, "박서준");
        ASSERT_NE(park, 0u);
        // The second 4000 is the amount corrected by hand in the preview, and 1800 is half of the
        // notice's 3600; both balances are therefore 0.
        const std::vector<std::string> park_row = {"2025-03", "박서준", "수학", "500000", "4000",
                                                   "4000",    "0",      "1800", "1800",   "0"};
        for (std::uint32_t column = 1; column <= park_row.size(); ++column) {
            EXPECT_EQ(testing::cell_text(monthly, park, column), park_row[column - 1]) << column;
        }
    }

    // A password backup, an erase that every page forgets, and the restore.
    const fs::path backup_file = paths_.backups_dir / "month.vrnbak";
    {
        SettingsPage& page = settings();
        // The password is entered and then repeated.
        answer_text({BACKUP_PASSWORD, BACKUP_PASSWORD});
        answer_path(backup_file);
        page.controls().create_backup->click();
        EXPECT_EQ(status_line(page.status()), success("암호 백업을 만들었습니다. month.vrnbak"));
        EXPECT_TRUE(page.controls().backup_status->text().startsWith(QStringLiteral("암호 백업 완료 · 최근 ")))
            << page.controls().backup_status->text().toStdString();

        // Erasing takes both a yes and a typed word, so both answers are queued. The list is
        // assigned rather than appended to, which drops any leftover answer.
        dialogs_.confirm_answers = {true};
        answer_text({"초기화"});
        page.controls().reset_all_data->click();
        EXPECT_EQ(status_line(page.status()), success("모든 업무 데이터를 초기화했습니다."));
    }
    // The repository comes first, then the pages: rows, the report's output path and the notice
    // preview must go too, not only what is read from the database.
    EXPECT_TRUE(repository_->list_instructors().empty());
    EXPECT_EQ(testing::row_count(report().controls().table), 0);
    EXPECT_TRUE(report().controls().output_path->text().isEmpty());
    EXPECT_EQ(testing::row_count(check().controls().table), 0);
    EXPECT_EQ(check().controls().missing.value->text(), QStringLiteral("—"))
        << "no check has run on the erased register";
    EXPECT_EQ(testing::row_count(dashboard().controls().table), 0);
    EXPECT_EQ(testing::row_count(instructors().controls().table), 0);
    EXPECT_EQ(testing::row_count(payments().controls().history), 0);
    EXPECT_EQ(testing::row_count(notices().controls().batch_table), 0);
    EXPECT_EQ(testing::row_count(notices().controls().preview_table), 0);
    EXPECT_EQ(settings().controls().rate_table->rowCount(), 0);

    // A check of the empty register, which the restore must not leave on screen.
    check().controls().run->click();
    // Makes sure there is something on screen; otherwise the empty table expected after the
    // restore would prove nothing.
    ASSERT_GT(testing::row_count(check().controls().table), 0);

    {
        SettingsPage& page = settings();
        answer_path(backup_file);
        answer_text({BACKUP_PASSWORD});
        dialogs_.confirm_answers = {true};
        page.controls().restore_backup->click();
        const testing::StatusLine restored = status_line(page.status());
        // Kind and beginning of the text are checked separately, because the name of the preserved
        // copy ends in a part the test does not fix.
        EXPECT_EQ(restored.kind, QStringLiteral("statusSuccess")) << restored.text.toStdString();
        EXPECT_TRUE(restored.text.startsWith(QStringLiteral("복원을 완료했습니다. 복원 전 보존본: pre_restore_")))
            << restored.text.toStdString();
    }
    // The findings described the empty register, so they must be gone now that the data is back.
    EXPECT_EQ(testing::row_count(check().controls().table), 0);
    // The same figures as before the erase, now read from the restored data by the same window,
    // without a restart.
    expect_the_month_is_there();
}

} // namespace
} // namespace orvane::ui
