/*
 * Collects payment rows typed by hand, pasted or read from a workbook, saves them in one bulk
 * call, and shows a window of the newest saved months. Unsaved rows live in input_model_ and saved
 * lines in history_model_; both take instructor names from the list that load_instructors reads. A
 * save or a cancellation announces the change and then calls reload_ledger, which reads lines and
 * balances again. Opening the page starts the slower balance read in the background and shows the
 * rest without it. Before the rows are judged, saved or replaced, the open cell editor is finished
 * so that its value counts.
 */
#include "ui/pages/payment_page.h"

#include "common/parallel.h"
#include "domain/entities.h"
#include "excel/monthly_payment.h"
#include "storage/repository.h"
#include "ui/common/data_table.h"
#include "ui/common/flow_layout.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/path_text.h"
#include "ui/common/progress_run.h"
#include "ui/common/sections.h"
#include "ui/common/status.h"
#include "ui/pages/instructor_choices.h"
#include "ui/pages/page_widgets.h"
#include "ui/theme.h"
#include "workflows/balances.h"
#include "workflows/clipboard_paste.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include <functional>
#include <future>
#include <unordered_map>

namespace orvane::ui {

namespace {

// Each instructor's employment and industrial balance, for the input rows.
BalanceCache read_balance_cache(const storage::InsuranceRepository& repository, storage::ReadSession& session)
{
    // An instructor missing from this map is shown with zero balances by the input model.
    // Employment comes first in each pair; both halves have the same type, so a swap would compile
    // and show the two insurances the wrong way round.
    BalanceCache balances;
    for (const workflows::InstructorBalance& balance : workflows::summarize_instructor_balances(repository, session)) {
        balances[balance.instructor_id] = {balance.employment_balance(), balance.industrial_balance()};
    }
    return balances;
}

// A long history shows its newest months; earlier ones come a year at a time.
constexpr int HISTORY_MONTHS_STEP = 12;

// These numbers must match the order of the list in history_columns: COURSE picks the column that
// stretches and CANCEL the one that holds the button.
enum HistoryColumn { MONTH, NAME, COURSE, GROSS_PAID, EMPLOYMENT_DEDUCTED, INDUSTRIAL_DEDUCTED, CANCEL };

using SavedPaymentColumn = RecordColumn<PaymentPage::SavedPayment>;

std::vector<SavedPaymentColumn> history_columns()
{
    using Row = PaymentPage::SavedPayment;
    // Builds the amount columns from a header and a member pointer. The pointer is copied into the
    // inner functions, which are called long after this one has returned. One gives the formatted
    // text, the other the plain number behind it.
    const auto amount = [](const QString& header, std::int64_t storage::MonthlyPaymentRecord::*field) {
        return SavedPaymentColumn{header, [field](const Row& row) { return format_amount(row.line.*field); },
                                  ColumnKind::number,
                                  [field](const Row& row) { return QVariant::fromValue<qlonglong>(row.line.*field); }};
    };
    return {
        {QStringLiteral("대상월"), [](const Row& row) { return qtext(row.line.year_month); }},
        {QStringLiteral("강사"), [](const Row& row) { return row.name; }},
        {QStringLiteral("강좌"), [](const Row& row) { return row.course; }},
        amount(QStringLiteral("실제 지급액"), &storage::MonthlyPaymentRecord::gross_payment_amount),
        amount(QStringLiteral("고용 공제"), &storage::MonthlyPaymentRecord::employment_deduction),
        amount(QStringLiteral("산재 공제"), &storage::MonthlyPaymentRecord::industrial_deduction),
        {QStringLiteral("반영 취소"),
         [](const Row&) { return QStringLiteral("취소"); },
         ColumnKind::action,
         {},
         {},
         [](const Row& row) {
             // The button shows the same word on every row, so this text tells the rows apart by
             // instructor and month.
             return row.name + QStringLiteral(" ") + qtext(row.line.year_month) + QStringLiteral(" 지급·공제 취소");
         }},
    };
}

} // namespace

PaymentPage::PaymentPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent)
    : RepositoryPage(repository, dialogs, parent), history_months_(HISTORY_MONTHS_STEP)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SECTION_GAP);
    layout->addWidget(help_card(
        this, QStringLiteral("도움말"),
        QStringLiteral("엑셀이나 급여대장에서 표를 복사해 입력 행을 채웁니다. 이 단계에서는 저장하지 않습니다."),
        {QStringLiteral("열 순서대로 복사한다. 성명, 지급액, 고용공제, 산재공제. 동명이인이 있으면 성명, 강좌, "
                        "지급액, 고용공제, 산재공제."),
         QStringLiteral("복사한 표 넣기를 누르거나 Ctrl+V를 누른다."),
         QStringLiteral("강사 칸이 비었으면 목록에서 고르고, 입력 행 모두 저장으로 확정한다.")}));
    // A focused text editor claims Ctrl+V before a page shortcut sees it, so the editors are
    // watched by this filter instead. It has to exist before the input section is built, which
    // hands it the month editor and passes it to the table.
    editor_paste_ = new SpreadsheetPasteFilter([this] { paste_from_clipboard(); }, this);
    // The instructors are read when the page is first shown.
    instructor_choices_ = new InstructorChoiceModel(this);
    // The choice list comes first because the input model connects to it in its constructor and
    // looks up ids in it from then on.
    input_model_ = new PaymentInputModel(instructor_choices_, this);
    // Each section's body is built in its frame, so nothing is moved under
    // the style sheet once built.
    layout->addWidget(surface(this, QStringLiteral("월 지급·공제 행 입력"),
                              [this](QWidget* frame) { return build_input_section(frame); }));

    history_model_ = new RecordTableModel<SavedPayment>(history_columns(), this);
    layout->addWidget(surface(this, QStringLiteral("저장된 지급자료 전체 이력"),
                              [this](QWidget* frame) { return build_history_section(frame); }),
                      1);

    auto* paste = new QShortcut(QKeySequence::Paste, this);
    // The shortcut acts only while the focus is on this page or inside it, so Ctrl+V elsewhere in
    // the window is left alone.
    paste->setContext(Qt::WidgetWithChildrenShortcut);
    connect(paste, &QShortcut::activated, this, [this] { paste_from_clipboard(); });

    // This comes last because adding a row also scrolls input_view_, which exists only once the
    // input section is built.
    add_input_row();
}

PaymentPage::~PaymentPage()
{
    // The month editor loses focus while the widget tree is torn down; its
    // editingFinished must not reach a page that is already half destroyed.
    controls_.month->disconnect(this);
}

QWidget* PaymentPage::build_history_section(QWidget* parent)
{
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The model is attached before the columns are fitted and the button is placed, as both
    // address columns by number.
    controls_.history = data_view(new QTableView(host), history_model_,
                                  QStringLiteral("저장된 지급자료가 없습니다.\n위에서 행을 입력하거나 "
                                                 "작성한 엑셀을 불러오세요."));
    controls_.history->setAccessibleName(QStringLiteral("저장된 지급·공제 내역 표"));
    fit_view_columns(controls_.history, {COURSE});
    grow_with_page(controls_.history);
    button_column(controls_.history, CANCEL, [this](const QModelIndex& index) {
        // The row is turned into a payment id at the moment of the click, so the cancellation does
        // not depend on the row keeping its place while the question is open.
        cancel_saved_payment(history_model_->record(index.row()).line.id);
    });
    layout->addWidget(controls_.history, 1);
    auto* range_row = new QHBoxLayout;
    range_row->setSpacing(BUTTON_SPACING);
    controls_.history_range = section_hint(QString());
    controls_.older_history = _secondary(QStringLiteral("이전 12개월 더 보기"));
    // The button stays hidden until show_saved_lines learns that older months exist.
    controls_.older_history->hide();
    range_row->addWidget(controls_.history_range, 1);
    range_row->addWidget(controls_.older_history);
    layout->addLayout(range_row);
    connect(controls_.older_history, &QPushButton::clicked, this,
            [this] { run_action([this] { show_older_history(); }); });
    return host;
}

QWidget* PaymentPage::build_input_section(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    c.month = month_edit(today());
    // The month field is watched like the cell editors, so Ctrl+V pressed there goes through the
    // same filter.
    editor_paste_->watch(c.month);
    // Both rows wrap onto further lines on a narrow page.
    auto* control_row = new FlowLayout;
    control_row->setSpacing(BUTTON_SPACING);
    auto* month_pair = new QHBoxLayout;
    month_pair->setSpacing(BUTTON_SPACING);
    month_pair->addWidget(field_label(QStringLiteral("지급월"), c.month));
    month_pair->addWidget(c.month);
    control_row->addLayout(month_pair);
    c.download_template = _secondary(QStringLiteral("엑셀 양식 내려받기"));
    c.upload = _secondary(QStringLiteral("작성 엑셀 불러오기"));
    control_row->addWidget(c.download_template);
    control_row->addWidget(c.upload);
    layout->addLayout(control_row);

    // The view is created without a parent; adding it to the layout below gives it one, and with
    // that an owner.
    input_view_ = new PaymentInputView(input_model_, instructor_choices_, editor_paste_,
                                       QStringLiteral("성명·지급액·고용공제·산재공제 순으로 복사한 뒤 ‘복사한 표 "
                                                      "넣기’를 누르세요."));
    input_view_->setMinimumHeight(180);
    button_column(
        input_view_, PaymentInputModel::REMOVE, [this](const QModelIndex& index) { remove_input_row(index.row()); },
        ButtonTone::secondary);
    c.input_table = input_view_;
    c.input_table->setAccessibleName(QStringLiteral("지급·공제 입력 행"));
    layout->addWidget(c.input_table, 1);

    c.add_row = _secondary(QStringLiteral("행 추가"));
    c.paste = _secondary(QStringLiteral("복사한 표 넣기"));
    c.clear_rows = _secondary(QStringLiteral("입력 행 비우기"));
    c.save_all = _primary(QStringLiteral("입력 행 모두 저장"));
    auto* action_row = new FlowLayout;
    action_row->setSpacing(BUTTON_SPACING);
    action_row->addWidget(c.add_row);
    action_row->addWidget(c.paste);
    action_row->addWidget(c.clear_rows);
    action_row->addWidget(c.save_all);
    layout->addLayout(action_row);

    // This signal comes on Enter and also when the field loses focus, so refresh can run without
    // any edit. It only reads the saved lines and leaves the input rows alone.
    connect(c.month, &QLineEdit::editingFinished, this, [this] { run_action([this] { refresh(); }); });
    connect(c.download_template, &QPushButton::clicked, this, [this] { download_template(); });
    connect(c.upload, &QPushButton::clicked, this, [this] { upload_workbook(); });
    // add_input_row and refresh are also called from inside other actions and do not open one
    // themselves, so their connections wrap them. The slots connected directly here call
    // run_action on their own.
    connect(c.add_row, &QPushButton::clicked, this, [this] { run_action([this] { add_input_row(); }); });
    connect(c.paste, &QPushButton::clicked, this, [this] { paste_from_clipboard(); });
    connect(c.clear_rows, &QPushButton::clicked, this, [this] { discard_input_rows(); });
    connect(c.save_all, &QPushButton::clicked, this, [this] { save_rows(); });
    return host;
}

void PaymentPage::load_instructors()
{
    instructors_ = repository() != nullptr ? repository()->list_instructors() : std::vector<domain::InstructorRecord>{};
    // An open instructor box would lose its choice while the list is refilled.
    input_view_->finish_editing();
    // Refilling the list makes the input model check its rows again and clear instructors that are
    // gone. The matcher is rebuilt from the same records, so a paste cannot pick an id the rows
    // would refuse.
    instructor_choices_->set_instructors(instructors_);
    paste_matcher_ = workflows::PastedRowMatcher(instructors_);
}

void PaymentPage::add_input_row(std::optional<std::int64_t> instructor_id, std::int64_t gross, std::int64_t employment,
                                std::int64_t industrial)
{
    // The amounts are checked while the row is being put together, so one beyond the editors'
    // limit throws before the table changes.
    input_model_->append_row(
        {instructor_id, amount_for_editor(gross), amount_for_editor(employment), amount_for_editor(industrial)});
    // Below a long paste the new row would otherwise be out of sight.
    input_view_->show_row(input_model_->rowCount() - 1);
}

void PaymentPage::remove_input_row(int row)
{
    // The editor must be closed while its row still exists; after the removal its cell would be
    // gone or hold another row's data.
    input_view_->finish_editing();
    input_model_->remove_row(row);
}

// Leaves the table without any row; the callers add a blank one afterwards so that there is
// something to type into.
void PaymentPage::clear_input_rows()
{
    input_view_->finish_editing();
    input_model_->replace_rows({});
}

void PaymentPage::discard_input_rows()
{
    run_action([this] {
        input_view_->finish_editing();
        const std::vector<PaymentInputRow>& rows = input_rows();
        // Clearing leaves nothing in place of what was typed, so a chosen
        // instructor alone is worth the question too.
        const bool nothing_typed =
            rows.empty() || (rows.size() == 1 && !_input_rows_need_replace_confirm() && !rows.front().instructor_id);
        if (!nothing_typed) {
            const QString question =
                QStringLiteral("저장하지 않은 입력 행 %1개를 모두 지웁니다. 계속하시겠습니까?").arg(rows.size());
            if (!dialogs().confirm(this, QStringLiteral("입력 행 비우기 확인"), question)) {
                set_status(status(), QStringLiteral("입력 행 비우기를 취소했습니다."));
                return;
            }
        }
        clear_input_rows();
        add_input_row();
        set_status(status(), QStringLiteral("입력 행을 비웠습니다."), StatusKind::success);
    });
}

void PaymentPage::replace_input_rows(std::vector<PaymentInputRow> rows)
{
    // Every amount is checked before the current rows are dropped.
    for (const PaymentInputRow& row : rows) {
        // Called only for the exception it may throw; the narrowed results are dropped, because
        // the rows keep their amounts as 64-bit numbers.
        amount_for_editor(row.gross);
        amount_for_editor(row.employment);
        amount_for_editor(row.industrial);
    }
    input_view_->finish_editing();
    input_model_->replace_rows(std::move(rows));
}

void PaymentPage::save_rows()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        // The repository and the month are settled before any row is read, so an exception from
        // either leaves the input as it was.
        const domain::YearMonth month = selected_month(controls_.month);
        input_view_->finish_editing();
        std::vector<domain::MonthlyPayment> payments;
        payments.reserve(input_rows().size());
        for (const PaymentInputRow& row : input_rows()) {
            if (!row.instructor_id) {
                // Each earlier row added one payment, so the size is the index of the row at hand:
                // with rows 0 and 1 complete it is 2, reported to the user as row 3. Returning
                // here means that nothing is saved, not even the complete rows.
                show_row_without_instructor(static_cast<int>(payments.size()));
                return;
            }
            payments.push_back({
                .instructor_id = *row.instructor_id,
                .year_month = month,
                .gross_payment = domain::WonAmount(row.gross),
                .employment_deduction = domain::WonAmount(row.employment),
                .industrial_deduction = domain::WonAmount(row.industrial),
            });
        }
        // If this throws, everything below is skipped and the typed rows stay in the table for
        // another attempt.
        repository.save_monthly_payments_bulk(payments);
        announce_data_change();
        // The rows are dropped only after the save has returned. The count in the message comes
        // from `payments`, since the table holds just the new blank row by then.
        clear_input_rows();
        add_input_row();
        reload_ledger();
        set_status(status(),
                   QStringLiteral("월 지급·공제 %1개 행을 저장했습니다.")
                       .arg(format_amount(static_cast<std::int64_t>(payments.size()))),
                   StatusKind::success);
    });
}

// Decides whether replacing the rows would lose typed amounts. No row never asks and several rows
// always do, even blank ones. A single row, the state the page starts in, asks only if one of its
// amounts is not zero; a chosen instructor alone does not count here.
bool PaymentPage::_input_rows_need_replace_confirm() const
{
    const std::vector<PaymentInputRow>& rows = input_rows();
    if (rows.size() != 1) {
        return rows.size() > 1;
    }
    const PaymentInputRow& row = rows.front();
    return row.gross != 0 || row.employment != 0 || row.industrial != 0;
}

void PaymentPage::show_row_without_instructor(int row)
{
    // The clerk lands in the row's instructor cell, its list at hand.
    set_status(
        status(),
        QStringLiteral("입력 %1행에 강사가 없습니다. 강사 칸에서 강사를 고르거나, 필요 없는 행이면 행을 지우세요.")
            .arg(row + 1),
        StatusKind::error);
    const QModelIndex cell = input_model_->index(row, PaymentInputModel::INSTRUCTOR);
    input_view_->scrollTo(cell);
    // Moving to another cell starts editing it, because the view lists a change of the current
    // cell among its edit triggers.
    input_view_->setCurrentIndex(cell);
    input_view_->setFocus(Qt::OtherFocusReason);
}

void PaymentPage::paste_from_clipboard()
{
    run_action([this] {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QString text = clipboard != nullptr ? clipboard->text() : QString();
        const std::vector<workflows::PastedPaymentRow> pasted =
            workflows::parse_pasted_payment_rows(text.toStdString());
        // The amounts are checked before the question is asked, so nobody agrees to give up the
        // current rows for a table that is then refused.
        for (const workflows::PastedPaymentRow& row : pasted) {
            amount_for_editor(row.gross_payment);
            amount_for_editor(row.employment_deduction);
            amount_for_editor(row.industrial_deduction);
        }
        input_view_->finish_editing();
        if (_input_rows_need_replace_confirm()) {
            const QString question = QStringLiteral("지금 입력 중인 %1행을 복사한 표로 바꿉니다. 아직 저장하지 않은 "
                                                    "값은 사라집니다.")
                                         .arg(input_rows().size());
            if (!dialogs().confirm(this, QStringLiteral("복사한 표 넣기 확인"), question)) {
                set_status(status(), QStringLiteral("복사한 표 넣기를 취소했습니다."));
                return;
            }
        }
        // Matching uses the instructors from the last load_instructors, the same list the
        // instructor cells offer.
        const std::vector<workflows::MatchedPastedRow> matched = paste_matcher_.match(pasted);
        std::vector<PaymentInputRow> rows;
        rows.reserve(matched.size());
        std::size_t unmatched = 0;
        for (const workflows::MatchedPastedRow& match : matched) {
            // A row that matched nobody is kept with its amounts and an empty instructor cell, and
            // save_rows stops at it until one is chosen. If 2 of 5 pasted rows stay unmatched, all
            // 5 go into the table and the message names the 2.
            rows.push_back({match.instructor_id, match.row.gross_payment, match.row.employment_deduction,
                            match.row.industrial_deduction});
            unmatched += match.instructor_id ? 0 : 1;
        }
        // Taken before the rows are moved away, after which their size can no longer be relied on.
        const std::size_t count = rows.size();
        replace_input_rows(std::move(rows));
        QString message = QStringLiteral("클립보드에서 %1행을 불러왔습니다. ").arg(count);
        message += unmatched > 0 ? QStringLiteral("연결되지 않은 행 %1개를 확인한 뒤 저장하세요.").arg(unmatched)
                                 : QStringLiteral("확인 후 저장하세요.");
        set_status(status(), message, StatusKind::success);
    });
}

void PaymentPage::download_template()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const domain::YearMonth month = selected_month(controls_.month);
        const std::optional<QString> path = dialogs().save_file(
            this, QStringLiteral("월 지급·공제 양식 저장"),
            QStringLiteral("월지급공제_%1.xlsx").arg(qtext(month.text())), QStringLiteral("Excel (*.xlsx)"));
        // A dismissed dialog ends the action quietly: nothing is written and the status text stays
        // as it was.
        if (!path) {
            return;
        }
        // The template is written from a fresh read, not from instructors_, which may date from an
        // earlier activation of the page. An empty register throws before the file is touched.
        const std::vector<domain::InstructorRecord> registered = repository.list_instructors();
        if (registered.empty()) {
            throw PageError("instructor_required");
        }
        const std::filesystem::path output = path_from_text(*path);
        // The work captures this function's locals by reference, which holds only because the call
        // returns after the work is done. The success message below depends on the same order.
        run_with_progress(this, {QStringLiteral("월 지급·공제 양식 저장"), QStringLiteral("양식을 저장하고 있습니다.")},
                          [&](Progress&) { excel::write_monthly_payment_template(output, month, registered); });
        set_status(status(), QStringLiteral("엑셀 입력양식을 저장했습니다."), StatusKind::success);
    });
}

void PaymentPage::upload_workbook()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const std::optional<QString> path = dialogs().open_file(this, QStringLiteral("작성한 월 지급·공제 엑셀 선택"),
                                                                QString(), QStringLiteral("Excel (*.xlsx)"));
        if (!path) {
            return;
        }
        const std::filesystem::path source = path_from_text(*path);
        auto [workbook, registered_now] = run_with_progress(
            this, {QStringLiteral("월 지급·공제 엑셀 불러오기"), QStringLiteral("엑셀을 읽고 있습니다.")},
            [&](Progress&) {
                // The register is read in the same step as the workbook, so the rows are compared
                // with its present state and not with the list loaded earlier.
                return std::pair(excel::parse_monthly_payment_workbook(source), repository.list_instructors());
            });
        std::unordered_map<std::int64_t, domain::InstructorRecord> by_id;
        for (domain::InstructorRecord& instructor : registered_now) {
            by_id.emplace(instructor.id, std::move(instructor));
        }
        std::vector<PaymentInputRow> rows;
        for (const excel::MonthlyPaymentExcelRow& row : workbook.rows) {
            const auto registered = by_id.find(row.instructor_id);
            // The id alone is not enough. If id 7 is registered with the same name but another
            // course, the whole workbook is refused, since the row may mean someone else. The
            // exception comes before any input row is replaced.
            if (registered == by_id.end() || registered->second.name != row.name ||
                registered->second.course != row.course) {
                throw PageError("monthly_payment_instructor_mismatch");
            }
            rows.push_back({row.instructor_id, row.gross_payment.value(), row.employment_deduction.value(),
                            row.industrial_deduction.value()});
        }
        const auto count = static_cast<std::int64_t>(rows.size());
        // This may still throw on an amount beyond the editors' limit. The month is set only
        // afterwards, so a refused workbook changes neither the rows nor the month.
        replace_input_rows(std::move(rows));
        // Setting the text from code does not emit editingFinished, so the saved lines are not
        // read again by this.
        controls_.month->setText(qtext(workbook.year_month.text()));
        _refresh_balance_cache();
        set_status(status(),
                   QStringLiteral("엑셀에서 %1개 행을 불러왔습니다. 확인 후 저장하세요.").arg(format_amount(count)),
                   StatusKind::success);
    });
}

// Reads the saved lines again for the current window and leaves the balances alone. Without a
// repository the lines on screen stay as they are.
void PaymentPage::refresh()
{
    if (repository() != nullptr) {
        storage::ReadSession session = repository()->read_session();
        show_saved_lines(read_saved_history(session, history_months_));
    }
}

void PaymentPage::show_older_history()
{
    // The window grows instead of moving: 12 months become 24, and all of them are read again. The
    // larger window also holds for later reloads, which use the same field.
    history_months_ += HISTORY_MONTHS_STEP;
    refresh();
}

// Works from its arguments alone, because on_activated runs it beside the page's own thread.
PaymentPage::SavedHistory PaymentPage::read_saved_history(storage::ReadSession& session, int months)
{
    const auto span = storage::InsuranceRepository::monthly_payment_span(session);
    // An empty ledger gives a history without a first or last month, which show_saved_lines takes
    // as the sign to clear the range text.
    if (!span) {
        return {};
    }
    domain::YearMonth first = span->second;
    // Steps back from the newest month at most months - 1 times and never past the oldest. With a
    // window of 12 and December as the newest, eleven steps reach January; if the oldest is May of
    // that year, it stops there and no older months are reported. Calendar months are counted,
    // including those without payments.
    for (int month = 1; month < months && span->first < first; ++month) {
        first = first.previous();
    }
    return {storage::InsuranceRepository::list_monthly_payments_from(session, first), first, span->second,
            span->first < first};
}

// Names and courses come from instructors_, so load_instructors has to run before the first call.
void PaymentPage::show_saved_lines(SavedHistory history)
{
    // One name and course text per instructor, shared by all of its lines.
    std::unordered_map<std::int64_t, std::pair<QString, QString>> by_id;
    for (const domain::InstructorRecord& instructor : instructors_) {
        by_id.emplace(instructor.id, std::pair{qtext(instructor.name), qtext(instructor.course)});
    }
    std::vector<SavedPayment> rows;
    rows.reserve(history.lines.size());
    for (storage::MonthlyPaymentRecord& line : history.lines) {
        const auto instructor = by_id.find(line.instructor_id);
        // The lookup above reads the id before the line is moved into the row; from here on the id
        // has to be taken from row.line.
        SavedPayment row{.line = std::move(line)};
        if (instructor != by_id.end()) {
            row.name = instructor->second.first;
            row.course = instructor->second.second;
        } else {
            // A line whose instructor is not in the list still appears, with the id as its name,
            // so it can be seen and cancelled.
            row.name = QString::number(row.line.instructor_id);
            row.course = QStringLiteral("-");
        }
        rows.push_back(std::move(row));
    }
    history_model_->set_records(std::move(rows));
    if (!history.first || !history.last) {
        controls_.history_range->clear();
    } else if (history.older) {
        controls_.history_range->setText(QStringLiteral("%1부터 %2까지 보여줍니다. 그 전 달은 더 불러올 수 있습니다.")
                                             .arg(qtext(history.first->text()), qtext(history.last->text())));
    } else {
        controls_.history_range->setText(QStringLiteral("%1부터 %2까지 모든 달을 보여줍니다.")
                                             .arg(qtext(history.first->text()), qtext(history.last->text())));
    }
    controls_.older_history->setVisible(history.older);
}

void PaymentPage::cancel_saved_payment(std::int64_t payment_id)
{
    run_action([this, payment_id] {
        const storage::InsuranceRepository& repository = require_repository();
        if (!dialogs().confirm(this, QStringLiteral("지급·공제 반영 취소"),
                               QStringLiteral("선택한 지급·공제 내역 한 건을 취소하시겠습니까?"))) {
            set_status(status(), QStringLiteral("지급·공제 반영 취소를 중단했습니다."));
            return;
        }
        // If the deletion throws, no change is announced and the table keeps its lines.
        repository.delete_monthly_payment(payment_id);
        announce_data_change();
        // A full reload is needed and not just refresh, because removing a payment changes the
        // instructor's balances as well as the saved lines.
        reload_ledger();
        set_status(status(), QStringLiteral("지급·공제 내역 한 건을 취소했습니다."), StatusKind::success);
    });
}

void PaymentPage::on_activated()
{
    run_action([this] {
        const storage::InsuranceRepository* repository = this->repository();
        if (repository == nullptr) {
            load_instructors();
            // An empty cache ends any waiting state, so no hint goes on saying that its balance is
            // being checked when nothing is being read.
            input_model_->set_balances({});
            return;
        }
        // Every instructor's balances sum every month of the ledger, which on
        // a long history takes longer than all else the page shows: the page
        // does not wait for them, and no hint shows a balance meanwhile.
        input_model_->forget_balances();
        // Starting a new read replaces one left from an earlier activation, so only the latest can
        // deliver. The repository pointer is copied into the work, which opens no action on the
        // page itself; the result arrives through take_balance_read.
        balance_read_.emplace(
            repository,
            [repository](storage::ReadSession& session) { return read_balance_cache(*repository, session); }, this,
            [this] { take_balance_read(); });
        // The session is opened inside the work, so it belongs to that read alone. The window size
        // is copied, so the work never looks at history_months_ while the page may change it.
        std::future<SavedHistory> lines = start_beside([repository, months = history_months_] {
            storage::ReadSession session = repository->read_session();
            return read_saved_history(session, months);
        });
        load_instructors();
        // The instructors have been loaded by now, as the lines need their names. get waits for
        // the read to end and throws here whatever the read threw.
        show_saved_lines(lines.get());
    });
}

void PaymentPage::take_balance_read()
{
    // A reload may have dropped the read before this call came, and then there is nothing to take.
    if (!balance_read_) {
        return;
    }
    std::optional<BalanceCache> balances = balance_read_->take();
    // The result has been moved out, so the finished read can go; this also leaves the field empty
    // for the next activation.
    balance_read_.reset();
    if (balances) {
        input_model_->set_balances(std::move(*balances));
        return;
    }
    // The register changed since, or the read failed: read them here.
    run_action([this] { _refresh_balance_cache(); });
}

void PaymentPage::reload_ledger()
{
    const storage::InsuranceRepository* repository = this->repository();
    if (repository == nullptr) {
        input_model_->set_balances({});
        return;
    }
    // A read still under way for the hints is of no use any more.
    balance_read_.reset();
    // The balances are read on a connection of their own while the saved
    // lines are read here; the future waits for its thread on every way out.
    std::future<BalanceCache> balances = start_beside([repository] {
        storage::ReadSession session = repository->read_session();
        return read_balance_cache(*repository, session);
    });
    {
        // The inner block ends this session before the wait for the balances begins.
        storage::ReadSession session = repository->read_session();
        show_saved_lines(read_saved_history(session, history_months_));
    }
    // Until this returns, the hints keep what they showed before. If the balance read failed, its
    // exception surfaces here, after the saved lines are already on screen.
    input_model_->set_balances(balances.get());
}

void PaymentPage::_refresh_balance_cache()
{
    // Dropped first, so that an older background read cannot deliver later and overwrite the
    // balances read here. This read runs on the calling thread, and the page waits for it.
    balance_read_.reset();
    if (repository() == nullptr) {
        input_model_->set_balances({});
        return;
    }
    storage::ReadSession session = repository()->read_session();
    input_model_->set_balances(read_balance_cache(*repository(), session));
}

} // namespace orvane::ui
