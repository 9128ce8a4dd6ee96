/*
 * Shows how far each instructor's deducted insurance and confirmed payments differ, with totals, a
 * to-do list and spreadsheet exports. A load runs from read_figures, which fetches balances and
 * reminders in one session, to show_figures, which drops ended instructors with nothing open and
 * then fills the table, the cards and the reminders. The constructor starts the first load, and
 * take_first_read collects it; later loads go through refresh. balances_ and balance_by_id_ hold
 * the same instructors and change together. The search and the view choice only hide table rows,
 * so the totals and the batch export still cover everyone loaded.
 */
#include "ui/pages/dashboard_page.h"

#include "domain/won_sum.h"
#include "excel/period_summary.h"
#include "excel/settlement_statement.h"
#include "storage/repository.h"
#include "ui/common/card_grid_layout.h"
#include "ui/common/data_table.h"
#include "ui/common/error_messages.h"
#include "ui/common/field_error.h"
#include "ui/common/flow_layout.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/path_text.h"
#include "ui/common/progress_run.h"
#include "ui/common/sections.h"
#include "ui/common/status.h"
#include "ui/pages/instructor_history_dialog.h"
#include "ui/pages/page_widgets.h"
#include "ui/pages/statement_files.h"
#include "ui/theme.h"
#include "workflows/period_summary.h"
#include "workflows/settlement_statement.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>

#include <algorithm>
#include <array>

namespace orvane::ui {

namespace {

const QString NO_INSTRUCTORS_TEXT = QStringLiteral("등록된 강사가 없습니다.\n강사 관리에서 강사를 먼저 등록하세요.");
// While the first read runs, the empty table says so: its empty text would
// tell a clerk with thousands of instructors that none are registered.
const QString READING_TEXT = QStringLiteral("현황을 불러오는 중입니다.");

enum BalanceColumn {
    NAME,
    COURSE,
    STATUS,
    EMPLOYMENT_DEDUCTED,
    EMPLOYMENT_PAID,
    EMPLOYMENT_BALANCE,
    INDUSTRIAL_DEDUCTED,
    INDUSTRIAL_PAID,
    INDUSTRIAL_BALANCE,
};

constexpr int DASHBOARD_CARD_MAX_HEIGHT = 116;
constexpr int REMINDER_LINE_SPACING = 6;
// Lines the to-do card shows before "외 N건" unfolds the rest.
constexpr std::size_t REMINDER_LINES_FOLDED = 5;
constexpr const char* ENDED_STATUS = "ended";

// The two insurances are checked apart and not as a sum: 500 open on one and -500 on the other
// would add up to 0, yet both still need settling. A negative balance counts as open too.
bool has_open_balance(const workflows::InstructorBalance& balance)
{
    return balance.employment_balance() != 0 || balance.industrial_balance() != 0;
}

bool is_ended(const workflows::InstructorBalance& balance)
{
    return balance.status == ENDED_STATUS;
}

// Ended instructors stay on the dashboard only while something is left to settle.
bool shown_on_dashboard(const workflows::InstructorBalance& balance)
{
    return !is_ended(balance) || has_open_balance(balance);
}

// An ended instructor's label says that settlement is needed without checking the balance. That
// holds because show_figures keeps ended instructors only when shown_on_dashboard finds something
// open.
QString status_text(const workflows::InstructorBalance& balance)
{
    if (is_ended(balance)) {
        return QStringLiteral("퇴직 · 정산 필요");
    }
    return instructor_status_label(domain::instructor_status_from_text(balance.status));
}

QString won_text(std::int64_t amount)
{
    return format_amount(amount) + QStringLiteral("원");
}

QString people_text(std::int64_t count)
{
    return format_amount(count) + QStringLiteral("명");
}

// An amount column; a balance column shows the balance's own text and colour.
RecordColumn<workflows::InstructorBalance>
amount_column(const QString& header, std::int64_t (*amount)(const workflows::InstructorBalance&), bool is_balance)
{
    using Row = workflows::InstructorBalance;
    // The amount getter is a plain function pointer, so the lambdas passed in may not capture
    // anything. The same getter supplies the text, the raw number and the colour, which keeps the
    // three in step.
    return {header,
            [amount, is_balance](const Row& row) {
                const std::int64_t value = amount(row);
                return is_balance ? format_balance(value) : format_amount(value);
            },
            ColumnKind::number, [amount](const Row& row) { return QVariant::fromValue<qlonglong>(amount(row)); },
            [amount, is_balance](const Row& row) {
                return is_balance ? balance_colour(amount(row)) : QColor(QString::fromLatin1(CHARCOAL));
            }};
}

// The columns must stand in the order of BalanceColumn: build_balance_section passes COURSE to the
// view as a position, and a column inserted before it without a matching enum entry would give the
// spare width to the wrong one.
std::vector<RecordColumn<workflows::InstructorBalance>> balance_columns()
{
    using Row = workflows::InstructorBalance;
    return {
        {QStringLiteral("강사"), [](const Row& row) { return qtext(row.name); }},
        {QStringLiteral("강좌"), [](const Row& row) { return qtext(row.course); }},
        {QStringLiteral("상태"), [](const Row& row) { return status_text(row); }},
        amount_column(
            QStringLiteral("고용 공제액"), [](const Row& row) { return row.employment_deducted; }, false),
        amount_column(
            QStringLiteral("고용 납부액"), [](const Row& row) { return row.employment_paid; }, false),
        amount_column(
            QStringLiteral("고용 잔액"), [](const Row& row) { return row.employment_balance(); }, true),
        amount_column(
            QStringLiteral("산재 공제액"), [](const Row& row) { return row.industrial_deducted; }, false),
        amount_column(
            QStringLiteral("산재 납부액"), [](const Row& row) { return row.industrial_paid; }, false),
        amount_column(
            QStringLiteral("산재 잔액"), [](const Row& row) { return row.industrial_balance(); }, true),
    };
}

void tighten(QFrame* card)
{
    // The card must already have a layout, as the pointer is used unchecked.
    card->layout()->setContentsMargins(14, 5, 14, 5);
    card->setMaximumHeight(DASHBOARD_CARD_MAX_HEIGHT);
}

struct InsuranceTotals {
    std::int64_t deducted = 0;
    std::int64_t paid = 0;
    std::int64_t balance() const { return domain::won_difference(deducted, paid); }
};

void show_insurance_totals(const InsuranceSummaryCard& card, const InsuranceTotals& totals, bool has_records)
{
    // The order has to match card.labels(), because amounts and labels are paired by position:
    // deducted, paid, balance.
    const std::array<std::int64_t, 3> amounts = {totals.deducted, totals.paid, totals.balance()};
    const std::array<QLabel*, 3> labels = card.labels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        set_metric_text(labels[i], won_text(amounts[i]));
    }
    // With no instructors the balance is 0 as well, so the tone stays neutral. Otherwise an empty
    // register would look like a fully settled one.
    MetricTone tone = MetricTone::neutral;
    if (has_records) {
        tone = totals.balance() != 0 ? MetricTone::open : MetricTone::settled;
    }
    set_metric_tone(card.balance, tone);
}

} // namespace

DashboardPage::DashboardPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent)
    : RepositoryPage(repository, dialogs, parent)
{
    Controls& c = controls_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SECTION_GAP);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    heading->addWidget(body_text(QStringLiteral("공제한 보험료와 공단 고지로 확인된 납부액의 차이를 강사별로 "
                                                "보여줍니다. 도입 전 기초잔액이 있으면 공제·납부·잔액 합계에 "
                                                "포함됩니다.")),
                       1);
    c.refresh = _primary(QStringLiteral("현황 새로고침"));
    heading->addWidget(c.refresh, 0, Qt::AlignTop);
    layout->addLayout(heading);

    // Every part is built where it stays, so nothing is moved under the style
    // sheet once built.
    c.reminder_card = surface(this, QStringLiteral("할 일"), [this](QWidget* frame) { return build_reminders(frame); });
    // Stays hidden until _refresh_reminders has something to list.
    c.reminder_card->hide();
    layout->addWidget(c.reminder_card);

    layout->addWidget(build_metric_row());
    layout->addWidget(surface(
                          this, QStringLiteral("강사별 정산"),
                          [this](QWidget* frame) { return build_balance_section(frame); },
                          QStringLiteral("행을 더블클릭하거나 Enter를 누르면 월별 내역")),
                      1);
    layout->addWidget(build_export_row());

    // Connected without run_action, unlike the exports: refresh catches its own failures and puts
    // them in the status line.
    connect(c.refresh, &QPushButton::clicked, this, [this] { refresh(); });
    connect(c.search, &QLineEdit::textChanged, this, [this] { apply_filters(); });
    connect(c.view, &QComboBox::currentIndexChanged, this, [this] { apply_filters(); });
    // Qt activates a row on a double click and on Enter; the context-menu
    // key (and a right click, which makes its row current) opens it too.
    connect(c.table, &QTableView::activated, this,
            [this](const QModelIndex& index) { run_action([this, index] { open_instructor_history(index); }); });
    c.table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c.table, &QWidget::customContextMenuRequested, this,
            [this] { run_action([this] { open_instructor_history(controls_.table->currentIndex()); }); });
    connect(c.save_period_summary, &QPushButton::clicked, this,
            [this] { run_action([this] { save_period_summary(); }); });
    connect(c.save_selected_statement, &QPushButton::clicked, this,
            [this] { run_action([this] { save_selected_statement(); }); });
    connect(c.save_outstanding_statements, &QPushButton::clicked, this,
            [this] { run_action([this] { save_outstanding_statements(); }); });

    // A large register takes longer to read than the window to build and
    // show: the window does not wait for the figures.
    if (repository != nullptr) {
        // The read captures only the repository and returns its figures as a value, so it touches
        // no widget. Everything shown on the page is set later, in take_first_read.
        first_read_.emplace(
            repository, [repository](storage::ReadSession& session) { return read_figures(*repository, session); },
            this, [this] { take_first_read(); });
    }
}

QWidget* DashboardPage::build_reminders(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(REMINDER_LINE_SPACING);
    // The lines get a layout of their own inside the host's, so that rows appended later still
    // land above the button that unfolds them.
    reminder_list_ = new QVBoxLayout;
    reminder_list_->setSpacing(REMINDER_LINE_SPACING);
    layout->addLayout(reminder_list_);
    c.more_reminders = _secondary(QString());
    c.more_reminders->hide();
    layout->addWidget(c.more_reminders, 0, Qt::AlignLeft);
    // Flips the flag only; show_reminder_rows then works out which lines show and what the button
    // says.
    connect(c.more_reminders, &QPushButton::clicked, this, [this] {
        reminders_unfolded_ = !reminders_unfolded_;
        show_reminder_rows();
    });
    return host;
}

QWidget* DashboardPage::build_metric_row()
{
    Controls& c = controls_;
    auto* host = new QWidget(this);
    auto* row = new CardGridLayout(host, LEAST_CARD_WIDTH);
    c.instructors = metric_card(QStringLiteral("등록 강사"));
    c.settled = metric_card(QStringLiteral("정산 완료"));
    c.employment = insurance_summary_card(QStringLiteral("고용보험"), InsuranceKind::employment);
    c.industrial = insurance_summary_card(QStringLiteral("산재보험"), InsuranceKind::industrial);
    for (QFrame* card : {c.instructors.card, c.settled.card, c.employment.card, c.industrial.card}) {
        tighten(card);
        row->addWidget(card);
    }
    return host;
}

QWidget* DashboardPage::build_balance_section(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    c.search = new QLineEdit;
    c.search->setPlaceholderText(QStringLiteral("강사 또는 강좌 검색"));
    c.search->setAccessibleName(QStringLiteral("강사 또는 강좌 검색"));
    filters->addWidget(c.search, 1);
    c.view = new NoWheelComboBox;
    filters->addWidget(field_label(QStringLiteral("보기"), c.view));
    c.view->setAccessibleName(QStringLiteral("대시보드 보기"));
    // The second argument is the key that apply_filters compares, so a key changed here must be
    // changed there too. The visible text can change freely.
    c.view->addItem(QStringLiteral("전체"), QStringLiteral("all"));
    c.view->addItem(QStringLiteral("잔액 있는 강사"), QStringLiteral("open"));
    c.view->addItem(QStringLiteral("퇴직 · 정산 필요"), QStringLiteral("ended_open"));
    filters->addWidget(c.view);
    layout->addLayout(filters);

    // The table sees the records through the filter proxy, so its row numbers are not the model's
    // once rows are hidden or sorted. Code that needs a record goes through source_row or
    // selected_source_row first.
    balance_model_ = new RecordTableModel<workflows::InstructorBalance>(balance_columns(), this);
    balance_filter_ = new RecordFilterProxy(balance_model_, this);
    // Made in place: a view polishes its scroll bars as it is made.
    c.table = data_view(new QTableView(host), balance_filter_, NO_INSTRUCTORS_TEXT);
    // Names and courses are never cut short: at the narrow window the table
    // scrolls sideways instead, and any width to spare goes to the course.
    c.table->setAccessibleName(QStringLiteral("강사별 보험 현황 표"));
    fit_view_columns(c.table, {COURSE});
    grow_with_page(c.table);
    // Rows keep their load order until the user sorts by a header. A shown
    // indicator reserves a header's height of width in every column, which
    // the money columns cannot spare at the narrow window; the order of the
    // figures shows the sort well enough.
    c.table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    c.table->setSortingEnabled(true);
    c.table->horizontalHeader()->setSortIndicatorShown(false);
    layout->addWidget(c.table, 1);
    return host;
}

QWidget* DashboardPage::build_export_row()
{
    Controls& c = controls_;
    auto* host = new QWidget(this);
    // Wraps onto a second line in a narrow window; each month stays beside its label.
    auto* row = new FlowLayout(host);
    row->setSpacing(BUTTON_SPACING);
    c.summary_start = month_edit(today());
    c.summary_start->setAccessibleName(QStringLiteral("집계 시작월"));
    // Ties the error code for a bad range to the start month, the field to be pointed out when the
    // two months don't fit together.
    tie_code_to_field("invalid_period_range", c.summary_start);
    // The range starts out as January of the current year up to the current month. The year is
    // padded to four digits, so in 2025 the field reads 2025-01.
    c.summary_start->setText(QStringLiteral("%1-01").arg(static_cast<int>(today().year()), 4, 10, QLatin1Char('0')));
    c.summary_end = month_edit(today());
    c.summary_end->setAccessibleName(QStringLiteral("집계 종료월"));
    c.save_period_summary = _secondary(QStringLiteral("기간 집계 저장"));
    c.save_selected_statement = _secondary(QStringLiteral("선택 강사 명세서 저장"));
    c.save_outstanding_statements = _secondary(QStringLiteral("잔액 남은 강사 일괄 저장"));
    for (const auto& [label, month] :
         {std::pair{QStringLiteral("시작월"), c.summary_start}, std::pair{QStringLiteral("종료월"), c.summary_end}}) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(BUTTON_SPACING);
        pair->addWidget(field_label(label, month));
        pair->addWidget(month);
        row->addLayout(pair);
    }
    row->addWidget(c.save_period_summary);
    row->addWidget(c.save_selected_statement);
    row->addWidget(c.save_outstanding_statements);
    press_on_enter(host, c.save_period_summary);
    return host;
}

void DashboardPage::on_activated()
{
    // Set before the first read is looked at, since take_first_read uses it to tell a page not yet
    // shown from one the user has left.
    activated_ = true;
    {
        // Clearing would otherwise fire textChanged and filter the old rows at once. The load that
        // follows applies the empty search through fill_table.
        const QSignalBlocker quiet(controls_.search);
        controls_.search->clear();
    }
    // While the first read is held, the page doesn't read again: a finished one is taken now, and
    // one still running leaves the waiting text until its callback comes. Once it has been used or
    // dropped, each activation refreshes.
    if (first_read_) {
        if (first_read_done_) {
            take_first_read();
        } else {
            show_reading();
        }
        return;
    }
    refresh();
}

DashboardPage::Figures DashboardPage::read_figures(const storage::InsuranceRepository& repository,
                                                   storage::ReadSession& session)
{
    // Both results come from the session passed in, so the cards and the to-do list describe the
    // same read. The reminders are worked out for the repository's own date.
    return {workflows::summarize_instructor_balances(repository, session),
            workflows::collect_reminders(repository, session, repository.today())};
}

void DashboardPage::refresh()
{
    // A first read still under way is of no use any more.
    first_read_.reset();
    // Opening the session, reading and showing are all inside the try, so a failure at any of
    // these steps blanks the figures instead of leaving half of the new ones beside the old.
    try {
        const storage::InsuranceRepository& repository = require_repository();
        storage::ReadSession session = repository.read_session();
        show_figures(read_figures(repository, session));
    } catch (...) {
        show_failure();
        set_status(status(), friendly_error(std::current_exception()), StatusKind::error);
    }
    // Sent after a failure as well: it tells that the load is over, not that it succeeded.
    emit figures_shown();
}

void DashboardPage::take_first_read()
{
    // Reached from the read's own callback and from on_activated. Whichever comes second finds the
    // read already dropped and has nothing to do.
    if (!first_read_) {
        return;
    }
    // A read that ends before the page is first shown (while the launch
    // password is asked for) waits for the show, which takes it while
    // nothing was committed since. One that ends once the page was left
    // goes: no show would take it, and its connection would hold the file
    // meanwhile, which on Windows no restore could then replace. The page
    // reads anew when it is shown again.
    if (!isVisible()) {
        if (activated_) {
            first_read_.reset();
            mark_stale();
        } else {
            first_read_done_ = true;
        }
        return;
    }
    // The figures are moved out before the reset, which destroys the read that holds them.
    std::optional<Figures> figures = first_read_->take();
    first_read_.reset();
    if (!figures) {
        // The register changed since, or the read failed: reading again
        // shows the figures as they are, or the failure.
        refresh();
        // refresh has sent figures_shown itself, so going on would send it twice.
        return;
    }
    try {
        show_figures(std::move(*figures));
    } catch (...) {
        show_failure();
        set_status(status(), friendly_error(std::current_exception()), StatusKind::error);
    }
    emit figures_shown();
}

// Leaves balances_ alone, as this runs only while the first read is held and nothing has been
// loaded yet.
void DashboardPage::show_reading()
{
    blank_figures();
    _clear_reminders();
    set_empty_text(controls_.table, READING_TEXT);
    set_status(status(), READING_TEXT);
}

void DashboardPage::show_figures(Figures figures)
{
    std::vector<workflows::InstructorBalance> shown;
    // The move iterators spare a copy of each record kept. The test takes its argument by const
    // reference, so a rejected record is not moved from, but figures.balances is of no use
    // afterwards.
    std::copy_if(std::make_move_iterator(figures.balances.begin()), std::make_move_iterator(figures.balances.end()),
                 std::back_inserter(shown), shown_on_dashboard);
    // Built while the list is still local and assigned together with it below: if a copy throws,
    // the members still hold the previous load and agree with each other.
    std::map<std::int64_t, workflows::InstructorBalance> by_id;
    for (const workflows::InstructorBalance& balance : shown) {
        by_id.emplace(balance.instructor_id, balance);
    }
    balances_ = std::move(shown);
    balance_by_id_ = std::move(by_id);
    // Replaces the waiting text of the first read, so that an empty table now really means that
    // there is nobody to show.
    set_empty_text(controls_.table, NO_INSTRUCTORS_TEXT);
    fill_table();
    show_totals();
    _refresh_reminders(std::move(figures.reminders));

    // Counts instructors and not insurances: one with both balances open counts once. The status
    // and the settled card use the same test, so their numbers agree.
    const auto open = std::count_if(balances_.begin(), balances_.end(), has_open_balance);
    if (balances_.empty()) {
        set_status(status(), QStringLiteral("표시할 정산 내역이 없습니다."));
    } else if (open > 0) {
        set_status(status(), QStringLiteral("현황을 불러왔습니다 · 잔액이 남은 강사 %1").arg(people_text(open)),
                   StatusKind::warning);
    } else {
        set_status(status(), QStringLiteral("현황을 불러왔습니다 · 모든 강사의 정산이 끝났습니다."),
                   StatusKind::success);
    }
}

void DashboardPage::fill_table()
{
    // The new records are filtered right away, so a search or view chosen before a reload still
    // holds after it.
    balance_model_->set_records(balances_);
    apply_filters();
}

void DashboardPage::show_totals()
{
    const Controls& c = controls_;
    InsuranceTotals employment;
    InsuranceTotals industrial;
    std::int64_t insured = 0;
    std::int64_t open = 0;
    // Sums over the loaded list and not the visible rows, so typing in the search box leaves the
    // cards unchanged. Ended instructors with an open balance are included, those fully settled
    // are not.
    for (const workflows::InstructorBalance& balance : balances_) {
        domain::add_won(employment.deducted, balance.employment_deducted);
        domain::add_won(employment.paid, balance.employment_paid);
        domain::add_won(industrial.deducted, balance.industrial_deducted);
        domain::add_won(industrial.paid, balance.industrial_paid);
        insured += balance.employment_insured ? 1 : 0;
        open += has_open_balance(balance) ? 1 : 0;
    }
    const auto count = static_cast<std::int64_t>(balances_.size());
    set_metric_text(c.instructors.value, people_text(count));
    c.instructors.meta->setText(QStringLiteral("취득신고 ") + people_text(insured));

    // Settled is what remains after the open ones: 12 instructors with 3 open read as 9 / 12.
    set_metric_text(c.settled.value, format_amount(count - open) + QStringLiteral(" / ") + format_amount(count));
    MetricTone settled_tone = MetricTone::neutral;
    // As on the insurance cards, 0 / 0 stays neutral and isn't shown as settled.
    if (count > 0) {
        settled_tone = open > 0 ? MetricTone::open : MetricTone::settled;
    }
    set_metric_tone(c.settled.value, settled_tone);
    c.settled.meta->setText(QStringLiteral("잔액이 남은 강사 ") + people_text(open));

    show_insurance_totals(c.employment, employment, count > 0);
    show_insurance_totals(c.industrial, industrial, count > 0);
}

void DashboardPage::show_failure()
{
    balances_.clear();
    balance_by_id_.clear();
    blank_figures();
    _clear_reminders();
}

void DashboardPage::blank_figures()
{
    const Controls& c = controls_;
    // A dash and not 0, because 0 would read as a real amount when the figures are merely unknown.
    for (QLabel* value : {c.instructors.value, c.settled.value}) {
        set_metric_text(value, QStringLiteral("—"));
    }
    for (const InsuranceSummaryCard* card : {&c.employment, &c.industrial}) {
        for (QLabel* value : card->labels()) {
            set_metric_text(value, QStringLiteral("—"));
        }
    }
    c.instructors.meta->clear();
    c.settled.meta->clear();
    // Resets just the labels that ever get a tone, so a warning colour from an earlier load
    // doesn't stay on a dash. The instructor count has none.
    for (QLabel* value : {c.settled.value, c.employment.balance, c.industrial.balance}) {
        set_metric_tone(value, MetricTone::neutral);
    }
}

void DashboardPage::apply_filters()
{
    // The query goes through the same function as the names and courses it is compared with, so a
    // change to that function affects both sides alike.
    const QString query = _compact_search_text(controls_.search->text());
    const QString view = controls_.view->currentData().toString();
    // Taken before the filter changes, as a row of the source model, because positions in the view
    // shift when rows are hidden.
    const int chosen = selected_source_row(controls_.table);
    // The query and the view key are captured by value: the proxy keeps this function and calls it
    // after apply_filters has returned.
    balance_filter_->set_filter([this, query, view](int row) {
        const workflows::InstructorBalance& balance = balance_model_->record(row);
        if (!query.isEmpty() && !_compact_search_text(qtext(balance.name)).contains(query) &&
            !_compact_search_text(qtext(balance.course)).contains(query)) {
            return false;
        }
        if (view == QStringLiteral("all")) {
            return true;
        }
        const bool open = has_open_balance(balance);
        // Any key other than all and open ends up here as ended_open, so a new view needs a branch
        // of its own.
        return view == QStringLiteral("open") ? open : open && is_ended(balance);
    });
    // A view in single selection moves the selection to a neighbour of a row
    // that disappears; the user never chose that one.
    if (selected_source_row(controls_.table) != chosen) {
        controls_.table->selectionModel()->clear();
    }
}

void DashboardPage::_clear_reminders()
{
    for (const ReminderRow& reminder : reminder_rows_) {
        reminder_list_->removeWidget(reminder.row);
        // The widget lives on until the event loop deletes it, so it is hidden now to keep it from
        // showing outside the layout.
        reminder.row->hide();
        // Later: the "신고 완료" button that asked for this reload is still
        // delivering its click.
        reminder.row->deleteLater();
    }
    reminder_rows_.clear();
    reminders_.clear();
    controls_.more_reminders->hide();
    // The card goes with its lines, so whoever fills the list again has to show it, as
    // _refresh_reminders does.
    controls_.reminder_card->hide();
}

void DashboardPage::_refresh_reminders(std::vector<workflows::Reminder> reminders)
{
    _clear_reminders();
    reminders_ = std::move(reminders);
    if (reminders_.empty()) {
        return;
    }
    // Each reload folds the list again, even if the user had opened it.
    reminders_unfolded_ = false;
    show_reminder_rows();
    controls_.reminder_card->show();
}

void DashboardPage::show_reminder_rows()
{
    // With 8 reminders, 5 lines show folded and the button offers the other 3. With 4, all show
    // and the button stays hidden.
    const std::size_t folded_lines = std::min(reminders_.size(), REMINDER_LINES_FOLDED);
    const std::size_t shown = reminders_unfolded_ ? reminders_.size() : folded_lines;
    // A term's start can bring a reminder per instructor: the lines are built
    // only when they are first shown.
    while (reminder_rows_.size() < shown) {
        // The rows are built in the order of the reminders, so the number of rows built is also
        // the index of the next reminder. Nothing may be inserted or removed in between without
        // breaking that.
        add_reminder_row(reminders_[reminder_rows_.size()]);
    }
    // Folding hides the extra rows and keeps them, so unfolding again builds nothing new.
    for (std::size_t index = 0; index < reminder_rows_.size(); ++index) {
        reminder_rows_[index].row->setVisible(index < shown);
    }
    const std::size_t hidden_when_folded = reminders_.size() - folded_lines;
    controls_.more_reminders->setVisible(hidden_when_folded > 0);
    const QString folded_more =
        QStringLiteral("외 %1건").arg(format_amount(static_cast<std::int64_t>(hidden_when_folded)));
    controls_.more_reminders->setText(reminders_unfolded_ ? QStringLiteral("접기") : folded_more);
}

void DashboardPage::add_reminder_row(const workflows::Reminder& reminder)
{
    ReminderRow entry;
    entry.row = new QWidget;
    auto* row = new QHBoxLayout(entry.row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(BUTTON_SPACING);
    entry.text = body_text(qtext(reminder.title) + QStringLiteral(" — ") + qtext(reminder.detail));
    row->addWidget(entry.text, 1);
    // A monthly report without a month has nothing to be recorded under, so it gets the hint like
    // the other kinds.
    if (reminder.kind == workflows::KIND_MONTHLY_REPORT && reminder.year_month) {
        entry.acknowledge = _secondary(QStringLiteral("신고 완료"));
        // A copy, because the click ends in refresh, which clears reminders_ while
        // _acknowledge_monthly is still using the month for its message. A reference into the
        // reminder would dangle by then.
        const std::string month = *reminder.year_month;
        connect(entry.acknowledge, &QPushButton::clicked, this,
                [this, month] { run_action([this, month] { _acknowledge_monthly(month); }); });
        row->addWidget(entry.acknowledge);
    } else {
        entry.hint = section_hint(QStringLiteral("강사 관리에서 체크"));
        entry.hint->setWordWrap(false);
        row->addWidget(entry.hint);
    }
    reminder_list_->addWidget(entry.row);
    if (entry.acknowledge != nullptr) {
        // Made after the rest of the page, the button would come last in the
        // Tab order: it goes where it shows, after the buttons above it.
        QWidget* before = controls_.refresh;
        for (const ReminderRow& earlier : reminder_rows_) {
            if (earlier.acknowledge != nullptr) {
                before = earlier.acknowledge;
            }
        }
        // The new row isn't in reminder_rows_ yet, so the loop found the last button above it, or
        // the refresh button if there is none. The second call keeps the unfold button behind the
        // newest one.
        QWidget::setTabOrder(before, entry.acknowledge);
        QWidget::setTabOrder(entry.acknowledge, controls_.more_reminders);
    }
    reminder_rows_.push_back(entry);
}

void DashboardPage::_acknowledge_monthly(const std::string& month)
{
    // Recorded before the reload, so that the new list is read with the acknowledgement in place.
    // If this throws, the reminder stays on the page.
    require_repository().acknowledge_work(workflows::KIND_MONTHLY_REPORT, month);
    announce_data_change();
    refresh();
    // Comes last because refresh writes its own status text, which would replace this
    // confirmation.
    set_status(status(), qtext(month) + QStringLiteral(" 월보수 신고를 완료로 표시했습니다."), StatusKind::success);
}

void DashboardPage::open_instructor_history(const QModelIndex& index)
{
    // The context-menu key passes the current index, which is invalid when no row is current.
    if (!index.isValid()) {
        return;
    }
    // Looked up by instructor id and not by row, since balance_by_id_ knows nothing of the table's
    // order. An id that isn't in the map opens nothing.
    const auto found = balance_by_id_.find(balance_model_->record(source_row(index)).instructor_id);
    if (found == balance_by_id_.end()) {
        return;
    }
    auto* dialog = new InstructorHistoryDialog(require_repository(), found->second, dialogs(), this);
    // open() returns at once while the dialog stays up, so it can't live on the stack; it deletes
    // itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void DashboardPage::save_selected_statement()
{
    // A row the filters hide is no longer selected.
    const int row = selected_source_row(controls_.table);
    if (row < 0) {
        throw FieldError("statement_instructor_required", controls_.table);
    }
    const storage::InsuranceRepository& repository = require_repository();
    // Taken once, so the suggested file name and the statement carry the same date even if
    // midnight passes while the dialog is open.
    const Date issue_date = repository.today();
    // Read before the path is asked for: the suggestion needs the instructor's name, and a failed
    // read ends the action before the user has chosen a file.
    const StatementToSave saved = read_statement_to_save(repository, balance_model_->record(row).instructor_id);
    const auto path = ask_statement_path(dialogs(), this, saved.statement.name, issue_date);
    if (!path) {
        return;
    }
    excel::write_settlement_statement(*path, saved.statement, saved.organization, issue_date);
    set_status(status(), QStringLiteral("명세서를 저장했습니다. ") + text_from_path(*path), StatusKind::success);
}

void DashboardPage::save_outstanding_statements()
{
    // Works from the list last loaded, whatever the search or the view hides at the moment.
    const std::vector<std::int64_t> ids = workflows::instructors_with_outstanding_balance(balances_);
    if (ids.empty()) {
        set_status(status(), QStringLiteral("잔액이 남은 강사가 없습니다."));
        return;
    }
    const auto folder = dialogs().choose_folder(this, QStringLiteral("명세서 저장 폴더 선택"), QString());
    if (!folder) {
        return;
    }
    const storage::InsuranceRepository& repository = require_repository();
    const Date issue_date = repository.today();
    const std::filesystem::path directory = path_from_text(*folder);
    const ProgressTask task{QStringLiteral("명세서 일괄 저장"),
                            QStringLiteral("잔액이 남은 강사 %1명의 명세서를 저장하고 있습니다.")
                                .arg(format_amount(static_cast<std::int64_t>(ids.size()))),
                            true};
    // Stopping keeps the statements written so far: each is a whole file.
    const std::size_t written = run_with_progress(this, task, [&](Progress& progress) {
        // Opened inside the task, so the session is held only for the writing and not while the
        // folder dialog waits for an answer.
        storage::ReadSession session = repository.read_session();
        const std::string organization = organization_name(session);
        return workflows::save_settlement_statements(repository, session, ids, directory, organization, issue_date,
                                                     progress);
    });
    const QString count = format_amount(static_cast<std::int64_t>(written));
    // A smaller count means the run was stopped: 3 written of 10 is reported as stopped after 3,
    // without the success colour.
    if (written < ids.size()) {
        set_status(status(), QStringLiteral("명세서 %1개를 저장하고 멈췄습니다.").arg(count));
        return;
    }
    set_status(status(), QStringLiteral("명세서 %1개를 저장했습니다.").arg(count), StatusKind::success);
}

void DashboardPage::save_period_summary()
{
    const storage::InsuranceRepository& repository = require_repository();
    const domain::YearMonth start = selected_month(controls_.summary_start);
    const domain::YearMonth end = selected_month(controls_.summary_end);
    // The totals are worked out before the file dialog, so a period that fails does so before the
    // user has picked a name. Cancelling the dialog then only discards the result.
    const workflows::PeriodSummary summary =
        run_with_progress(this, {QStringLiteral("기간 집계"), QStringLiteral("기간의 보험료를 집계하고 있습니다.")},
                          [&](Progress&) { return workflows::summarize_period(repository, start, end); });
    const auto chosen = dialogs().save_file(
        this, QStringLiteral("기간 집계 저장"),
        QStringLiteral("보험정산집계_%1_%2.xlsx").arg(qtext(start.text()), qtext(end.text())), excel_file_filter());
    if (!chosen) {
        return;
    }
    const std::filesystem::path output = path_from_text(*chosen);
    // The summary is captured by reference and stays valid, as run_with_progress hands back the
    // finished result before this function goes on.
    run_with_progress(this, {QStringLiteral("기간 집계 저장"), QStringLiteral("기간 집계를 저장하고 있습니다.")},
                      [&](Progress&) { excel::write_period_summary(output, summary); });
    set_status(status(), QStringLiteral("기간 집계를 저장했습니다."), StatusKind::success);
}

} // namespace orvane::ui
