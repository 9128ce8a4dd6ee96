/*
 * Builds the form for a month's report, shows the rows that would be filed, and writes the
 * workbook. The constructor lays out the conditions, the warning and the preview table, then
 * connects the buttons. Preview and generation each take the month from the same field and go to
 * storage on their own, so generating needs no earlier preview and does not use the rows on
 * screen. Both run through a shared wrapper that turns a missing expense rate into an offer to add
 * one.
 */
#include "ui/pages/report_tab.h"

#include "common/dates.h"
#include "storage/repository.h"
#include "ui/common/data_table.h"
#include "ui/common/field_error.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/path_text.h"
#include "ui/common/progress_run.h"
#include "ui/common/sections.h"
#include "ui/common/status.h"
#include "ui/common/wrapped_label.h"
#include "ui/pages/page_widgets.h"
#include "ui/pages/statement_files.h"
#include "ui/theme.h"
#include "workflows/reporting.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace orvane::ui {

namespace {

// The values are column positions and must keep the order of the list in preview_columns. A column
// inserted before the name there would shift NAME, which the constructor passes to
// fit_view_columns.
enum SourceColumn { NAME, BIRTH_DATE, OCCUPATION, QUALIFICATION_DATE, GROSS, REPORT_AMOUNT };

QString date_text(const Date& date)
{
    return qtext(format_date(date));
}

// The birth date is dereferenced without a check, so a row may enter the model only after preview
// has made sure it has one. The qualification date may be absent and then gets its own text.
std::vector<RecordColumn<ReportTab::PreviewRow>> preview_columns()
{
    using Row = ReportTab::PreviewRow;
    // Keeps the amount as a number beside its formatted text. Compared as text, 1000000 would come
    // before 900000; as qlonglong values they compare by size.
    const auto amount_key = [](std::int64_t value) { return QVariant::fromValue<qlonglong>(value); };
    return {
        {QStringLiteral("강사"), [](const Row& row) { return qtext(row.source.name); }},
        {QStringLiteral("생년월일"), [](const Row& row) { return date_text(*row.source.birth_date); }},
        {QStringLiteral("직종"),
         [](const Row& row) { return QString::number(domain::occupation_code_value(row.source.occupation_code)); },
         ColumnKind::number},
        {QStringLiteral("취득일"),
         [](const Row& row) {
             return row.source.qualification_date ? date_text(*row.source.qualification_date)
                                                  : QStringLiteral("해당 없음");
         }},
        {QStringLiteral("지급액"), [](const Row& row) { return format_amount(row.source.gross_payment.value()); },
         ColumnKind::number, [amount_key](const Row& row) { return amount_key(row.source.gross_payment.value()); }},
        {QStringLiteral("신고 월보수"), [](const Row& row) { return format_amount(row.report_amount.value()); },
         ColumnKind::number, [amount_key](const Row& row) { return amount_key(row.report_amount.value()); }},
    };
}

} // namespace

// The month goes in without padding: 3 gives "3월 방과후강사 월보수신고.xlsx". The year is not part of the
// name, so the same month of two years gets the same suggestion.
QString suggested_report_file_name(int month)
{
    return QStringLiteral("%1월 방과후강사 월보수신고.xlsx").arg(month);
}

// The order matters: the section builders fill the pointers in controls_, and the connections at
// the end use them. The shipped template path is kept for generate, which falls back to it when no
// other is chosen.
ReportTab::ReportTab(storage::InsuranceRepository* repository, Dialogs& dialogs, QString shipped_template,
                     QWidget* parent)
    : RepositoryPage(repository, dialogs, parent), shipped_template_(std::move(shipped_template))
{
    Controls& c = controls_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SECTION_GAP);
    layout->addWidget(
        help_card(this, QStringLiteral("도움말"), QStringLiteral("신고양식 경로"),
                  {QStringLiteral("고용산재보험노무제공자 월보수액신고"),
                   QStringLiteral("사업장 선택하여 신고해야하는 모든 강사 추가하기(유치원특성화강사포함)"),
                   QStringLiteral("고용산재보험 체크여부확인"), QStringLiteral("입력정보 엑셀 저장(신고용)")}));
    // Each section's body is built in its frame, so nothing is moved under
    // the style sheet once built.
    layout->addWidget(
        surface(this, QStringLiteral("신고 조건"), [this](QWidget* frame) { return build_conditions(frame); }));

    c.warning =
        new WrappedLabel(QStringLiteral("중요: 951 강사는 월보수 신고 전에 취득일자가 공단 신고 내용과 일치하는지 "
                                        "반드시 확인하세요. 981 강사는 취득일 없이 신고합니다."));
    c.warning->setObjectName(QStringLiteral("statusWarning"));
    c.warning->setAccessibleName(QStringLiteral("취득일자 확인 경고"));
    // Reads the text back from the label, so the description and the visible warning cannot differ
    // in wording.
    c.warning->setAccessibleDescription(c.warning->text());
    layout->addWidget(c.warning);

    // Must exist before the table section is built, because build_table hands it to the view. The
    // tab is its parent and so deletes it.
    preview_model_ = new RecordTableModel<PreviewRow>(preview_columns(), this);
    const auto build_table = [this, &c](QWidget* frame) {
        c.table = data_view(new QTableView(frame), preview_model_,
                            QStringLiteral("신고 대상이 없습니다.\n대상월을 확인하고 월보수를 계산하세요."));
        c.table->setAccessibleName(QStringLiteral("신고 대상 표"));
        fit_view_columns(c.table, {NAME});
        grow_with_page(c.table);
        return c.table;
    };
    // The stretch of 1 gives spare height to the table section, as the sections above are added
    // without one.
    layout->addWidget(surface(this, QStringLiteral("신고 대상"), build_table), 1);

    connect(c.select_template, &QPushButton::clicked, this, [this] { run_action([this] { select_template(); }); });
    connect(c.select_output, &QPushButton::clicked, this, [this] { run_action([this] { select_output(); }); });
    connect(c.preview, &QPushButton::clicked, this, [this] { run_report_action([this] { preview(); }); });
    connect(c.generate, &QPushButton::clicked, this, [this] { run_report_action([this] { generate(); }); });
}

// The inner lambda holds the action by reference, so it relies on run_action calling it before
// returning.
void ReportTab::run_report_action(const std::function<void()>& action)
{
    run_action([this, &action] {
        try {
            action();
        } catch (const CodedError& error) {
            // Only this one code is handled here; any other is rethrown unchanged to run_action.
            // Once the offer has been made, the action counts as finished for run_action, and
            // nothing is retried.
            if (error.code() != "expense_rate_missing") {
                throw;
            }
            offer_expense_rate();
        }
    });
}

// The status is set before the question, so the explanation is already on the page if the user
// declines. On consent the signal carries the month as typed, less outer spaces; adding the rate
// is left to whoever receives it.
void ReportTab::offer_expense_rate()
{
    const QString month = controls_.month->text().trimmed();
    const QString missing = QStringLiteral("%1에 적용할 필요경비율이 없어 신고액을 계산할 수 없습니다.").arg(month);
    set_status(status(),
               missing + QStringLiteral(" 설정 화면의 '적용 이력 추가'에서 이 달부터 적용할 비율을 추가하세요."),
               StatusKind::error);
    if (dialogs().confirm(this, QStringLiteral("필요경비율 없음"),
                          missing + QStringLiteral("\n설정 화면에서 필요경비율을 추가하시겠습니까?"))) {
        emit expense_rate_requested(month);
    }
}

// Runs inside the constructor and fills every control except the warning and the table. The grid
// has label, field and button columns, and the field column takes the extra width.
QWidget* ReportTab::build_conditions(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);

    c.month = month_edit(today());
    c.month->setAccessibleName(QStringLiteral("신고월"));
    grid->addWidget(field_label(QStringLiteral("신고월"), c.month), 0, 0);
    grid->addWidget(c.month, 0, 1);

    c.template_path = new QLineEdit;
    c.template_path->setPlaceholderText(QStringLiteral("선택하지 않으면 앱 내장 양식을 사용합니다"));
    c.template_path->setAccessibleName(QStringLiteral("신고 양식"));
    c.select_template = _secondary(QStringLiteral("신고 양식 선택"));
    grid->addWidget(field_label(QStringLiteral("신고 양식"), c.template_path), 1, 0);
    grid->addWidget(c.template_path, 1, 1);
    grid->addWidget(c.select_template, 1, 2);

    grid->addWidget(section_hint(QStringLiteral("선택한 신고 양식을 우선 사용하며, 선택하지 않으면 앱 내장 양식으로 "
                                                "생성합니다.")),
                    2, 1, 1, 2);

    c.output_path = new QLineEdit;
    c.output_path->setAccessibleName(QStringLiteral("저장 위치"));
    // Ties an error code to this field, for an output path that names the template itself. The
    // empty path needs no tie, since generate names the field in its FieldError.
    tie_code_to_field("monthly_report_output_is_template", c.output_path);
    c.select_output = _secondary(QStringLiteral("저장 위치 선택"));
    grid->addWidget(field_label(QStringLiteral("저장 위치"), c.output_path), 3, 0);
    grid->addWidget(c.output_path, 3, 1);
    grid->addWidget(c.select_output, 3, 2);

    c.preview = _secondary(QStringLiteral("신고 미리보기"));
    c.generate = _primary(QStringLiteral("월보수 신고 생성"));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(BUTTON_SPACING);
    actions->addStretch(1);
    actions->addWidget(c.preview);
    actions->addWidget(c.generate);
    grid->addLayout(actions, 4, 0, 1, 3);
    // Enter shows what a month would file; filing stays a click of its own.
    press_on_enter(host, c.preview);
    return host;
}

// A cancelled dialog leaves the earlier path in place. The field can also be typed into, so
// generate reads its text and not the dialog's result.
void ReportTab::select_template()
{
    const auto path =
        dialogs().open_file(this, QStringLiteral("월보수 신고 양식 선택"), QString(), excel_file_filter());
    if (path) {
        controls_.template_path->setText(*path);
    }
}

// The month is read before the dialog opens because the suggested file name depends on it.
void ReportTab::select_output()
{
    const domain::YearMonth month = selected_month(controls_.month);
    const auto path = dialogs().save_file(this, QStringLiteral("월보수 신고 저장"),
                                          suggested_report_file_name(month.month()), excel_file_filter());
    if (path) {
        controls_.output_path->setText(*path);
    }
}

// The new rows stay in a local vector until all have passed, so a failed load or a row without a
// birth date leaves the previous table as it was.
void ReportTab::preview()
{
    const storage::InsuranceRepository& repository = require_repository();
    const domain::YearMonth month = selected_month(controls_.month);
    std::vector<PreviewRow> rows = workflows::load_monthly_report_preview(repository, month);
    // Every row is checked before the table changes; the table shows each birth date.
    for (const PreviewRow& row : rows) {
        if (!row.source.birth_date) {
            throw PageError("monthly_report_source_identity_missing");
        }
    }
    preview_model_->set_records(std::move(rows));
    bring_into_view(controls_.table);
    set_status(status(),
               QStringLiteral("%1명의 신고 내용을 확인했습니다.")
                   .arg(format_amount(static_cast<std::int64_t>(preview_model_->rowCount()))),
               StatusKind::success);
}

// The output path is checked first, before the repository or the month is touched. Text of spaces
// alone counts as empty, as it does for the template, where it selects the shipped one.
void ReportTab::generate()
{
    const QString output = controls_.output_path->text().trimmed();
    if (output.isEmpty()) {
        throw FieldError("monthly_report_output_required", controls_.output_path);
    }
    const storage::InsuranceRepository& repository = require_repository();
    const domain::YearMonth month = selected_month(controls_.month);
    const QString chosen_template = controls_.template_path->text().trimmed();
    const QString template_path = chosen_template.isEmpty() ? shipped_template_ : chosen_template;

    const std::filesystem::path template_file = path_from_text(template_path);
    const std::filesystem::path output_file = path_from_text(output);
    // Everything the work needs has been taken from the fields beforehand, so the callback touches
    // no widget. If it throws, neither the data change nor the success message below is reached.
    const workflows::GeneratedMonthlyReport result = run_with_progress(
        this, {QStringLiteral("월보수 신고서 만들기"), QStringLiteral("신고서를 만들고 있습니다.")}, [&](Progress&) {
            return workflows::generate_monthly_report_from_storage(repository, month, template_file, output_file);
        });
    // The report is recorded, and with it the expense rate it used.
    announce_data_change();
    set_status(status(), QStringLiteral("작업이 완료됐습니다. ") + text_from_path(result.output_path),
               StatusKind::success);
}

// Drops the rows and the output path, which belong to the data that was replaced. The month and
// the chosen template stay as they are.
void ReportTab::on_data_reset()
{
    preview_model_->set_records({});
    controls_.output_path->clear();
}

} // namespace orvane::ui
