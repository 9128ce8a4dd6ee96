/*
 * Builds a modal window with one instructor's monthly insurance deductions and payments, and
 * writes that instructor's statement to a workbook. The constructor reads the history once and
 * hands it to a table model whose columns come from history_columns. The repository and the
 * dialogs are held as references, so both must outlive the window. Saving reads its own data
 * again, so the statement does not depend on the rows on screen.
 */
#include "ui/pages/instructor_history_dialog.h"

#include "excel/settlement_statement.h"
#include "storage/repository.h"
#include "ui/common/data_table.h"
#include "ui/common/error_messages.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/path_text.h"
#include "ui/common/record_table_model.h"
#include "ui/common/status.h"
#include "ui/common/wrapped_label.h"
#include "ui/pages/page_widgets.h"
#include "ui/pages/statement_files.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace orvane::ui {

namespace {

constexpr int HISTORY_TABLE_MIN_HEIGHT = 140;

// The four amount columns differ only in header and field, so a pointer to member picks the field
// and one lambda builds the column.
std::vector<RecordColumn<workflows::InstructorInsuranceHistoryRow>> history_columns()
{
    using Row = workflows::InstructorInsuranceHistoryRow;
    // Each amount column carries the figure twice, as formatted text and as a plain number in a
    // QVariant, so the number stays available without parsing the text back.
    const auto amount = [](const QString& header, std::int64_t Row::*field) {
        return RecordColumn<Row>{header, [field](const Row& row) { return format_amount(row.*field); },
                                 ColumnKind::number,
                                 [field](const Row& row) { return QVariant::fromValue<qlonglong>(row.*field); },
                                 [](const Row&) { return QColor(QString::fromLatin1(CHARCOAL)); }};
    };
    return {
        {QStringLiteral("대상월"),
         [](const Row& row) {
             // The opening balance is a running total up to the end of its month, not that month's
             // own movement, so its row gets a longer label around the same month text.
             const QString month = qtext(row.year_month.text());
             return row.is_opening ? QStringLiteral("도입 전 누계 · %1 말").arg(month) : month;
         }},
        amount(QStringLiteral("고용 공제"), &Row::employment_deducted),
        amount(QStringLiteral("고용 납부"), &Row::employment_paid),
        amount(QStringLiteral("산재 공제"), &Row::industrial_deducted),
        amount(QStringLiteral("산재 납부"), &Row::industrial_paid),
    };
}

} // namespace

// The history is read through record_.instructor_id because the parameter has already been moved
// from. This relies on record_ being declared before history_, since members are initialised in
// declaration order.
InstructorHistoryDialog::InstructorHistoryDialog(const storage::InsuranceRepository& repository,
                                                 workflows::InstructorBalance record, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), repository_(repository), record_(std::move(record)), dialogs_(dialogs),
      history_(workflows::list_instructor_insurance_history(repository, record_.instructor_id))
{
    const QString name = qtext(record_.name);
    setWindowTitle(name + QStringLiteral(" 보험 공제·납부 내역"));
    setModal(true);
    resize(760, 500);
    setMinimumSize(660, 400);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto* title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(title);
    layout->addWidget(body_text(
        qtext(record_.course) + QStringLiteral(" · 월별 고용·산재보험 공제액과 공단 고지 납부액입니다."), this));

    auto* model = new RecordTableModel<workflows::InstructorInsuranceHistoryRow>(history_columns(), this);
    model->set_records(history_);
    table_ = data_view(new QTableView(this), model, QStringLiteral("공제 또는 납부 내역이 없습니다."));
    fit_view_columns(table_, {0});
    table_->setAccessibleName(name + QStringLiteral(" 월별 보험 공제·납부 내역"));
    // The business table's usual height would push the hint and the buttons
    // over it at the dialog's smallest size.
    table_->setMinimumHeight(HISTORY_TABLE_MIN_HEIGHT);
    layout->addWidget(table_, 1);

    // With rows present no hint is created and empty_hint_ stays null, so callers of empty_hint()
    // must check it.
    if (history_.empty()) {
        empty_hint_ = new WrappedLabel(QStringLiteral("월 지급·공제와 고지내역 업로드를 확인하세요."), this);
        empty_hint_->setObjectName(QStringLiteral("statusNeutral"));
        layout->addWidget(empty_hint_);
    }

    saved_note_ = status_label(this);
    saved_note_->hide();
    layout->addWidget(saved_note_);

    save_button_ = _secondary(QStringLiteral("명세서 저장"), this);
    close_button_ = _secondary(QStringLiteral("닫기"), this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(BUTTON_SPACING);
    buttons->addStretch(1);
    buttons->addWidget(save_button_);
    buttons->addWidget(close_button_);
    layout->addLayout(buttons);

    // The table would otherwise take the focus and frame its first cell.
    close_button_->setFocus();

    connect(save_button_, &QPushButton::clicked, this, [this] { save_statement(); });
    connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);
}

void InstructorHistoryDialog::save_statement()
{
    try {
        // One date is taken up front and used both for the path question and inside the workbook,
        // so the two agree even if midnight passes while the file dialog is open.
        const Date issue_date = repository_.today();
        const auto path = ask_statement_path(dialogs_, this, record_.name, issue_date);
        if (!path) {
            return;
        }
        // The statement is read after a path has been chosen, so a cancelled dialog costs no read
        // and leaves the earlier note as it was.
        const StatementToSave saved = read_statement_to_save(repository_, record_.instructor_id);
        excel::write_settlement_statement(*path, saved.statement, saved.organization, issue_date);
        set_status(saved_note_, QStringLiteral("명세서를 저장했습니다. ") + text_from_path(*path), StatusKind::success);
        saved_note_->show();
    } catch (...) {
        // Failures end here as a warning, because an exception must not travel out of a slot into
        // Qt's event loop.
        dialogs_.warn(this, QStringLiteral("명세서 저장"), friendly_error(std::current_exception()));
    }
}

} // namespace orvane::ui
