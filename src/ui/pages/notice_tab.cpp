/*
 * Runs the page where a clerk imports insurance notice files, cancels imported batches and keeps
 * hand-entered payments and returns. Pressing preview reads the chosen file, keeps the result in
 * current_preview_ and fills the preview table; approve() then imports that same result together
 * with the links and amounts edited in the table. current_preview_ decides whether approval is
 * possible, separately from the rows on screen, so the two are dropped and cleared by separate
 * calls. Each successful change is announced to the rest of the program before the affected table
 * is reloaded from storage. Buttons reach storage through run_action, and on_activated() loads the
 * lists.
 */
#include "ui/pages/notice_tab.h"

#include "common/parallel.h"
#include "storage/instructor_listing.h"
#include "storage/ledger_queries.h"
#include "storage/notice_store.h"
#include "storage/repository.h"
#include "ui/common/data_table.h"
#include "ui/common/field_error.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/pair_grid.h"
#include "ui/common/path_text.h"
#include "ui/common/progress_run.h"
#include "ui/common/sections.h"
#include "ui/common/status.h"
#include "ui/pages/instructor_choices.h"
#include "ui/pages/notice_preview_editors.h"
#include "ui/pages/page_widgets.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <iterator>
#include <tuple>
#include <unordered_map>

namespace orvane::ui {

namespace {

using workflows::InsuranceType;
using workflows::MatchStatus;

// These are zero-based positions of the cancel cell in batch_columns() and manual_columns(): eight
// columns make it 7, six make it 5. Adding or moving a column there without changing these puts
// the button on the wrong cell.
constexpr int BATCH_CANCEL_COLUMN = 7;
constexpr int MANUAL_CANCEL_COLUMN = 5;

QString insurance_label(InsuranceType type)
{
    return type == InsuranceType::EMPLOYMENT ? QStringLiteral("고용보험") : QStringLiteral("산재보험");
}

// Anything other than "personal_return" reads as a payment, so a new entry type needs its own case
// here or it will be shown under the payment label.
QString entry_type_label(const std::string& entry_type)
{
    return entry_type == "personal_return" ? QStringLiteral("개인반납") : QStringLiteral("납부");
}

// Each item shows the Korean label but carries the storage text as its data. chosen_insurance()
// and save_manual_payment() read that data, so labels can change freely while the data must stay
// text that insurance_type_from_text() can parse. The box has no parent until a layout takes it.
QComboBox* insurance_combo()
{
    auto* box = new NoWheelComboBox;
    for (const InsuranceType type : workflows::INSURANCE_TYPES) {
        box->addItem(insurance_label(type), qtext(std::string(workflows::insurance_type_text(type))));
    }
    box->setMaximumWidth(SHORT_FIELD_WIDTH);
    return box;
}

InsuranceType chosen_insurance(const QComboBox* box)
{
    return workflows::insurance_type_from_text(box->currentData().toString().toStdString());
}

// A plus sign is put before a positive total so that it reads as a difference: 1500 gets one,
// while 0 and negative totals are passed to format_amount() with no prefix.
QString signed_total(std::int64_t total)
{
    return (total > 0 ? QStringLiteral("+") : QString()) + format_amount(total);
}

using NamedInstructor = NoticeTab::NamedInstructor;

// Every registered instructor, ascending id, unprotecting only the name.
std::vector<NamedInstructor> named_instructors(const storage::InsuranceRepository& repository,
                                               storage::ReadSession& session)
{
    std::vector<storage::InstructorListing> listings = storage::list_instructor_listings(session);
    // The result is sized before the threads start, and each index writes its own slot. That keeps
    // the order of the listings and needs no lock; appending inside the loop would break both. The
    // protector is used by several threads at once.
    std::vector<NamedInstructor> named(listings.size());
    // Unprotecting the names is most of the read: a few threads share it.
    for_each_index(listings.size(), [&](std::size_t i) {
        storage::InstructorListing& listing = listings[i];
        std::string name = storage::listed_name(repository.protector(), listing);
        // The display name must be built before the next line moves the name away.
        QString display_name = instructor_display_name(qtext(name), qtext(listing.course));
        named[i] = {listing.id, std::move(name), std::move(display_name), std::move(listing.status)};
    });
    return named;
}

std::vector<InstructorChoiceModel::Entry> choice_entries(const std::vector<NamedInstructor>& instructors)
{
    std::vector<InstructorChoiceModel::Entry> entries;
    entries.reserve(instructors.size());
    for (const NamedInstructor& instructor : instructors) {
        entries.emplace_back(instructor.id, instructor.display_name);
    }
    return entries;
}

std::vector<RecordColumn<workflows::ActiveNoticeBatch>> batch_columns()
{
    using Row = workflows::ActiveNoticeBatch;
    // Builds a column for one counter from a pointer to its member, giving both the formatted text
    // and the raw number. The inner functions copy the pointer because the columns outlive this
    // call; capturing it by reference would leave them dangling.
    const auto count = [](const QString& header, std::int64_t Row::*field) {
        return RecordColumn<Row>{header, [field](const Row& row) { return format_amount(row.*field); },
                                 ColumnKind::number,
                                 [field](const Row& row) { return QVariant::fromValue<qlonglong>(row.*field); }};
    };
    return {
        {QStringLiteral("반영번호"), [](const Row& row) { return QString::number(row.batch_id); }, ColumnKind::number},
        {QStringLiteral("고지월"), [](const Row& row) { return qtext(row.year_month.text()); }},
        {QStringLiteral("보험"), [](const Row& row) { return insurance_label(row.insurance_type); }},
        count(QStringLiteral("행"), &Row::row_count),
        count(QStringLiteral("매칭"), &Row::matched_count),
        count(QStringLiteral("미매칭"), &Row::unmatched_count),
        {QStringLiteral("반영시각"), [](const Row& row) { return format_local_time(row.imported_at); }},
        {QStringLiteral("반영 취소"), [](const Row&) { return QStringLiteral("취소"); }, ColumnKind::action},
    };
}

// The stored insurance type is text here, unlike in the batch table, so it is parsed back to the
// enum before it is labelled. The amount column also supplies the unformatted number beside its
// text.
std::vector<RecordColumn<NoticeTab::ManualEntry>> manual_columns()
{
    using Row = NoticeTab::ManualEntry;
    return {
        {QStringLiteral("대상월"), [](const Row& row) { return qtext(row.entry.year_month); }},
        {QStringLiteral("유형"), [](const Row& row) { return entry_type_label(row.entry.entry_type); }},
        {QStringLiteral("보험"),
         [](const Row& row) { return insurance_label(workflows::insurance_type_from_text(row.entry.insurance_type)); }},
        {QStringLiteral("강사"), [](const Row& row) { return row.name; }},
        {QStringLiteral("금액"), [](const Row& row) { return format_amount(row.entry.paid_amount); },
         ColumnKind::number, [](const Row& row) { return QVariant::fromValue<qlonglong>(row.entry.paid_amount); }},
        {QStringLiteral("입력 취소"), [](const Row&) { return QStringLiteral("취소"); }, ColumnKind::action},
    };
}

const QString PREVIEW_HINT_IDLE = QStringLiteral("미리보기 후 차액이 표시됩니다.");

} // namespace

NoticeTab::NoticeTab(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent)
    : RepositoryPage(repository, dialogs, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SECTION_GAP);
    // Each section's body is built in its frame, so nothing is moved under
    // the style sheet once built.
    layout->addWidget(
        surface(this, QStringLiteral("고지내역 업로드"), [this](QWidget* frame) { return build_upload(frame); }));
    // The frame is kept because the hint label is made inside it and must be looked up by object
    // name afterwards. _refresh_preview_hint() uses that pointer unchecked, so renaming the label
    // or dropping the hint argument would leave it null.
    QFrame* preview = surface(
        this, QStringLiteral("고지내역 미리보기"), [this](QWidget* frame) { return build_preview(frame); },
        PREVIEW_HINT_IDLE);
    controls_.preview_hint = preview->findChild<QLabel*>(QStringLiteral("sectionHint"));
    layout->addWidget(preview, 1);

    // The model is made before the section because the table in build_batches is attached to it at
    // once. It belongs to the page, not to the view.
    batch_model_ = new RecordTableModel<workflows::ActiveNoticeBatch>(batch_columns(), this);
    const auto build_batches = [this](QWidget* frame) {
        controls_.batch_table =
            data_view(new QTableView(frame), batch_model_, QStringLiteral("현재 반영 중인 고지내역이 없습니다."));
        controls_.batch_table->setAccessibleName(QStringLiteral("반영된 고지내역 표"));
        fit_view_columns(controls_.batch_table, {1, 2});
        // Two batches a month: after a few years a long list of its own.
        grow_with_page(controls_.batch_table);
        // The row of the clicked index is used directly as the record number. This holds while the
        // view shows batch_model_ itself; a sorting or filtering proxy in between would need its
        // index mapped back first.
        button_column(controls_.batch_table, BATCH_CANCEL_COLUMN,
                      [this](const QModelIndex& index) { cancel_notice_batch(batch_model_->record(index.row())); });
        return controls_.batch_table;
    };
    layout->addWidget(surface(this, QStringLiteral("반영된 고지내역"), build_batches));
    layout->addWidget(surface(this, QStringLiteral("납부 반납내역 수기입력"),
                              [this](QWidget* frame) { return build_manual_section(frame); }));
}

QWidget* NoticeTab::build_upload(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);

    c.insurance = insurance_combo();
    c.insurance->setAccessibleName(QStringLiteral("고지 보험"));
    // The other insurance's notice: the insurance chosen is what to change.
    tie_code_to_field("employment_notice_looks_industrial", c.insurance);
    tie_code_to_field("industrial_notice_looks_employment", c.insurance);
    grid->addWidget(field_label(QStringLiteral("보험"), c.insurance), 0, 0);
    grid->addWidget(c.insurance, 0, 1);

    c.month = month_edit(today());
    c.month->setAccessibleName(QStringLiteral("고지월"));
    grid->addWidget(field_label(QStringLiteral("고지월"), c.month), 1, 0);
    grid->addWidget(c.month, 1, 1);

    c.path = new QLineEdit;
    c.path->setAccessibleName(QStringLiteral("고지 파일"));
    // These codes all concern the chosen file, so an error carrying one of them is tied to the
    // path field. A new file error raised by the reader needs its code added here to be tied to it
    // too.
    for (const char* code : {"input_file_unavailable", "input_file_size_invalid", "file_read_failed",
                             "invalid_xlsx_container", "xlsx_open_failed", "encrypted_xlsx_not_supported"}) {
        tie_code_to_field(code, c.path);
    }
    c.select_file = _secondary(QStringLiteral("고지 파일 선택"));
    grid->addWidget(field_label(QStringLiteral("고지 파일"), c.path), 2, 0);
    grid->addWidget(c.path, 2, 1);
    grid->addWidget(c.select_file, 2, 2);

    c.preview = _secondary(QStringLiteral("반영 미리보기"));
    c.cancel_latest = _secondary(QStringLiteral("선택 월 최근 반영 취소"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(BUTTON_SPACING);
    buttons->addStretch(1);
    buttons->addWidget(c.preview);
    buttons->addWidget(c.cancel_latest);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(c.select_file, &QPushButton::clicked, this, [this] { select_file(); });
    connect(c.preview, &QPushButton::clicked, this, [this] { preview_file(); });
    connect(c.cancel_latest, &QPushButton::clicked, this, [this] { cancel_reflection(); });
    press_on_enter(host, c.preview);
    return host;
}

QWidget* NoticeTab::build_preview(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    preview_model_ = new NoticePreviewModel(this);
    link_choices_ = new InstructorChoiceModel(this);
    // Made in place: a view polishes its scroll bars as it is made.
    c.preview_table =
        data_view(new QTableView(host), preview_model_,
                  QStringLiteral("미리보기한 고지내역이 없습니다.\n고지 파일을 선택하고 미리보기를 누르세요."));
    c.preview_table->setAccessibleName(QStringLiteral("고지내역 미리보기 표"));
    auto* editors = new NoticePreviewDelegate(link_choices_, c.preview_table);
    // Delegates are set by the model's column number, so moving the header sections further down
    // does not detach them from the paid amount and the link.
    c.preview_table->setItemDelegateForColumn(NoticePreviewModel::PAID, editors);
    c.preview_table->setItemDelegateForColumn(NoticePreviewModel::LINK, editors);
    // All triggers include a change of the current cell, so an editor can open as soon as the
    // clerk arrives at an editable cell, by keyboard or mouse, without a double click.
    c.preview_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Every column follows its contents and the name takes the width to
    // spare. In a narrow window the birth date and ledger number give way
    // before the name the clerk links by and the row's state.
    fit_view_columns(c.preview_table, {NoticePreviewModel::NAME}, -1,
                     {NoticePreviewModel::NAME, NoticePreviewModel::STATE});
    // What the clerk acts on and checks comes first: the instructor to link
    // beside the name, then the amounts; the birth date and ledger number
    // that identify a row last, so that a narrow window shows the rest.
    QHeaderView* columns = c.preview_table->horizontalHeader();
    // moveSection() takes visual positions, not model columns. If the name stood at 2 and the link
    // at 6, the link would move to 3, right after the name. The sum is right while the link starts
    // to the right of the name; starting from the left, it would land one place too far.
    columns->moveSection(columns->visualIndex(NoticePreviewModel::LINK),
                         columns->visualIndex(NoticePreviewModel::NAME) + 1);
    // Each column is sent to the last place in turn, so the birth date ends up second to last and
    // the ledger number last. The visual index is looked up afresh each time because the previous
    // move shifted the sections.
    for (const int identifying : {NoticePreviewModel::BIRTH_DATE, NoticePreviewModel::LEDGER_NO}) {
        columns->moveSection(columns->visualIndex(identifying), columns->count() - 1);
    }
    grow_with_page(c.preview_table);
    // Changing a link or a paid amount alters the counts and the total in the hint, so they are
    // worked out again on every edit. Loading or clearing the table calls the refresh directly.
    connect(preview_model_, &QAbstractItemModel::dataChanged, this, [this] { _refresh_preview_hint(); });
    layout->addWidget(c.preview_table, 1);

    c.approve = _primary(QStringLiteral("확인한 고지 반영"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(BUTTON_SPACING);
    buttons->addStretch(1);
    buttons->addWidget(c.approve);
    layout->addLayout(buttons);

    connect(c.approve, &QPushButton::clicked, this, [this] { approve(); });
    return host;
}

QWidget* NoticeTab::build_manual_section(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(body_text(QStringLiteral(
        "고지내역 외 납부액이나 강사가 학교에 직접 반납한 금액을 입력합니다. 두 유형 모두 미정산 잔액에서 차감되며 "
        "유형별로 구분해 보관됩니다. 같은 유형·보험·대상월·강사도 여러 건으로 추가할 수 있습니다.")));

    // Two pairs to a line, one on a narrow page.
    auto* form = new PairGrid;

    c.manual_insurance = insurance_combo();
    c.manual_insurance->setAccessibleName(QStringLiteral("수기 입력 보험"));
    c.manual_entry_type = new NoWheelComboBox;
    c.manual_entry_type->setAccessibleName(QStringLiteral("수기 입력 유형"));
    // The data strings are what save_manual_payment() stores and what entry_type_label() compares
    // with, so changing one here alone would mislabel entries already saved.
    c.manual_entry_type->addItem(QStringLiteral("납부"), QStringLiteral("payment"));
    c.manual_entry_type->addItem(QStringLiteral("개인반납"), QStringLiteral("personal_return"));
    c.manual_month = month_edit(today());
    c.manual_month->setAccessibleName(QStringLiteral("수기 입력 대상월"));
    form->add_pair(field_label(QStringLiteral("보험"), c.manual_insurance), c.manual_insurance);
    form->add_pair(field_label(QStringLiteral("유형"), c.manual_entry_type), c.manual_entry_type);
    form->add_pair(field_label(QStringLiteral("대상월"), c.manual_month), c.manual_month);

    c.manual_status = new NoWheelComboBox;
    c.manual_status->setAccessibleName(QStringLiteral("수기 납부 강사 구분"));
    // The data is matched exactly against the instructor's stored status in
    // offer_manual_instructors(); a value that no instructor has would leave the instructor list
    // empty.
    c.manual_status->addItem(QStringLiteral("재직"), QStringLiteral("active"));
    c.manual_status->addItem(QStringLiteral("퇴직"), QStringLiteral("ended"));
    c.manual_instructor = new NoWheelComboBox;
    c.manual_instructor->setAccessibleName(QStringLiteral("수기 납부 강사"));
    manual_choices_ = new InstructorChoiceModel(this);
    c.manual_instructor->setModel(manual_choices_);
    let_shrink(c.manual_instructor, 12);
    form->add_pair(field_label(QStringLiteral("강사 구분"), c.manual_status), c.manual_status);
    form->add_pair(field_label(QStringLiteral("강사"), c.manual_instructor), c.manual_instructor);

    c.manual_amount = _money_editor();
    c.manual_amount->setAccessibleName(QStringLiteral("납부·반납액"));
    c.manual_save = _secondary(QStringLiteral("납부·반납액 저장"));
    form->add_pair(field_label(QStringLiteral("납부·반납액"), c.manual_amount), c.manual_amount);
    auto* save_row = new QHBoxLayout;
    save_row->setSpacing(BUTTON_SPACING);
    save_row->addStretch(1);
    save_row->addWidget(c.manual_save);
    form->add_row(save_row);
    layout->addWidget(form);

    manual_model_ = new RecordTableModel<ManualEntry>(manual_columns(), this);
    c.manual_table =
        data_view(new QTableView(host), manual_model_, QStringLiteral("수기로 입력한 납부·반납내역이 없습니다."));
    c.manual_table->setAccessibleName(QStringLiteral("수기 납부·반납내역 표"));
    fit_view_columns(c.manual_table, {3});
    grow_with_page(c.manual_table);
    button_column(c.manual_table, MANUAL_CANCEL_COLUMN, [this](const QModelIndex& index) {
        cancel_manual_payment(manual_model_->record(index.row()).entry.id);
    });
    layout->addWidget(c.manual_table);

    // Connected after the items are added, because the first addItem() already changes the current
    // index and would start a read of the instructors while the page is still being built. The
    // refresh runs inside run_action since reading storage can fail.
    connect(c.manual_status, &QComboBox::currentIndexChanged, this,
            [this] { run_action([this] { _refresh_manual_instructors(); }); });
    connect(c.manual_save, &QPushButton::clicked, this, [this] { save_manual_payment(); });
    press_on_enter(host, c.manual_save);
    return host;
}

// Closing the dialog without a choice leaves the path as it was, including one typed by hand.
void NoticeTab::select_file()
{
    const std::optional<QString> chosen =
        dialogs().open_file(this, QStringLiteral("고지 Excel 선택"), QString(), QStringLiteral("Excel (*.xlsx)"));
    if (chosen) {
        controls_.path->setText(*chosen);
    }
}

void NoticeTab::preview_file()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        // Declared outside the try block because the closing message still needs the row count
        // after the preview has been shown.
        workflows::NoticeImportPreview preview;
        try {
            const InsuranceType insurance = chosen_insurance(controls_.insurance);
            const domain::YearMonth month = selected_month(controls_.month);
            const std::filesystem::path path = path_from_text(controls_.path->text().trimmed());
            // Nothing is saved before approval, so the reading may stop: what
            // it read is then dropped.
            std::optional<workflows::NoticeImportPreview> read = run_stoppable(
                this, {QStringLiteral("고지 미리보기"), QStringLiteral("고지 파일을 읽고 강사와 연결하고 있습니다.")},
                [&](Progress& progress) {
                    return workflows::preview_notice_import(repository, insurance, month, path, &progress);
                });
            // An empty result means the clerk stopped the reading. The method returns before
            // anything is replaced, so an earlier preview stays in place and can still be
            // approved.
            if (!read) {
                set_status(status(), QStringLiteral("고지 미리보기를 취소했습니다."));
                return;
            }
            preview = std::move(*read);
            _show_preview(preview);
        } catch (...) {
            // A failure in reading or in showing the file drops the earlier preview as well, so
            // approve() refuses until a preview succeeds. Otherwise the clerk could import the
            // previous file while believing it to be the new one.
            current_preview_.reset();
            throw;
        }
        QString message = QStringLiteral("%1개 행을 확인했습니다. 반영 전에는 저장되지 않습니다.")
                              .arg(format_amount(static_cast<std::int64_t>(preview.rows.size())));
        if (preview.replacement_required()) {
            message += QStringLiteral(" 같은 보험·월의 기존 고지와 별도 내역으로 추가됩니다.");
        }
        set_status(status(), message, StatusKind::success);
    });
}

// Gathers everything that can fail, the amount checks, the ledger figures and the names, before it
// touches the table or current_preview_. The steps after clear_preview_table() then replace the
// screen and the stored preview together.
void NoticeTab::_show_preview(const workflows::NoticeImportPreview& preview)
{
    const storage::InsuranceRepository& repository = require_repository();
    // Every paid amount must fit its editor before anything on screen changes.
    for (const workflows::NoticePreviewRow& row : preview.rows) {
        // The returned value is not used; the call is made for its check alone.
        amount_for_editor(workflows::notice_worker_paid_amount(preview.insurance_type, row.notice_row));
    }
    NoticePreviewModel::MonthDeductions deductions;
    storage::ReadSession session = repository.read_session();
    for (const auto& [id, figures] : storage::ledger_figures_by_instructor(session, preview.year_month)) {
        // An instructor without a payment gets no entry at all, which keeps having no figures
        // apart from a deduction of 0. The pair holds employment first and industrial second, and
        // the model must read it in that order.
        if (figures.has_payment) {
            deductions.emplace(id, std::pair(figures.deducted[domain::insurance_index(InsuranceType::EMPLOYMENT)],
                                             figures.deducted[domain::insurance_index(InsuranceType::INDUSTRIAL)]));
        }
    }
    std::vector<NamedInstructor> instructors = named_instructors(repository, session);
    std::unordered_map<std::int64_t, QString> names;
    for (const NamedInstructor& instructor : instructors) {
        names.emplace(instructor.id, instructor.display_name);
    }
    // The link editors offer the row's candidates first, then everyone by name.
    std::sort(instructors.begin(), instructors.end(), [](const NamedInstructor& a, const NamedInstructor& b) {
        // The id settles equal names, so two instructors with the same name keep a fixed order:
        // with ids 4 and 9, 4 comes first each time.
        return std::tie(a.name, a.id) < std::tie(b.name, b.id);
    });

    clear_preview_table();
    // Set before the hint is refreshed, because the hint falls back to the idle text while no
    // preview is held. It is a copy, as the caller goes on using its own.
    current_preview_ = preview;
    link_choices_->set_entries(choice_entries(instructors));
    preview_model_->show_preview(preview, std::move(deductions), std::move(names));
    _refresh_preview_hint();
}

void NoticeTab::_refresh_preview_hint()
{
    if (!current_preview_) {
        controls_.preview_hint->setText(PREVIEW_HINT_IDLE);
        return;
    }
    const int rows = preview_model_->rowCount();
    const int automatic = preview_model_->automatic_count();
    controls_.preview_hint->setText(QStringLiteral("행 %1 · 자동연결 %2 · 확인필요 %3 · 차액 합계 %4원")
                                        .arg(rows)
                                        .arg(automatic)
                                        .arg(rows - automatic)
                                        .arg(signed_total(preview_model_->difference_total())));
}

void NoticeTab::approve()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        if (!current_preview_) {
            throw PageError("notice_preview_required");
        }
        // One instructor may be linked to one row at most. This is checked before the import
        // starts, and returning here keeps the preview so that the clerk can correct the links and
        // approve again.
        if (const std::vector<int> shared = preview_model_->rows_sharing_an_instructor(); !shared.empty()) {
            show_shared_links(shared);
            return;
        }
        // The edits live in the table model, not in current_preview_, so they are taken out before
        // the work starts and passed beside the untouched preview.
        const auto manual = preview_model_->manual_matches();
        const auto adjusted = preview_model_->adjusted_amounts();
        const workflows::ImportedNoticeBatch batch = run_with_progress(
            this, {QStringLiteral("고지 반영"), QStringLiteral("고지를 반영하고 있습니다.")}, [&](Progress& progress) {
                return workflows::approve_notice_import(repository, *current_preview_, manual, adjusted, std::nullopt,
                                                        &progress);
            });
        announce_data_change();
        // Dropped once the import has succeeded, so a second press raises notice_preview_required
        // instead of importing the same notice twice. If the import throws, this line is not
        // reached and the preview can be approved again.
        drop_preview();
        refresh_batch_table();
        set_status(status(),
                   QStringLiteral("작업이 완료됐습니다. 매칭 %1건, 미매칭 %2건")
                       .arg(format_amount(batch.matched_count), format_amount(batch.unmatched_count)),
                   batch.unmatched_count == 0 ? StatusKind::success : StatusKind::warning);
    });
}

// The list must not be empty, since its first row decides which instructor is reported. If rows 2
// and 5 share one instructor and rows 3 and 8 another, the message names 2 and 5; the other pair
// is reported at the next attempt once these are corrected.
void NoticeTab::show_shared_links(const std::vector<int>& rows)
{
    // The rows are marked in the table already; the message names those of
    // the first instructor linked twice, and the first of them takes the focus.
    const auto linked_id = [this](int row) {
        return preview_model_->index(row, NoticePreviewModel::LINK).data(Qt::EditRole);
    };
    const QVariant instructor = linked_id(rows.front());
    QStringList numbers;
    for (const int row : rows) {
        if (linked_id(row) == instructor) {
            numbers << preview_model_->row_number(row) + QStringLiteral("행");
        }
    }
    const QString name = preview_model_->linked_name(rows.front());
    // Both texts go into one arg() call, which fills the places in a single pass, so a percent
    // sign and digit inside a name cannot be taken for a place to fill. The brackets are left out
    // when there is no name.
    set_status(
        status(),
        QStringLiteral("고지 %1이 같은 강사%2에 연결되어 있습니다. 한 강사는 한 행에만 연결하고, 나머지 행의 "
                       "연결 강사를 바꾸거나 '연결하지 않음'으로 두세요.")
            .arg(numbers.join(QStringLiteral("·")), name.isEmpty() ? QString() : QStringLiteral("(%1)").arg(name)),
        StatusKind::error);
    const QModelIndex first = preview_model_->index(rows.front(), NoticePreviewModel::LINK);
    controls_.preview_table->scrollTo(first);
    controls_.preview_table->setCurrentIndex(first);
    controls_.preview_table->setFocus(Qt::OtherFocusReason);
}

void NoticeTab::cancel_reflection()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        // Insurance and month are read once, before the question, so what the clerk confirms is
        // what gets cancelled.
        const InsuranceType insurance = chosen_insurance(controls_.insurance);
        const domain::YearMonth month = selected_month(controls_.month);
        const QString subject = qtext(month.text()) + QLatin1Char(' ') + controls_.insurance->currentText();
        const QString question =
            subject + QStringLiteral(" 고지 반영을 취소하시겠습니까?\n현재 반영된 고지와 매칭 내역이 "
                                     "제거됩니다. 교체 전 고지가 있으면 자동으로 복원됩니다.");
        if (!dialogs().confirm(this, QStringLiteral("고지 반영 취소 확인"), question)) {
            set_status(status(), QStringLiteral("고지 반영 취소를 중단했습니다."));
            return;
        }
        // No batch number is passed here, unlike in cancel_notice_batch(); the choice of batch is
        // left to the workflow. If it reports a restored batch, the message below says so.
        const workflows::CancelledNoticeBatch cancelled = workflows::cancel_notice_import(repository, insurance, month);
        announce_data_change();
        // The order matters: clearing the table refreshes the hint, which returns to the idle text
        // when no preview is held. Cleared first, the hint would show counts of an empty table
        // instead.
        drop_preview();
        clear_preview_table();
        refresh_batch_table();
        QString message = subject + QStringLiteral(" 고지 반영을 취소했습니다.");
        if (cancelled.restored_batch_id) {
            message += QStringLiteral(" 교체 전 고지를 다시 반영했습니다.");
        }
        set_status(status(), message, StatusKind::success);
    });
}

// Opens a session of its own for use after a change; on_activated() passes in the one it already
// shares with the instructor names.
void NoticeTab::refresh_batch_table()
{
    storage::ReadSession session = require_repository().read_session();
    refresh_batch_table(session);
}

void NoticeTab::refresh_batch_table(storage::ReadSession& session)
{
    batch_model_->set_records(storage::list_active_notice_batches(session));
}

void NoticeTab::cancel_notice_batch(const workflows::ActiveNoticeBatch& batch)
{
    // The batch is captured by copy because the caller passes a record of the table's model, and
    // refresh_batch_table() replaces those records before this action ends.
    run_action([this, batch] {
        const storage::InsuranceRepository& repository = require_repository();
        const QString question = QStringLiteral("반영번호 %1 · %2 고지내역을 취소하시겠습니까?")
                                     .arg(batch.batch_id)
                                     .arg(qtext(batch.year_month.text()));
        if (!dialogs().confirm(this, QStringLiteral("고지 반영 취소 확인"), question)) {
            set_status(status(), QStringLiteral("고지 반영 취소를 중단했습니다."));
            return;
        }
        // The batch number picks out this one import, as the same insurance and month can have
        // several active batches.
        workflows::cancel_notice_import(repository, batch.insurance_type, batch.year_month, batch.batch_id);
        announce_data_change();
        refresh_batch_table();
        set_status(status(), QStringLiteral("선택한 고지 반영 한 건을 취소했습니다."), StatusKind::success);
    });
}

void NoticeTab::_refresh_manual_instructors()
{
    if (repository() == nullptr) {
        offer_manual_instructors({});
        return;
    }
    storage::ReadSession session = repository()->read_session();
    offer_manual_instructors(named_instructors(*repository(), session));
}

void NoticeTab::offer_manual_instructors(const std::vector<NamedInstructor>& instructors)
{
    QComboBox* box = controls_.manual_instructor;
    // The choice must be read before the entries are replaced, since the reset below loses it.
    const std::optional<std::int64_t> remembered = chosen_instructor_id(box);
    std::string wanted = controls_.manual_status->currentData().toString().toStdString();
    // With no status selected the list falls back to active instructors.
    if (wanted.empty()) {
        wanted = "active";
    }
    std::vector<NamedInstructor> listed;
    std::copy_if(instructors.begin(), instructors.end(), std::back_inserter(listed),
                 [&wanted](const NamedInstructor& instructor) { return instructor.status == wanted; });
    {
        // Signals are held back while the list is swapped, so listeners do not see the passing
        // state with nothing selected. The block ends before the fallback below, which therefore
        // does signal its change.
        const QSignalBlocker quiet(box);
        manual_choices_->set_entries(choice_entries(listed));
        box->setCurrentIndex(-1);
        if (remembered) {
            select_instructor(box, *remembered);
        }
    }
    // When the remembered instructor is not in the new list, for example after switching from
    // active to ended, the first one is chosen. An empty list stays at -1, and saving then raises
    // instructor_required.
    if (box->currentIndex() < 0 && box->count() > 0) {
        box->setCurrentIndex(0);
    }
}

void NoticeTab::refresh_manual_section()
{
    storage::ReadSession session = require_repository().read_session();
    refresh_manual_section(session);
}

// Needs an open repository, as the pointer is used without a check; the overload without a session
// and on_activated() both make sure of it. One reading of the instructors serves the choice box
// and the table's names.
void NoticeTab::refresh_manual_section(storage::ReadSession& session)
{
    // The entries are read on a connection of their own while the names are
    // unprotected: the two reads cost about the same. The future waits for
    // its thread on every way out.
    std::future<std::vector<storage::ManualInsurancePaymentRecord>> entries_read =
        start_beside([repository = repository()] { return repository->list_manual_insurance_payments(); });
    const std::vector<NamedInstructor> instructors = named_instructors(*repository(), session);
    offer_manual_instructors(instructors);
    // One name text per instructor, shared by all of its entries.
    std::unordered_map<std::int64_t, QString> names;
    for (const NamedInstructor& instructor : instructors) {
        names.emplace(instructor.id, qtext(instructor.name));
    }
    // Waits for the other read and throws again here whatever it threw, so a failure reaches the
    // caller before the table is changed.
    std::vector<storage::ManualInsurancePaymentRecord> entries = entries_read.get();
    std::vector<ManualEntry> rows;
    rows.reserve(entries.size());
    for (storage::ManualInsurancePaymentRecord& entry : entries) {
        // The name is looked up before the entry is moved into its row. An entry whose instructor
        // is not among those read is still listed, with a text asking for a check, so it can still
        // be cancelled.
        const auto name = names.find(entry.instructor_id);
        rows.push_back({std::move(entry), name != names.end() ? name->second : QStringLiteral("확인 필요")});
    }
    manual_model_->set_records(std::move(rows));
}

void NoticeTab::save_manual_payment()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const std::optional<std::int64_t> instructor_id = chosen_instructor_id(controls_.manual_instructor);
        if (!instructor_id) {
            throw FieldError("instructor_required", controls_.manual_instructor);
        }
        repository.save_manual_insurance_payment({
            .instructor_id = *instructor_id,
            .year_month = selected_month(controls_.manual_month),
            .insurance_type = controls_.manual_insurance->currentData().toString().toStdString(),
            .entry_type = controls_.manual_entry_type->currentData().toString().toStdString(),
            .paid_amount = domain::WonAmount(controls_.manual_amount->value()),
        });
        announce_data_change();
        // The amount alone is cleared, after a successful save, so that pressing save again does
        // not repeat it, while the month, type and instructor stay for the next entry. On a
        // failure the typed amount remains.
        controls_.manual_amount->setValue(0);
        refresh_manual_section();
        set_status(status(), QStringLiteral("납부·반납액을 저장했습니다."), StatusKind::success);
    });
}

void NoticeTab::cancel_manual_payment(std::int64_t manual_payment_id)
{
    // The id is captured by value, so the action does not depend on the table row it came from,
    // which the refresh replaces.
    run_action([this, manual_payment_id] {
        const storage::InsuranceRepository& repository = require_repository();
        if (!dialogs().confirm(this, QStringLiteral("납부·반납 입력 취소"),
                               QStringLiteral("선택한 납부·반납 내역 한 건을 취소하시겠습니까?"))) {
            set_status(status(), QStringLiteral("납부·반납 입력 취소를 중단했습니다."));
            return;
        }
        repository.delete_manual_insurance_payment(manual_payment_id);
        announce_data_change();
        refresh_manual_section();
        set_status(status(), QStringLiteral("납부·반납 내역 한 건을 취소했습니다."), StatusKind::success);
    });
}

// Makes approve() refuse but leaves the rows and the hint on screen; clear_preview_table() does
// the visible half. Callers that want both drop first.
void NoticeTab::drop_preview()
{
    current_preview_.reset();
}

void NoticeTab::clear_preview_table()
{
    preview_model_->clear();
    _refresh_preview_hint();
}

void NoticeTab::on_activated()
{
    run_action([this] {
        // Without a repository the lists are emptied rather than an error raised, so the page can
        // be opened before any data is.
        if (repository() == nullptr) {
            manual_model_->set_records({});
            offer_manual_instructors({});
            batch_model_->set_records({});
            return;
        }
        // The names and the batches on one session; the entries are read
        // beside them on a thread.
        storage::ReadSession session = repository()->read_session();
        refresh_manual_section(session);
        refresh_batch_table(session);
    });
}

// The held preview was matched against the old data, so it is dropped and its rows cleared before
// the base class carries out its own reset.
void NoticeTab::on_data_reset()
{
    drop_preview();
    clear_preview_table();
    RepositoryPage::on_data_reset();
}

} // namespace orvane::ui
