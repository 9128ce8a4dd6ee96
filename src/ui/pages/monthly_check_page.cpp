/*
 * Runs the check for one month and shows it as three counts and a table of findings. The
 * constructor builds the controls and an empty model. After that the run button and a return to
 * the page both go through check(), which gets the month, runs the workflow and fills the table,
 * the cards and the status line. A failure or a data reset goes through clear_results(), which
 * puts the page back as it was before a check. checked_month_ is set only once the workflow has
 * returned, and while it is empty, activating the page checks nothing.
 */
#include "ui/pages/monthly_check_page.h"

#include "ui/common/card_grid_layout.h"
#include "ui/common/data_table.h"
#include "ui/common/error_messages.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/sections.h"
#include "ui/common/status.h"
#include "ui/pages/page_widgets.h"
#include "ui/theme.h"
#include "workflows/monthly_check.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvane::ui {

namespace {

// The order follows the list in finding_columns(). DETAIL is handed to fit_view_columns() as a
// column index, so a column added or moved there has to be moved here as well.
enum FindingColumn { SEVERITY, LABEL, TARGET, INSURANCE, AMOUNT, DETAIL };

const QString NOT_RUN_TEXT = QStringLiteral("아직 점검하지 않았습니다.\n대상월을 확인하고 '점검 실행'을 누르세요.");
const QString ALL_CLEAR_TEXT = QStringLiteral("점검할 항목이 없습니다. 이 달의 지급·신고·고지가 서로 맞습니다.");

QString count_text(std::int64_t count)
{
    return format_amount(count) + QStringLiteral("건");
}

void show_count(const MetricCard& card, std::int64_t count)
{
    set_metric_text(card.value, count_text(count));
    // The line under the figure still holds the "점검 전" that _clear_metrics() put there.
    card.meta->clear();
    set_metric_tone(card.value, count > 0 ? MetricTone::open : MetricTone::settled);
}

// Without an instructor name the cell is a dash, even if the finding has a course. A missing or
// empty course is left out, so no separator trails the name.
QString finding_target(const workflows::MonthlyCheckFinding& finding)
{
    if (!finding.instructor_name) {
        return QStringLiteral("—");
    }
    QString target = qtext(*finding.instructor_name);
    if (finding.course && !finding.course->empty()) {
        target += QStringLiteral(" · ") + qtext(*finding.course);
    }
    return target;
}

QString finding_insurance(const workflows::MonthlyCheckFinding& finding)
{
    if (!finding.insurance_type) {
        return QStringLiteral("—");
    }
    // Any type other than EMPLOYMENT is shown as 산재보험, so a third insurance type would need its
    // own case here.
    return *finding.insurance_type == workflows::InsuranceType::EMPLOYMENT ? QStringLiteral("고용보험")
                                                                           : QStringLiteral("산재보험");
}

std::vector<RecordColumn<workflows::MonthlyCheckFinding>> finding_columns()
{
    using Row = workflows::MonthlyCheckFinding;
    const auto text = [](std::string_view value) { return qtext(std::string(value)); };
    // The amount column has two functions: one gives the text, the other the plain number. An
    // absent amount is a dash in the text but 0 in the number, where it can't be told from a real
    // 0.
    return {
        {QStringLiteral("구분"), [text](const Row& row) { return text(workflows::severity_label(row.severity)); }},
        {QStringLiteral("항목"), [text](const Row& row) { return text(workflows::finding_label(row.code)); }},
        {QStringLiteral("대상"), [](const Row& row) { return finding_target(row); }},
        {QStringLiteral("보험"), [](const Row& row) { return finding_insurance(row); }},
        {QStringLiteral("금액"),
         [](const Row& row) { return row.amount ? format_amount(*row.amount) : QStringLiteral("—"); },
         ColumnKind::number, [](const Row& row) { return QVariant::fromValue<qlonglong>(row.amount.value_or(0)); }},
        {QStringLiteral("설명"), [text](const Row& row) { return text(workflows::finding_detail(row.code)); }},
    };
}

} // namespace

MonthlyCheckPage::MonthlyCheckPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent)
    : RepositoryPage(repository, dialogs, parent)
{
    // The section builders fill controls_ through this reference. They have to run inside
    // surface(), because c.run is connected further down in this constructor.
    Controls& c = controls_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SECTION_GAP);

    // Each section's body is built in its frame, so nothing is moved under
    // the style sheet once built.
    const auto build_month = [this, &c](QWidget* frame) {
        auto* month_host = new QWidget(frame);
        auto* month_row = new QHBoxLayout(month_host);
        month_row->setContentsMargins(0, 0, 0, 0);
        month_row->setSpacing(BUTTON_SPACING);
        c.month = month_edit(today());
        c.run = _primary(QStringLiteral("점검 실행"));
        month_row->addWidget(field_label(QStringLiteral("대상월"), c.month));
        month_row->addWidget(c.month);
        month_row->addStretch(1);
        month_row->addWidget(c.run);
        press_on_enter(month_host, c.run);
        return month_host;
    };
    layout->addWidget(surface(this, QStringLiteral("점검 대상월"), build_month));

    const auto build_cards = [&c](QWidget* frame) {
        auto* cards_host = new QWidget(frame);
        auto* cards = new CardGridLayout(cards_host, LEAST_CARD_WIDTH);
        c.missing = metric_card(QStringLiteral("누락 의심"));
        c.attention = metric_card(QStringLiteral("확인 필요"));
        c.progress = metric_card(QStringLiteral("진행 상태"));
        for (const MetricCard* card : {&c.missing, &c.attention, &c.progress}) {
            cards->addWidget(card->card);
        }
        return cards_host;
    };
    layout->addWidget(surface(this, QStringLiteral("점검 결과 요약"), build_cards));

    // The model has to exist before build_table runs, since that hands findings_ to the view. The
    // page is its parent and deletes it.
    findings_ = new RecordTableModel<workflows::MonthlyCheckFinding>(finding_columns(), this);
    const auto build_table = [this, &c](QWidget* frame) {
        c.table = data_view(new QTableView(frame), findings_, NOT_RUN_TEXT);
        c.table->setAccessibleName(QStringLiteral("점검 결과 표"));
        // The explanations are sentences: they wrap rather than scroll sideways.
        fit_view_columns(c.table, {}, DETAIL);
        return c.table;
    };
    layout->addWidget(surface(this, QStringLiteral("점검 결과"), build_table), 1);

    connect(c.run, &QPushButton::clicked, this, [this] { run_check(); });
    // The cards are all that is left to set: the model is still empty and the table was built with
    // NOT_RUN_TEXT.
    _clear_metrics();
}

void MonthlyCheckPage::run_check()
{
    // The field is read inside check(), so a month that can't be read ends in the same catch as a
    // failed check.
    check([this] { return selected_month(controls_.month); });
}

void MonthlyCheckPage::on_activated()
{
    // Findings shown from before another page changed the register are checked again.
    if (checked_month_) {
        // This repeats the month whose findings are shown, not the one now in the field. If March
        // was checked and the field was then changed to April without a run, coming back checks
        // March again. The month is captured by value, so the function does not depend on
        // checked_month_, which a failure resets.
        check([month = *checked_month_] { return month; });
    }
}

void MonthlyCheckPage::check(const std::function<domain::YearMonth()>& month)
{
    try {
        const domain::YearMonth checked = month();
        const workflows::MonthlyCheckResult result = workflows::run_monthly_check(require_repository(), checked);
        // Nothing on the page has changed up to here, so an exception from the month or the
        // workflow leaves no mix of old and new results.
        checked_month_ = checked;
        // From now on an empty table means a month without findings, so the text for a check not
        // yet run must go.
        empty_state_label(controls_.table)->setText(ALL_CLEAR_TEXT);
        findings_->set_records(result.findings);
        show_count(controls_.missing, result.missing_count);
        show_count(controls_.attention, result.attention_count);
        show_count(controls_.progress, result.progress_count);
        if (result.findings.empty()) {
            set_status(status(), QStringLiteral("점검할 항목이 없습니다."), StatusKind::success);
        } else {
            set_status(status(),
                       QStringLiteral("점검을 마쳤습니다. 누락 의심 %1 · 확인 필요 %2 · 진행 상태 %3")
                           .arg(count_text(result.missing_count), count_text(result.attention_count),
                                count_text(result.progress_count)),
                       StatusKind::warning);
        }
    } catch (...) {
        // Results of an earlier check go too, so they don't stand beside the failure message. This
        // also empties checked_month_, so a failed check is not repeated each time the page is
        // activated.
        clear_results();
        show_failure(std::current_exception());
    }
}

void MonthlyCheckPage::on_data_reset()
{
    // The checked month is forgotten along with the findings, so coming back to the page runs
    // nothing until the user asks for a check.
    clear_results();
}

void MonthlyCheckPage::_clear_metrics()
{
    // No figure before a check: a green 0건 would read as a clean month.
    for (const MetricCard* card : {&controls_.missing, &controls_.attention, &controls_.progress}) {
        set_metric_text(card->value, QStringLiteral("—"));
        card->meta->setText(QStringLiteral("점검 전"));
        set_metric_tone(card->value, MetricTone::neutral);
    }
}

void MonthlyCheckPage::clear_results()
{
    checked_month_.reset();
    empty_state_label(controls_.table)->setText(NOT_RUN_TEXT);
    findings_->set_records({});
    _clear_metrics();
}

} // namespace orvane::ui
