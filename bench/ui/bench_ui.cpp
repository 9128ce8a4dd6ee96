// The main window on registers of 500 and 5,000 instructors with 36 months
// of payments each, of 5,000 with 120 months (ten years: the payment page
// shows what is on screen, not the whole history) and of 20,000 with 36
// (for the peak memory), on the offscreen platform: building and showing the
// window, showing and refreshing each page, the report preview, the
// statements for everyone, the history dialog, a 500-row paste and the
// monthly check. Each action is set against a floor measured in the same
// run: the bare SQL read of the rows it shows plus filling a minimal table
// model with the same cells (everyone's balances summed in C from plain
// scans, as a GROUP BY's sort costs more than the code it bounds), and what
// the same number of plain labels costs as the page or dialog on screen
// holds widgets: built and shown where the action builds its page or
// dialog, given new texts and painted again where it fills a page already
// shown, shown again where it brings back a page as it was (which reads
// nothing). The two parts add up where the action reads on the GUI thread:
// neither part's work is in the other and one cannot start before the other
// ends. Where a page reads on a thread of its own while it is built, the
// two may overlap and the larger of them bounds it. Either way the floor
// grows smoothly with what is read and shown (a page that reads almost
// nothing is bounded by its widgets, a long read by the read) instead of
// jumping where a read crosses some threshold. The worst ratio is over
// every register.
// The peak memory is the window's own: the process's peak is read after
// each action, before its floor, and set back to the memory in use after it.
//
// Every register runs in a child process so that its peak memory is its own
// and an action that takes longer than the cap (today's code has some that
// take minutes) is reported as ">cap" instead of stalling the run; the
// child is then restarted after that action. Each register is run by a few
// children in turn and every figure is the median of their rounds, as one
// sample of a first show says little on a shared machine.
//
//   bench_ui [--cap SECONDS] [--rounds N] [--only 500]
//   bench_ui --prepare FOLDER   the 5,000 x 36 register laid out for the
//                               screenshot tool: LOCALAPPDATA=FOLDER/local,
//                               XDG_CONFIG_HOME=FOLDER/config

#include "app/application.h"
#include "common/parallel.h"
#include "storage/crypto.h"
#include "storage/repository.h"
#include "support/balances_floor.h"
#include "support/measure.h"
#include "support/register_builder.h"
#include "ui/main_window.h"
#include "ui/pages/dashboard_page.h"
#include "ui/pages/instructor_history_dialog.h"
#include "ui/pages/instructor_page.h"
#include "ui/pages/monthly_check_page.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/payment_page.h"
#include "ui/pages/report_tab.h"
#include "ui/pages/settings_page.h"
#include "workflows/balances.h"
#include "workflows/settlement_statement.h"

#include <QAbstractTableModel>
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace orvane;
namespace fs = std::filesystem;

constexpr int MONTHS = 36;
constexpr int TEN_YEARS = 120;
constexpr int PASTED_ROWS = 500;
// An odd count, so the median is the true middle sample.
constexpr int FLOOR_ROUNDS = 3;

// ---- The floor: rows read with bare SQL into a minimal table model --------

class CellModel : public QAbstractTableModel {
  public:
    // Takes the cells row after row in one flat list. The reset pair tells attached views to drop
    // what they knew of the old contents, so both members must change between the two calls.
    void fill(int columns, std::vector<QString> cells)
    {
        beginResetModel();
        columns_ = columns;
        cells_ = std::move(cells);
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override
    {
        // An unfilled model has no columns, and this check keeps the division from running with
        // zero.
        return columns_ == 0 ? 0 : static_cast<int>(cells_.size()) / columns_;
    }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole) {
            return {};
        }
        // Cells lie row by row, so with 10 columns the cell at row 2, column 1 is number 21.
        return cells_[static_cast<std::size_t>(index.row() * columns_ + index.column())];
    }

  private:
    int columns_ = 0;
    std::vector<QString> cells_;
};

// Every instructor's balances and lines, summed in C from plain scans, as
// four text cells an instructor.
void add_balance_cells(storage::Connection& connection, std::vector<QString>& cells)
{
    const std::vector<bench::BalanceSums> sums = bench::balance_sums(connection);
    for (std::size_t id = 1; id < sums.size(); ++id) {
        cells.push_back(QString::number(id));
        cells.push_back(QString::number(sums[id].employment));
        cells.push_back(QString::number(sums[id].industrial));
        cells.push_back(QString::number(sums[id].lines));
    }
}

// Reads every row of each query as text cells into one model (with
// `balances`, every instructor's summed balances too); returns ms.
double floor_ms(const storage::InsuranceRepository& repository, const std::vector<std::string>& queries,
                const std::string& bound_month = {}, bool balances = false)
{
    std::vector<double> rounds;
    for (int round = 0; round < FLOOR_ROUNDS; ++round) {
        CellModel model;
        rounds.push_back(
            bench::seconds_of([&] {
                storage::Connection connection = repository.connect();
                std::vector<QString> cells;
                int columns = 1;
                for (const std::string& sql : queries) {
                    sqlite3_stmt* statement = nullptr;
                    if (sqlite3_prepare_v2(connection.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
                        std::fprintf(stderr, "floor query failed: %s\n", sqlite3_errmsg(connection.handle()));
                        std::exit(1);
                    }
                    if (!bound_month.empty() && sqlite3_bind_parameter_count(statement) == 1) {
                        sqlite3_bind_text(statement, 1, bound_month.c_str(), -1, SQLITE_TRANSIENT);
                    }
                    columns = sqlite3_column_count(statement);
                    while (sqlite3_step(statement) == SQLITE_ROW) {
                        for (int column = 0; column < columns; ++column) {
                            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                            cells.push_back(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
                        }
                    }
                    sqlite3_finalize(statement);
                }
                if (balances) {
                    add_balance_cells(connection, cells);
                    columns = 4;
                }
                model.fill(columns, std::move(cells));
            }) *
            1e3);
    }
    return bench::median(rounds);
}

// Runs inside the timed actions so that layout and painting are counted with the click that caused
// them. The second pass picks up events that handlers in the first one may have left queued.
void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// `count` plain labels laid out one under another in `host`.
std::vector<QLabel*> add_labels(QWidget& host, int count)
{
    auto* layout = new QVBoxLayout(&host);
    std::vector<QLabel*> labels;
    for (int i = 0; i < count; ++i) {
        labels.push_back(new QLabel(QStringLiteral("항목 %1").arg(i)));
        layout->addWidget(labels.back());
    }
    return labels;
}

// The labels in a window of their own: what building and showing a page or
// dialog of that many widgets costs at least; returns ms.
double widgets_built_ms(int count)
{
    std::vector<double> rounds;
    for (int round = 0; round < FLOOR_ROUNDS; ++round) {
        rounds.push_back(bench::seconds_of([&] {
                             QWidget window;
                             add_labels(window, count);
                             window.show();
                             settle();
                         }) *
                         1e3);
    }
    return bench::median(rounds);
}

// The labels built and shown beforehand, each given a new text, laid out
// and painted again: what filling a page already on screen costs at least;
// returns ms.
double widgets_updated_ms(int count)
{
    std::vector<double> rounds;
    for (int round = 0; round < FLOOR_ROUNDS; ++round) {
        QWidget window;
        const std::vector<QLabel*> labels = add_labels(window, count);
        window.show();
        settle();
        rounds.push_back(bench::seconds_of([&] {
                             for (int i = 0; i < count; ++i) {
                                 labels[static_cast<std::size_t>(i)]->setText(QStringLiteral("새 항목 %1").arg(i));
                             }
                             settle();
                         }) *
                         1e3);
    }
    return bench::median(rounds);
}

// The labels on one page of a stack, shown and laid out beforehand, then
// another page shown: what showing a page built and read before again costs
// at least; returns ms.
double widgets_shown_again_ms(int count)
{
    std::vector<double> rounds;
    for (int round = 0; round < FLOOR_ROUNDS; ++round) {
        QStackedWidget window;
        auto* page = new QWidget;
        add_labels(*page, count);
        window.addWidget(page);
        window.addWidget(new QWidget);
        window.show();
        settle();
        window.setCurrentIndex(1);
        settle();
        rounds.push_back(bench::seconds_of([&] {
                             window.setCurrentIndex(0);
                             settle();
                         }) *
                         1e3);
    }
    return bench::median(rounds);
}

// The widgets `widget` holds, itself among them.
int widget_count(const QWidget& widget)
{
    return static_cast<int>(widget.findChildren<QWidget*>().size()) + 1;
}

const std::string INSTRUCTORS_SQL =
    "SELECT id, name_encrypted, resident_number_encrypted, birth_date_encrypted, course, occupation_code, "
    "qualification_date, contract_start, contract_end, status FROM instructors ORDER BY id";
const std::string PAYMENTS_SQL = "SELECT id, instructor_id, year_month, gross_payment_amount, employment_deduction, "
                                 "industrial_deduction FROM monthly_payments ORDER BY year_month DESC, instructor_id";
// The payment page's history: the twelve newest months.
const std::string RECENT_PAYMENTS_SQL =
    "SELECT id, instructor_id, year_month, gross_payment_amount, employment_deduction, industrial_deduction FROM "
    "monthly_payments WHERE year_month >= ? ORDER BY year_month DESC, instructor_id";
const std::string MONTH_SQL =
    "SELECT i.id, i.name_encrypted, i.birth_date_encrypted, i.occupation_code, i.qualification_date, "
    "p.gross_payment_amount, p.employment_deduction, p.industrial_deduction FROM monthly_payments p JOIN instructors "
    "i ON i.id = p.instructor_id WHERE p.year_month = ? ORDER BY i.id";
// One instructor's history: the dialog's 공제 columns come from the payment
// rows, its 납부 columns from the notice rows of both insurances (of the
// batches that count), the manual entries and the opening balance, so the
// floor reads every one of those rows, each table by the instructor's index
// as the dialog does, and nothing the dialog does not show.
const std::string OF_FIRST_INSTRUCTOR = " WHERE instructor_id = (SELECT min(id) FROM instructors)";
const std::vector<std::string> ONE_HISTORY_SQL = {
    "SELECT year_month, gross_payment_amount, employment_deduction, industrial_deduction FROM monthly_payments" +
        OF_FIRST_INSTRUCTOR,
    "SELECT id FROM import_batches WHERE status = 'imported'",
    "SELECT year_month, import_batch_id, COALESCE(adjusted_worker_paid_amount, insurance_worker_unemployment) FROM "
    "employment_notices" +
        OF_FIRST_INSTRUCTOR,
    "SELECT year_month, import_batch_id, COALESCE(adjusted_worker_paid_amount, insurance_total / 2) FROM "
    "industrial_notices" +
        OF_FIRST_INSTRUCTOR,
    "SELECT year_month, insurance_type, paid_amount FROM manual_insurance_payments" + OF_FIRST_INSTRUCTOR,
    "SELECT as_of_month, employment_balance, industrial_balance FROM opening_balances" + OF_FIRST_INSTRUCTOR,
};
const std::string RATES_SQL = "SELECT * FROM expense_rates";
const std::string PASTED_SQL = "SELECT id, name_encrypted, course FROM instructors ORDER BY id";
const std::string MANUAL_SQL = "SELECT year_month, entry_type, insurance_type, instructor_id, paid_amount FROM "
                               "manual_insurance_payments ORDER BY year_month DESC, id DESC";
const std::string BATCHES_SQL = "SELECT id, year_month, insurance_type, row_count, matched_count, unmatched_count, "
                                "imported_at FROM import_batches WHERE status = 'imported'";

// ---- The child: one register, the real window --------------------------

// Nobody is there to answer: every question is Yes, folders are the scratch one.
class BenchDialogs : public ui::Dialogs {
  public:
    // No call here opens a real dialog, which would wait for input and hold the action until the
    // cap. Prompts for text and for files return an empty optional, and only choose_folder hands
    // back a value.
    explicit BenchDialogs(QString folder) : folder_(std::move(folder)) {}
    bool confirm(QWidget*, const QString&, const QString&, ui::ConfirmTone) override { return true; }
    std::optional<QString> ask_text(QWidget*, const QString&, const QString&, ui::TextEcho) override { return {}; }
    std::optional<QString> open_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> save_file(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> choose_folder(QWidget*, const QString&, const QString&) override { return folder_; }
    void warn(QWidget*, const QString&, const QString&) override {}
    void critical(QWidget*, const QString&, const QString&) override {}

  private:
    QString folder_;
};

// What an action does on screen, which with its reads makes up its floor.
enum class Shows {
    nothing,       // a workflow alone: its reads
    builds,        // reads on the GUI thread, then builds and shows: reads + widgets built
    builds_beside, // builds while its read runs on a thread: the larger of the two
    updates,       // reads on the GUI thread, then fills a page on screen: reads + widgets updated
    again,         // shows a page built and read before, with nothing changed since: widgets shown again
};

struct Action {
    std::string name;
    std::function<void()> run;
    std::function<double()> floor;
    Shows shows = Shows::updates;
};

// The cast is unchecked, so the index must match the page type: 0 dashboard, 1 instructors, 2
// payments, 3 notices, 4 report, 5 monthly check, 6 settings. The window must already have been
// built.
template <typename Page> Page& page_of(ui::MainWindow& window, int index)
{
    return *static_cast<Page*>(window.page(index));
}

QString pasted_rows(int instructors)
{
    QString text;
    for (int row = 0; row < PASTED_ROWS; ++row) {
        // The names are those that fill_register creates. Stepping by 37, which shares no factor
        // with 500 or 5,000, makes all 500 names different: row 14 gives 518 % 500, so number 18.
        text += QStringLiteral("강사%1\t%2\t%3\t%4\n")
                    .arg((row * 37) % instructors)
                    .arg(1'000'000 + row)
                    .arg(8'000 + row)
                    .arg(4'500 + row);
    }
    return text;
}

// Runs as a signal handler in the middle of whatever the action was doing, so it uses only write
// and _exit, which are allowed there; printf is not. _exit skips destructors and stdio flushing,
// so earlier output must already be flushed. The scratch folder belongs to the parent and is still
// removed.
void alarm_fired(int)
{
    constexpr const char message[] = "CAP\n";
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, message, sizeof message - 1);
    ::_exit(3);
}

int run_child(const fs::path& database, const fs::path& key_file, int instructors, int months, int skip,
              int cap_seconds)
{
    // An office PC's screen: the offscreen platform's own, 800 pixels
    // square, would fit the window to less than its usual size.
    const fs::path screen = database.parent_path() / "screen.json";
    std::ofstream(screen) << R"({"screens":[{"name":"screen","x":0,"y":0,"width":1920,"height":1080}]})";
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen.string()).c_str());
    int argc = 1;
    char name[] = "bench_ui";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // What a clerk sees: the bundled font, the palette and the style sheet,
    // which change how every widget is polished and painted.
    app::apply_application_look();
    std::signal(SIGALRM, alarm_fired);

    storage::InsuranceRepository repository(database, std::make_shared<storage::UserKeyFileProtector>(key_file));
    const fs::path statements = database.parent_path() / "statements";
    fs::create_directories(statements);
    BenchDialogs dialogs(QString::fromStdString(statements.string()));
    std::unique_ptr<ui::MainWindow> window;
    const std::string last_month = domain::YearMonth(2023 + (months - 1) / 12, 1 + (months - 1) % 12).text();
    const std::string first_recent_month = domain::YearMonth(2023 + (months - 12) / 12, 1 + (months - 12) % 12).text();

    const auto show = [&](int index) {
        return [&, index] {
            window->nav_buttons()[static_cast<std::size_t>(index)]->click();
            settle();
        };
    };
    const auto floor_of = [&](std::vector<std::string> queries, std::string month = {}) {
        return [&repository, queries, month] { return floor_ms(repository, queries, month); };
    };
    const auto with_balances = [&](std::vector<std::string> queries) {
        return [&repository, queries] { return floor_ms(repository, queries, {}, true); };
    };
    const auto none = floor_of({RATES_SQL});
    // The widgets a dialog showed, counted before it went; 0 for a page.
    int dialog_widgets = 0;

    std::vector<Action> actions = {
        {"window",
         [&] {
             // No action here reaches the settings page's backups or launch lock.
             window = std::make_unique<ui::MainWindow>(&repository, storage::AppDataPaths{}, dialogs);
             window->show();
             settle();
             // The dashboard's figures come from a thread once the window is up.
             while (window->page(0)->is_reading()) {
                 QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
             }
         },
         with_balances({INSTRUCTORS_SQL}), Shows::builds_beside},
        // Both pages start their first read on a thread as they are built.
        {"show_instructors", show(1), floor_of({INSTRUCTORS_SQL}), Shows::builds_beside},
        {"show_payments", show(2), floor_of({INSTRUCTORS_SQL, RECENT_PAYMENTS_SQL}, first_recent_month),
         Shows::builds_beside},
        // Each page is built when first shown.
        {"show_notices", show(3), floor_of({PASTED_SQL, MANUAL_SQL, BATCHES_SQL}), Shows::builds},
        {"show_report", show(4), none, Shows::builds},
        {"show_check", show(5), none, Shows::builds},
        {"show_settings", show(6), none, Shows::builds},
        // Nothing was written since the window read it: the page is shown as it was.
        {"show_dashboard", show(0), [] { return 0.0; }, Shows::again},
        {"refresh_dashboard",
         [&] {
             page_of<ui::DashboardPage>(*window, 0).controls().refresh->click();
             settle();
         },
         with_balances({INSTRUCTORS_SQL})},
        {"history_dialog",
         [&] {
             ui::DashboardPage& page = page_of<ui::DashboardPage>(*window, 0);
             ui::InstructorHistoryDialog dialog(repository, page.balances().front(), dialogs, window.get());
             dialog.show();
             settle();
             dialog_widgets = widget_count(dialog);
         },
         floor_of(ONE_HISTORY_SQL), Shows::builds},
        {"statements_all",
         [&] {
             const ui::DashboardPage& page = page_of<ui::DashboardPage>(*window, 0);
             const std::vector<std::int64_t> ids = workflows::instructors_with_outstanding_balance(page.balances());
             // A batch at a time, as the save reads them; bench_statements_all
             // times the writing.
             storage::ReadSession session = repository.read_session();
             workflows::SettlementStatementBatches batches(repository, session, ids, workflows::STATEMENTS_PER_BATCH);
             std::size_t built = 0;
             for (auto batch = batches.next(); !batch.empty(); batch = batches.next()) {
                 built += batch.size();
             }
             if (built != ids.size()) {
                 std::abort();
             }
         },
         floor_of({INSTRUCTORS_SQL, PAYMENTS_SQL}), Shows::nothing},
        {"refresh_instructors",
         [&] {
             window->show_page(1);
             page_of<ui::InstructorPage>(*window, 1).refresh();
             settle();
         },
         floor_of({INSTRUCTORS_SQL})},
        {"refresh_payments",
         [&] {
             window->show_page(2);
             page_of<ui::PaymentPage>(*window, 2).refresh();
             settle();
         },
         floor_of({RECENT_PAYMENTS_SQL}, first_recent_month)},
        {"paste_500",
         [&] {
             window->show_page(2);
             QApplication::clipboard()->setText(pasted_rows(instructors));
             page_of<ui::PaymentPage>(*window, 2).controls().paste->click();
             settle();
         },
         floor_of({PASTED_SQL})},
        {"refresh_notices",
         [&] {
             window->show_page(3);
             ui::NoticeTab& tab = page_of<ui::NoticeTab>(*window, 3);
             tab.refresh_batch_table();
             tab.refresh_manual_section();
             settle();
         },
         floor_of({PASTED_SQL, MANUAL_SQL, BATCHES_SQL})},
        {"report_preview",
         [&] {
             window->show_page(4);
             ui::ReportTab& tab = page_of<ui::ReportTab>(*window, 4);
             tab.controls().month->setText(QString::fromStdString(last_month));
             tab.controls().preview->click();
             settle();
         },
         floor_of({MONTH_SQL}, last_month)},
        {"monthly_check",
         [&] {
             window->show_page(5);
             ui::MonthlyCheckPage& page = page_of<ui::MonthlyCheckPage>(*window, 5);
             page.controls().month->setText(QString::fromStdString(last_month));
             page.controls().run->click();
             settle();
         },
         floor_of({MONTH_SQL}, last_month)},
        {"refresh_settings",
         [&] {
             window->show_page(6);
             page_of<ui::SettingsPage>(*window, 6).refresh();
             settle();
         },
         none},
    };

    for (std::size_t index = 0; index < actions.size(); ++index) {
        const Action& action = actions[index];
        // After a restart the window is rebuilt untimed; the skipped actions stay skipped.
        if (index > 0 && static_cast<int>(index) < skip) {
            continue;
        }
        std::printf("BEGIN %s\n", action.name.c_str());
        std::fflush(stdout);
        ::alarm(static_cast<unsigned>(cap_seconds));
        const double ms = bench::seconds_of(action.run) * 1e3;
        ::alarm(0);
        const double peak_mib = bench::process_status_bytes("VmHWM") / (1024.0 * 1024.0);
        const double reads = action.floor();
        const QWidget& shown = index == 0 ? *window : *window->stack()->currentWidget();
        const int widgets = dialog_widgets > 0 ? dialog_widgets : widget_count(shown);
        double floor = reads;
        switch (action.shows) {
        case Shows::nothing:
            break;
        case Shows::builds:
            floor += widgets_built_ms(widgets);
            break;
        case Shows::builds_beside:
            floor = std::max(reads, widgets_built_ms(widgets));
            break;
        case Shows::updates:
            floor += widgets_updated_ms(widgets);
            break;
        case Shows::again:
            floor += widgets_shown_again_ms(widgets);
            break;
        }
        dialog_widgets = 0;
        // The floor's cells are not the window's.
        bench::reset_peak_memory();
        if (index == 0 && skip > 0) {
            continue;
        }
        std::printf("DONE %s %.1f %.1f\n", action.name.c_str(), ms, floor);
        // After every action, so that a child stopped at the cap still counts.
        std::printf("PEAK %.1f\n", peak_mib);
        std::fflush(stdout);
    }
    // The window goes before the repository it points at.
    window.reset();
    return 0;
}

// ---- The parent: registers, children, the summary ----------------------

struct Figure {
    // One action's result. Its place in the list equals the action's place in the child's list,
    // which both the restart count and median_figures depend on.
    std::string name;
    std::optional<double> ms; // absent: over the cap
    // Stays 0 when the action went over the cap, so it may be used as a divisor only where ms is
    // present.
    double floor = 0;
};

struct RegisterRun {
    int instructors = 0;
    int months = MONTHS;
    std::vector<Figure> figures;
    // The highest peak among the child processes for this register, over all rounds and restarts.
    double peak_mib = 0;
};

// One child's pass over every action, restarted after an action over the cap.
std::vector<Figure> run_round(const char* self, const fs::path& database, const fs::path& key_file, int instructors,
                              int months, int cap_seconds, double& peak_mib)
{
    std::vector<Figure> figures;
    int skip = 0;
    while (true) {
        const std::string command = std::string(self) + " --child '" + database.string() + "' '" + key_file.string() +
                                    "' " + std::to_string(instructors) + " " + std::to_string(months) + " " +
                                    std::to_string(skip) + " " + std::to_string(cap_seconds);
        FILE* child = ::popen(command.c_str(), "r");
        if (child == nullptr) {
            std::perror("popen");
            std::exit(1);
        }
        char line[512];
        std::string begun;
        bool capped = false;
        while (std::fgets(line, sizeof line, child) != nullptr) {
            char name[128];
            double ms = 0;
            double floor = 0;
            double peak = 0;
            if (std::sscanf(line, "BEGIN %127s", name) == 1) {
                begun = name;
            } else if (std::sscanf(line, "DONE %127s %lf %lf", name, &ms, &floor) == 3) {
                figures.push_back({name, ms, floor});
                begun.clear();
            } else if (std::sscanf(line, "PEAK %lf", &peak) == 1) {
                peak_mib = std::max(peak_mib, peak);
            } else if (std::strncmp(line, "CAP", 3) == 0) {
                capped = true;
            }
        }
        ::pclose(child);
        if (!capped || begun.empty()) {
            return figures;
        }
        figures.push_back({begun, std::nullopt, 0});
        if (begun == "window") {
            return figures; // nothing else can run without the window
        }
        skip = static_cast<int>(figures.size());
    }
}

// Each action's median over the rounds; an action over the cap in most
// rounds stays over it.
std::vector<Figure> median_figures(const std::vector<std::vector<Figure>>& rounds)
{
    std::vector<Figure> figures;
    // The first round sets the names and the number of actions, so at least one round is needed.
    for (std::size_t action = 0; action < rounds.front().size(); ++action) {
        std::vector<double> times;
        std::vector<double> floors;
        std::size_t capped = 0;
        for (const std::vector<Figure>& round : rounds) {
            // A round that ended before this action counts the same as one in which it was capped.
            if (action >= round.size() || !round[action].ms) {
                ++capped;
                continue;
            }
            times.push_back(*round[action].ms);
            floors.push_back(round[action].floor);
        }
        Figure figure{.name = rounds.front()[action].name};
        // With three rounds, one capped leaves the median of the other two, which is the larger,
        // and two capped leave the figure without a time. With two rounds, one capped still keeps
        // the other's time.
        if (capped * 2 <= rounds.size() && !times.empty()) {
            figure.ms = bench::median(times);
            figure.floor = bench::median(floors);
        }
        figures.push_back(std::move(figure));
    }
    return figures;
}

RegisterRun run_register(const char* self, int instructors, int months, int cap_seconds, int rounds)
{
    bench::ScratchFolder scratch;
    const fs::path database = scratch.path() / "orvane.db";
    const fs::path key_file = scratch.path() / "field-protection.key";
    {
        const storage::InsuranceRepository repository(database,
                                                      std::make_shared<storage::UserKeyFileProtector>(key_file));
        repository.initialize();
        const double seconds = bench::seconds_of(
            [&] { bench::fill_register(repository, {.instructors = instructors, .months = months}); });
        std::printf("register %d x %d built in %.1f s\n", instructors, months, seconds);
        std::fflush(stdout);
    }
    RegisterRun run{.instructors = instructors, .months = months};
    std::vector<std::vector<Figure>> figures;
    for (int round = 0; round < rounds; ++round) {
        figures.push_back(run_round(self, database, key_file, instructors, months, cap_seconds, run.peak_mib));
    }
    run.figures = median_figures(figures);
    return run;
}

// Rounds to whole milliseconds, so 12.4 becomes 12. An absent time is shown as over the cap.
std::string ms_text(const std::optional<double>& ms)
{
    if (!ms) {
        return ">cap";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", *ms);
    return text;
}

void print_run(const RegisterRun& run, int cap_seconds, int rounds)
{
    std::printf("%d x %d (cap %d s, medians of %d rounds):\n", run.instructors, run.months, cap_seconds, rounds);
    for (const Figure& figure : run.figures) {
        if (figure.ms) {
            std::printf("  %-20s %8.1f ms   floor %7.1f ms   x%.1f\n", figure.name.c_str(), *figure.ms, figure.floor,
                        *figure.ms / figure.floor);
        } else {
            std::printf("  %-20s     >cap\n", figure.name.c_str());
        }
    }
    std::printf("  peak resident %.0f MiB\n", run.peak_mib);
}

// Builds the register in a folder of the caller's choice and leaves it there, with no scratch
// folder involved. The folder should not hold a register yet, since fill_register counts on
// instructor ids starting at 1.
int prepare_screenshot_data(const fs::path& folder)
{
    const storage::InsuranceRepository repository(
        folder / "local" / "Kestrine" / "Orvane" / "data" / "data.db",
        std::make_shared<storage::UserKeyFileProtector>(folder / "config" / "Kestrine" / "Orvane" /
                                                        "field-protection.key"));
    repository.initialize();
    bench::fill_register(repository, {.instructors = 5000, .months = MONTHS});
    std::printf("LOCALAPPDATA=%s XDG_CONFIG_HOME=%s\n", (folder / "local").c_str(), (folder / "config").c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0) {
        return prepare_screenshot_data(argv[2]);
    }
    if (argc == 8 && std::strcmp(argv[1], "--child") == 0) {
        return run_child(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                         std::atoi(argv[7]));
    }
    int cap_seconds = 30;
    int rounds = 3;
    bool small_only = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cap") == 0 && i + 1 < argc) {
            cap_seconds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "500") == 0) {
            small_only = true;
            ++i;
        }
    }
    const RegisterRun small = run_register(argv[0], 500, MONTHS, cap_seconds, rounds);
    print_run(small, cap_seconds, rounds);
    RegisterRun large{.instructors = 5000};
    RegisterRun long_history{.instructors = 5000, .months = TEN_YEARS};
    RegisterRun largest{.instructors = 20000};
    if (!small_only) {
        large = run_register(argv[0], 5000, MONTHS, cap_seconds, rounds);
        print_run(large, cap_seconds, rounds);
        long_history = run_register(argv[0], 5000, TEN_YEARS, cap_seconds, rounds);
        print_run(long_history, cap_seconds, rounds);
        // One round: it is there for its peak memory.
        largest = run_register(argv[0], 20000, MONTHS, cap_seconds, 1);
        print_run(largest, cap_seconds, 1);
    }

    std::optional<double> worst_500 = 0.0;
    for (const Figure& figure : small.figures) {
        if (!figure.ms) {
            worst_500.reset();
            break;
        }
        worst_500 = std::max(*worst_500, *figure.ms);
    }
    std::optional<double> window_ms;
    for (const Figure& figure : large.figures) {
        if (figure.name == "window") {
            window_ms = figure.ms;
        }
    }
    // Over every register built (a ratio kept at 5,000 alone hid the small
    // one's), and at 5,000 alone, where the goal of 3x is set.
    struct Worst {
        std::optional<double> ratio = 0.0;
        std::string action;
    };
    const auto worst_of = [](std::initializer_list<const RegisterRun*> runs) {
        Worst worst;
        for (const RegisterRun* run : runs) {
            for (const Figure& figure : run->figures) {
                if (!figure.ms) {
                    return Worst{std::nullopt, figure.name};
                }
                if (*figure.ms / figure.floor > *worst.ratio) {
                    worst = {*figure.ms / figure.floor, figure.name + " at " + std::to_string(run->instructors)};
                }
            }
        }
        return worst;
    };
    const Worst worst = small_only ? worst_of({&small}) : worst_of({&small, &large, &long_history, &largest});
    Worst worst_5000 = worst_of({&large});
    if (small_only || large.figures.empty()) {
        worst_5000.ratio.reset();
    }
    if (worst.ratio) {
        std::printf("worst against its floor: %s (x%.2f)\n", worst.action.c_str(), *worst.ratio);
    }
    char ratio_5000[32] = ">cap";
    if (worst_5000.ratio) {
        std::snprintf(ratio_5000, sizeof ratio_5000, "%.2f", *worst_5000.ratio);
    }
    char ratio[32] = ">cap";
    if (worst.ratio) {
        std::snprintf(ratio, sizeof ratio, "%.2f", *worst.ratio);
    }
    const auto show_payments = [](const RegisterRun& run) -> std::optional<double> {
        for (const Figure& figure : run.figures) {
            if (figure.name == "show_payments") {
                return figure.ms;
            }
        }
        return std::nullopt;
    };
    char history_ratio[32] = ">cap";
    if (const auto longer = show_payments(long_history), shorter = show_payments(large); longer && shorter) {
        std::snprintf(history_ratio, sizeof history_ratio, "%.2f", *longer / *shorter);
    }
    std::printf("RESULT ui window_ms=%s worst_ms_500=%s worst_floor_ratio=%s worst_floor_ratio_5000=%s peak_mib=%.0f "
                "history_ratio=%s peak_mib_20000=%.0f cores=%d\n",
                ms_text(window_ms).c_str(), ms_text(worst_500).c_str(), ratio, ratio_5000, large.peak_mib,
                history_ratio, largest.peak_mib, static_cast<int>(usable_cores()));
    return 0;
}
