/*
 * Keeps the register of instructors: a form creates or edits one profile, a searchable list feeds
 * that form, and further sections handle opening balances and workbook imports. The build methods
 * fill controls_, and list_model_ serves both the table and the opening-balance box. selected_id_
 * decides whether a save updates or creates, while list_choice_ separately remembers the row
 * picked in the list. Handlers that reach the repository run inside run_action; after a successful
 * change they announce it, read the register again through refresh and set the status message
 * last.
 */
#include "ui/pages/instructor_page.h"

#include "common/dates.h"
#include "domain/identity.h"
#include "domain/status_labels.h"
#include "excel/instructor_bulk.h"
#include "excel/opening_balance.h"
#include "storage/instructor_listing.h"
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
#include "ui/pages/instructor_list_rows.h"
#include "ui/pages/page_widgets.h"
#include "ui/theme.h"
#include "workflows/instructor_import.h"
#include "workflows/opening_balance_import.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane::ui {

namespace {

// These codes are the item data of the occupation box. The form compares and stores the data, not
// the position in the box, so the entries could be reordered without changing what is saved.
constexpr int OCCUPATION_951 = 951;
constexpr int OCCUPATION_981 = 981;

// The order must match the entries returned by list_columns, because the table is addressed by
// these numbers: COURSE when fitting widths, MANAGE for the button and NAME when a row is selected
// again.
enum Column {
    ID,
    NAME,
    BIRTH_DATE,
    COURSE,
    OCCUPATION,
    EMPLOYMENT_LEDGER,
    INDUSTRIAL_LEDGER,
    REPORTED,
    STATUS,
    MANAGE
};

// Describes each column by callbacks that are given the row. The protected fields are reached
// through ListedInstructor's accessors, so building the columns unprotects nothing; that happens
// when a callback runs for a row.
std::vector<RecordColumn<ListedInstructor>> list_columns()
{
    using Row = ListedInstructor;
    const auto ledger_text = [](const QString& number) {
        return number.isEmpty() ? QStringLiteral("연결 전") : number;
    };
    // The one test behind the action column: it chooses the button's text, its longer description
    // and, in the last callback, whether the action is available. An ended instructor therefore
    // reads as completed and cannot be retired again from the list.
    const auto ended = [](const Row& row) { return row.listing().status == "ended"; };
    return {
        {QStringLiteral("ID"), [](const Row& row) { return QString::number(row.id()); }, ColumnKind::number,
         [](const Row& row) { return QVariant::fromValue<qlonglong>(row.id()); }},
        {QStringLiteral("성명"), [](const Row& row) { return row.name(); }},
        {QStringLiteral("생년월일"), [](const Row& row) { return row.birth_date(); }},
        {QStringLiteral("강좌"), [](const Row& row) { return qtext(row.listing().course); }},
        {QStringLiteral("직종"), [](const Row& row) { return QString::number(row.listing().occupation_code); },
         ColumnKind::number},
        {QStringLiteral("고용 원부번호"),
         [ledger_text](const Row& row) { return ledger_text(row.employment_worker_ledger_no()); }},
        {QStringLiteral("산재 원부번호"),
         [ledger_text](const Row& row) { return ledger_text(row.industrial_worker_ledger_no()); }},
        {QStringLiteral("취득신고"),
         [](const Row& row) {
             return row.listing().employment_insured ? QStringLiteral("취득신고") : QStringLiteral("미신고");
         }},
        {QStringLiteral("상태"),
         [](const Row& row) {
             return instructor_status_label(domain::instructor_status_from_text(row.listing().status));
         }},
        {QStringLiteral("관리"),
         [ended](const Row& row) { return ended(row) ? QStringLiteral("퇴직 완료") : QStringLiteral("퇴직 처리"); },
         ColumnKind::action,
         {},
         {},
         [ended](const Row& row) {
             return ended(row) ? QStringLiteral("퇴직 완료") : row.name() + QStringLiteral(" 강사 퇴직 처리");
         },
         [ended](const Row& row) { return !ended(row); }},
    };
}

QString date_text(const Date& date)
{
    return qtext(format_date(date));
}

// The day of the month is dropped, so any day in March gives February. The month goes through
// unsigned first because a calendar month does not convert directly to int.
domain::YearMonth month_before(const Date& today)
{
    return domain::YearMonth(static_cast<int>(today.year()), static_cast<int>(static_cast<unsigned>(today.month())))
        .previous();
}

// Passing the host to the grid's constructor installs the grid as the host's layout, so callers
// only add widgets and the host owns the grid.
QGridLayout* form_grid(QWidget* host)
{
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    return grid;
}

// The label that names `field`: a field in a row of its own (the contract
// end with its check box) is named by its own accessible name, and the label
// names the first input.
QLabel* label_for(const QString& label, QWidget* field)
{
    QWidget* named = field;
    // A plain QWidget has no focus policy by default, which is how a composite host is told from
    // an input. For the contract end, the first child is the check box, because it was added to
    // the row before the date.
    if (field->focusPolicy() == Qt::NoFocus) {
        if (auto* first = field->findChild<QWidget*>(); first != nullptr) {
            named = first;
        }
    }
    return field_label(label, named);
}

void add_pair(PairGrid* form, const QString& label, QWidget* field)
{
    form->add_pair(label_for(label, field), field);
}

} // namespace

// The order of the sections matters in one place: build_list creates list_model_, and
// build_opening_balance hangs its combo-box model on it. The reading of the listings is set up in
// the initialiser list, before any widget exists, and refresh collects the result.
InstructorPage::InstructorPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent)
    : RepositoryPage(repository, dialogs, parent), first_listings_(repository, [](storage::ReadSession& session) {
          return storage::list_instructor_listings(session);
      })
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SECTION_GAP);
    // Each section's body is built in its frame, so nothing is moved under
    // the style sheet once built.
    form_section_ = surface(this, QStringLiteral("강사 정보"), [this](QWidget* frame) { return build_form(frame); });
    layout->addWidget(form_section_);
    layout->addWidget(surface(this, QStringLiteral("등록 강사"), [this](QWidget* frame) { return build_list(frame); }));
    layout->addWidget(surface(this, QStringLiteral("도입 전 기초잔액"),
                              [this](QWidget* frame) { return build_opening_balance(frame); }));
    layout->addWidget(surface(this, QStringLiteral("강사 일괄등록"),
                              [this](QWidget* frame) { return build_bulk_registration(frame); }));
    layout->addStretch(1);

    // The profile's rules, each about the field it names.
    const Controls& c = controls_;
    // Rules checked away from the form report only a code, so this table says which input each
    // code belongs to. Both the number and the birth date point at the resident number, since the
    // birth date field is derived and cannot be edited. The table is built after the sections
    // because it copies the control pointers.
    const std::pair<const char*, QWidget*> fields[] = {
        {"invalid_resident_number", c.resident_number},
        {"invalid_birth_date", c.resident_number},
        {"qualification_date_required_for_951", c.qualification_date},
        {"invalid_qualification_date", c.qualification_date},
        {"invalid_contract_start", c.contract_start},
        {"invalid_contract_end", c.contract_end},
        {"contract_end_before_start", c.contract_end},
        {"ended_instructor_requires_contract_end", c.contract_end},
        {"transaction_not_after_opening_balance", c.opening_month},
    };
    for (const auto& [code, field] : fields) {
        tie_code_to_field(code, field);
    }
    // Runs last because it writes to controls made by build_form, and it gives a new page the same
    // starting values as the new-instructor button.
    reset_form();
}

// Creates the inputs first and connects them at the end, so filling the boxes with their entries
// does not run the handlers while later controls are still null. The controls are made without a
// parent and get one when they are placed in the form.
QWidget* InstructorPage::build_form(QWidget* parent)
{
    Controls& c = controls_;
    // Two pairs to a line, one on a narrow page.
    auto* host = new PairGrid(parent);

    c.name = new QLineEdit;
    c.resident_number = new QLineEdit;
    // The mask supplies the hyphen and accepts digits only, six before it and seven after. A 0 in
    // a Qt mask permits a blank position, so a half-typed number can be in the field and has to be
    // rejected when it is parsed.
    c.resident_number->setInputMask(QStringLiteral("000000-0000000;_"));
    c.resident_number->setPlaceholderText(QStringLiteral("주민등록번호 13자리"));
    show_hint_while_empty(c.resident_number);
    add_pair(host, QStringLiteral("성명"), c.name);
    add_pair(host, QStringLiteral("주민등록번호"), c.resident_number);

    c.birth_date = new ReadOnlyField(QStringLiteral("주민등록번호에서 자동 계산"));
    c.course = new QLineEdit;
    add_pair(host, QStringLiteral("생년월일"), c.birth_date);
    add_pair(host, QStringLiteral("강좌"), c.course);

    c.occupation = new NoWheelComboBox;
    c.occupation->addItem(QStringLiteral("방과후학교 강사 (951)"), OCCUPATION_951);
    c.occupation->addItem(QStringLiteral("유치원·어린이집 정규과정 강사 (981)"), OCCUPATION_981);
    let_shrink(c.occupation, 12);
    c.qualification_date = _form_date(QStringLiteral("노무제공자 취득일"), today());
    add_pair(host, QStringLiteral("직종"), c.occupation);
    add_pair(host, QStringLiteral("노무제공자 취득일"), c.qualification_date);

    c.contract_start = _form_date(QStringLiteral("계약 시작일"), today());
    c.contract_end_used = new TickCheckBox(QStringLiteral("계약 종료일 사용"));
    c.contract_end = _form_date(QStringLiteral("계약 종료일"), today());
    // Matches the unticked check box at the start. From then on the toggled connection below keeps
    // the two in step, also when the box is changed from code.
    c.contract_end->setEnabled(false);
    // The tick box and the date share one cell of the form, so they need a host widget of their
    // own; the stretch gives the remaining width to the date.
    auto* contract_end_host = new QWidget;
    auto* contract_end_row = new QHBoxLayout(contract_end_host);
    contract_end_row->setContentsMargins(0, 0, 0, 0);
    contract_end_row->setSpacing(8);
    contract_end_row->addWidget(c.contract_end_used);
    contract_end_row->addWidget(c.contract_end, 1);
    add_pair(host, QStringLiteral("계약 시작일"), c.contract_start);
    add_pair(host, QStringLiteral("계약 종료"), contract_end_host);

    c.employment_insured = new TickCheckBox(QStringLiteral("고용보험 취득신고"));
    c.employment_loss_reported = new TickCheckBox(QStringLiteral("고용보험 상실신고"));
    add_pair(host, QStringLiteral("고용보험 취득신고"), c.employment_insured);
    add_pair(host, QStringLiteral("고용보험 상실신고"), c.employment_loss_reported);

    c.status = new NoWheelComboBox;
    // Each entry shows the label and carries the stored status text as its data, which _profile
    // reads and load_selected searches for. The lengths are passed explicitly because a string
    // view need not end in a null character.
    for (const domain::InstructorStatusLabel& label : domain::INSTRUCTOR_STATUS_LABELS) {
        c.status->addItem(QString::fromUtf8(label.label.data(), static_cast<qsizetype>(label.label.size())),
                          QString::fromLatin1(label.stored.data(), static_cast<qsizetype>(label.stored.size())));
    }
    c.employment_ledger_no = new ReadOnlyField(QStringLiteral("고용 공제내역 연결 시 자동 부여"));
    add_pair(host, QStringLiteral("상태"), c.status);
    add_pair(host, QStringLiteral("고용 근로자원부번호"), c.employment_ledger_no);

    c.industrial_ledger_no = new ReadOnlyField(QStringLiteral("산재 공제내역 연결 시 자동 부여"));
    add_pair(host, QStringLiteral("산재 근로자원부번호"), c.industrial_ledger_no);

    host->add_row(section_hint(
        QStringLiteral("근로자원부번호는 고용·산재 공제내역에서 강사를 처음 연결하면 보험별로 자동 부여됩니다.")));

    c.new_instructor = _secondary(QStringLiteral("새 강사 입력"));
    c.save = _primary(QStringLiteral("강사 저장"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(BUTTON_SPACING);
    buttons->addStretch(1);
    buttons->addWidget(c.new_instructor);
    buttons->addWidget(c.save);
    host->add_row(buttons);

    // textChanged also fires when the text is set from code, so loading or clearing the form
    // recalculates the birth date as typing does.
    connect(c.resident_number, &QLineEdit::textChanged, this, [this] { update_birth_date(); });
    connect(c.occupation, &QComboBox::currentIndexChanged, this, [this] { sync_occupation_fields(); });
    connect(c.contract_end_used, &QCheckBox::toggled, c.contract_end, &QWidget::setEnabled);
    connect(c.new_instructor, &QPushButton::clicked, this, [this] { reset_form(); });
    connect(c.save, &QPushButton::clicked, this, [this] { save(); });
    press_on_enter(host, c.save);
    return host;
}

// Sets up the table as a chain: list_model_ holds the rows, list_filter_ hides those that do not
// match, and the view shows the filter. An index from the view therefore has to be mapped with
// source_row before it can address a record.
QWidget* InstructorPage::build_list(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    c.search = new QLineEdit;
    c.search->setPlaceholderText(QStringLiteral("강사 또는 강좌 검색"));
    c.search->setAccessibleName(QStringLiteral("강사 또는 강좌 검색"));
    c.view = new NoWheelComboBox;
    c.view->setAccessibleName(QStringLiteral("강사 보기 설정"));
    // The data of the first two entries is compared directly with the stored status of a row, so
    // it must stay equal to the stored texts. The third value is not a status; the filter tests
    // for it and lets each status pass.
    c.view->addItem(QStringLiteral("재직"), QStringLiteral("active"));
    c.view->addItem(QStringLiteral("퇴직"), QStringLiteral("ended"));
    c.view->addItem(QStringLiteral("전체"), QStringLiteral("all"));
    c.delete_selected = danger_button(QStringLiteral("선택 강사 삭제"));
    c.delete_selected->setAccessibleName(QStringLiteral("선택한 등록 강사 삭제"));
    auto* filter_row = new QHBoxLayout;
    filter_row->setSpacing(BUTTON_SPACING);
    filter_row->addWidget(c.search, 1);
    filter_row->addWidget(field_label(QStringLiteral("보기 설정"), c.view));
    filter_row->addWidget(c.view);
    filter_row->addStretch();
    filter_row->addWidget(c.delete_selected);
    layout->addLayout(filter_row);

    layout->addWidget(section_hint(QStringLiteral(
        "선택한 강사를 삭제하면 그 강사의 지급·공제·수기 납부·기초잔액도 함께 지워집니다. 고지 파일은 남고 연결만 "
        "끊깁니다. 이력을 남기려면 퇴직 처리하세요.")));

    list_model_ = new RecordTableModel<ListedInstructor>(list_columns(), this);
    list_filter_ = new RecordFilterProxy(list_model_, this);
    // Made in place: a view polishes its scroll bars as it is made.
    c.table = data_view(new QTableView(host), list_filter_,
                        QStringLiteral("등록된 강사가 없습니다.\n위 강사 정보를 채우고 저장하세요."));
    c.table->setAccessibleName(QStringLiteral("등록 강사 목록"));
    fit_view_columns(c.table, {COURSE});
    grow_with_page(c.table);
    // The button reports an index of the filtered view, so it is turned into a source row and then
    // into an id. retire_instructor works with the id, which stays valid when rows are filtered or
    // reloaded.
    button_column(c.table, MANAGE,
                  [this](const QModelIndex& index) { retire_instructor(list_model_->record(source_row(index)).id()); });
    layout->addWidget(c.table, 1);

    connect(c.search, &QLineEdit::textChanged, this, [this] { apply_instructor_search(); });
    connect(c.view, &QComboBox::currentIndexChanged, this, [this] { apply_instructor_search(); });
    connect(c.delete_selected, &QPushButton::clicked, this, [this] { delete_selected_instructor(); });
    // Activation, not mere selection, fills the form, so moving through the list does not
    // overwrite what is being typed there.
    connect(c.table, &QTableView::activated, this, [this](const QModelIndex& index) { load_selected(index); });
    connect(c.table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // An empty selection is ignored on purpose: when a search hides the chosen row, the
        // remembered id survives and apply_instructor_search can select the row again later.
        if (const int row = selected_source_row(controls_.table); row >= 0) {
            list_choice_ = list_model_->record(row).id();
        }
    });
    return host;
}

// Holds two ways to enter opening balances: the form for one instructor and the workbook for many.
// Needs list_model_ to exist already.
QWidget* InstructorPage::build_opening_balance(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(body_text(
        QStringLiteral("앱 사용을 시작하기 직전 달 말의 잔액을 입력하세요. 미납은 양수(+), 초과납부·환급 대상은 "
                       "음수(-)입니다. 이후 공제·납부가 생기면 수정할 수 없습니다.")));
    // Two pairs to a line, one on a narrow page.
    auto* form = new PairGrid;
    layout->addWidget(form);

    c.opening_instructor = new NoWheelComboBox;
    // Owned by the rows it offers, so it never outlives them.
    c.opening_instructor->setModel(new ListedInstructorChoices(list_model_, list_model_));
    c.opening_instructor->setAccessibleName(QStringLiteral("기초잔액 강사"));
    let_shrink(c.opening_instructor, 12);
    c.opening_month = month_edit(today());
    c.opening_month->setAccessibleName(QStringLiteral("기초잔액 기준월"));
    // Replaces the month the editor started with, because the balance belongs to the end of the
    // month before the app is first used. In March the field therefore offers February, the same
    // default load_opening_balance uses for an instructor with no stored balance.
    c.opening_month->setText(qtext(month_before(today()).text()));
    add_pair(form, QStringLiteral("강사"), c.opening_instructor);
    add_pair(form, QStringLiteral("기준월 말"), c.opening_month);

    c.opening_employment = _signed_money_editor();
    c.opening_employment->setAccessibleName(QStringLiteral("고용 기초잔액"));
    c.opening_industrial = _signed_money_editor();
    c.opening_industrial->setAccessibleName(QStringLiteral("산재 기초잔액"));
    add_pair(form, QStringLiteral("고용 기초잔액"), c.opening_employment);
    add_pair(form, QStringLiteral("산재 기초잔액"), c.opening_industrial);

    // Starts empty; load_opening_balance writes the reason here when the chosen instructor's
    // balance is locked.
    c.opening_lock_hint = section_hint(QString());
    form->add_row(c.opening_lock_hint);

    c.opening_delete = danger_button(QStringLiteral("기초잔액 삭제"));
    c.opening_save = _secondary(QStringLiteral("기초잔액 저장"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(BUTTON_SPACING);
    buttons->addStretch(1);
    buttons->addWidget(c.opening_delete);
    buttons->addWidget(c.opening_save);
    form->add_row(buttons);

    auto* files = new QWidget;
    QGridLayout* grid = form_grid(files);
    grid->setColumnStretch(1, 1);
    layout->addWidget(files);
    c.opening_template = _secondary(QStringLiteral("기초잔액 양식 내려받기"));
    grid->addWidget(c.opening_template, 5, 3);
    c.opening_path = new ReadOnlyField;
    c.opening_path->setAccessibleName(QStringLiteral("작성한 기초잔액 양식"));
    c.opening_select = _secondary(QStringLiteral("작성 양식 선택"));
    c.opening_select->setAccessibleName(QStringLiteral("작성한 기초잔액 양식 선택"));
    grid->addWidget(field_label(QStringLiteral("작성한 기초잔액 양식"), c.opening_path), 6, 0);
    grid->addWidget(c.opening_path, 6, 1, 1, 2);
    grid->addWidget(c.opening_select, 6, 3);
    c.opening_import = _secondary(QStringLiteral("기초잔액 일괄 반영"));
    grid->addWidget(c.opening_import, 7, 3);

    connect(c.opening_template, &QPushButton::clicked, this, [this] { download_opening_template(); });
    connect(c.opening_select, &QPushButton::clicked, this, [this] { select_opening_file(); });
    connect(c.opening_import, &QPushButton::clicked, this, [this] { import_opening_balances(); });
    // Choosing another instructor reads that balance on a new session. refresh blocks this signal
    // while it refills the box and calls the load itself, so one reload does not read the balance
    // several times.
    connect(c.opening_instructor, &QComboBox::currentIndexChanged, this,
            [this] { run_action([this] { load_opening_balance(); }); });
    connect(c.opening_save, &QPushButton::clicked, this, [this] { save_opening_balance(); });
    connect(c.opening_delete, &QPushButton::clicked, this, [this] { delete_opening_balance(); });
    press_on_enter(host, c.opening_save);
    return host;
}

// The path field is read-only and is filled either by saving a template or by picking a file, and
// the import takes its file from there.
QWidget* InstructorPage::build_bulk_registration(QWidget* parent)
{
    Controls& c = controls_;
    auto* host = new QWidget(parent);
    QGridLayout* grid = form_grid(host);
    grid->setColumnStretch(1, 1);
    grid->addWidget(body_text(QStringLiteral(
                        "전용 일괄등록 양식을 내려받아 성명·주민번호·강좌·직종·계약 시작일을 작성한 뒤 불러옵니다. "
                        "951 강사는 취득일이 필수이고, 981 강사는 취득일을 비워도 됩니다. 이미 등록된 같은 "
                        "주민번호·직종 조합은 건너뜁니다.")),
                    0, 0, 1, 3);
    c.bulk_template = _secondary(QStringLiteral("일괄등록 양식 내려받기"));
    grid->addWidget(c.bulk_template, 1, 2);
    c.bulk_path = new ReadOnlyField;
    c.bulk_path->setAccessibleName(QStringLiteral("작성한 일괄등록 양식"));
    c.bulk_select = _secondary(QStringLiteral("작성 양식 선택"));
    c.bulk_select->setAccessibleName(QStringLiteral("작성한 일괄등록 양식 선택"));
    grid->addWidget(field_label(QStringLiteral("작성한 일괄등록 양식"), c.bulk_path), 2, 0);
    grid->addWidget(c.bulk_path, 2, 1);
    grid->addWidget(c.bulk_select, 2, 2);
    c.bulk_import = _secondary(QStringLiteral("강사 일괄등록"));
    grid->addWidget(c.bulk_import, 3, 2);

    connect(c.bulk_template, &QPushButton::clicked, this, [this] { download_bulk_template(); });
    connect(c.bulk_select, &QPushButton::clicked, this, [this] { select_bulk_file(); });
    connect(c.bulk_import, &QPushButton::clicked, this, [this] { import_bulk_instructors(); });
    return host;
}

// Runs on each change of the number, so a half-typed one is the normal case: the parser throws,
// and the field is emptied instead of showing the birth date of the previous number. No error is
// shown here; _profile parses the number again when saving and lets the failure through.
void InstructorPage::update_birth_date()
{
    try {
        const Date birth = domain::birth_date_from_resident_number(trimmed_text(controls_.resident_number));
        controls_.birth_date->set_value(qtext(format_date(birth)));
    } catch (const std::exception&) {
        controls_.birth_date->clear_value();
    }
}

// Brings the fields that apply only to 951 in line with the chosen occupation. It can be called at
// any time, and the code that fills the form calls it directly because setting the box to the
// entry it already has emits no signal.
void InstructorPage::sync_occupation_fields()
{
    const Controls& c = controls_;
    const bool early_childhood = c.occupation->currentData().toInt() == OCCUPATION_981;
    c.qualification_date->setEnabled(!early_childhood);
    c.employment_insured->setEnabled(!early_childhood);
    c.employment_loss_reported->setEnabled(!early_childhood);
    if (early_childhood) {
        // The date has to be emptied as well as disabled, since a placeholder is visible only in
        // an empty field. Switching from 951 to 981 and back therefore gives today's date, not the
        // one entered before.
        c.qualification_date->clear();
        c.qualification_date->setPlaceholderText(QStringLiteral("981 직종은 입력하지 않음"));
        c.employment_insured->setChecked(false);
        c.employment_loss_reported->setChecked(false);
        return;
    }
    c.qualification_date->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    // A date that can be read is kept, so calling this again for a 951 instructor does not
    // overwrite the entered date; an empty or unreadable one becomes today.
    if (!parse_date(trimmed_text(c.qualification_date))) {
        c.qualification_date->setText(date_text(today()));
    }
}

// Turns the form into a profile without storing anything, and throws at the first input it cannot
// accept. For an edited instructor it also reads the stored record, so it needs an open repository
// in that case.
domain::InstructorProfile InstructorPage::_profile() const
{
    const Controls& c = controls_;
    // The required fields, in the order the clerk fills them: the first
    // one left blank is the one marked.
    for (QLineEdit* required : {c.name, c.resident_number, c.course}) {
        // The error carries the widget itself, because the same code is used for three fields and
        // could not tell which one is blank.
        if (trimmed_text(required).empty()) {
            throw FieldError("required_instructor_field_missing", required);
        }
    }
    domain::InstructorProfile profile;
    profile.name = trimmed_text(c.name);
    profile.course = trimmed_text(c.course);
    profile.resident_number = trimmed_text(c.resident_number);
    profile.birth_date = domain::birth_date_from_resident_number(profile.resident_number);
    profile.occupation_code = domain::occupation_code_from_int(c.occupation->currentData().toInt());
    const bool after_school = profile.occupation_code == domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    // For 981 the date field is disabled and empty, so it is not read and the profile has no
    // qualification date.
    if (after_school) {
        profile.qualification_date = _date_from_editor(c.qualification_date);
    }
    profile.contract_start = _date_from_editor(c.contract_start);
    // The date field keeps a text even while it is disabled, so the tick alone decides whether the
    // contract has an end.
    if (c.contract_end_used->isChecked()) {
        profile.contract_end = _date_from_editor(c.contract_end);
    }
    // The form's ledger numbers are a starting value; when the edited instructor is found in the
    // repository, the stored numbers replace them below.
    profile.employment_worker_ledger_no = c.employment_ledger_no->value().trimmed().toStdString();
    profile.industrial_worker_ledger_no = c.industrial_ledger_no->value().trimmed().toStdString();
    // The occupation is tested again here instead of relying on the disabled boxes, so a 981
    // profile carries neither employment flag whatever the controls hold.
    profile.employment_insured = after_school && c.employment_insured->isChecked();
    profile.employment_loss_reported = after_school && c.employment_loss_reported->isChecked();
    // The form has no control for the industrial flag, and the ledger numbers
    // only ever come from notice approvals: an edited instructor keeps what
    // is stored now, even when a notice was approved after the form was
    // filled, and a new instructor is insured.
    bool industrial_insured = true;
    if (selected_id_) {
        if (const auto stored = require_repository().get_instructor(*selected_id_)) {
            industrial_insured = stored->industrial_insured;
            profile.employment_worker_ledger_no = stored->employment_worker_ledger_no;
            profile.industrial_worker_ledger_no = stored->industrial_worker_ledger_no;
        }
    }
    // A new 951 instructor gets true, an edited 951 instructor keeps the stored flag, and 981 gets
    // false in either case.
    profile.industrial_insured = after_school && industrial_insured;
    profile.status = domain::instructor_status_from_text(c.status->currentData().toString().toStdString());
    return profile;
}

// An id in selected_id_ means an update, none means a new instructor. The whole profile is built
// before the repository is written to, so an input that is refused stores nothing and leaves the
// form as typed.
void InstructorPage::save()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const domain::InstructorProfile profile = _profile();
        if (selected_id_) {
            repository.update_instructor_profile(*selected_id_, profile);
        } else {
            repository.create_instructor_profile(profile);
        }
        announce_data_change();
        // Clearing the form also drops selected_id_, so the next entry is a new instructor and
        // cannot overwrite the one just saved.
        reset_form();
        refresh();
        set_status(status(), QStringLiteral("강사 정보를 저장했습니다."), StatusKind::success);
    });
}

// Returns the form to a new 951 instructor starting today. It touches neither the list's selection
// nor the opening-balance section.
void InstructorPage::reset_form()
{
    const Controls& c = controls_;
    selected_id_.reset();
    c.name->clear();
    c.resident_number->clear();
    c.birth_date->clear_value();
    c.course->clear();
    c.employment_ledger_no->clear_value();
    c.industrial_ledger_no->clear_value();
    c.occupation->setCurrentIndex(0);
    // Called directly because the box may already be at its first entry, in which case no change
    // is signalled. The dates are set afterwards, since this step would keep a readable date left
    // from the previous instructor.
    sync_occupation_fields();
    c.qualification_date->setText(date_text(today()));
    c.contract_start->setText(date_text(today()));
    c.contract_end->setText(date_text(today()));
    c.contract_end_used->setChecked(false);
    c.employment_insured->setChecked(false);
    c.employment_loss_reported->setChecked(false);
    c.status->setCurrentIndex(0);
}

// Reads the register again and rebuilds what depends on it: the list, the opening-balance box, the
// balance shown and the filter. It does nothing without a repository, and it may throw, so callers
// run it inside run_action.
void InstructorPage::refresh()
{
    if (repository() == nullptr) {
        return;
    }
    // One connection for the list and the chosen balance: opening one reads
    // the whole schema. The first show reads on the one its list was read on.
    std::optional<storage::ReadSession> early_session;
    // Yields the listings begun in the constructor, if they are there to take, and hands over the
    // session they were read on. When it gives nothing, a new session is opened and the listings
    // are read now.
    std::optional<std::vector<storage::InstructorListing>> early = first_listings_.take(early_session);
    storage::ReadSession session = early_session ? std::move(*early_session) : repository()->read_session();
    std::vector<storage::InstructorListing> listings =
        early ? std::move(*early) : storage::list_instructor_listings(session);
    const storage::DataProtector& protector = repository()->protector();
    // Checked before the model is touched, so when the key does not fit, the error reaches the
    // user and the previous list stays in place.
    check_listing_key(protector, listings);
    std::vector<ListedInstructor> instructors;
    instructors.reserve(listings.size());
    for (storage::InstructorListing& listing : listings) {
        // Each listing is moved into its row together with the protector that will later unprotect
        // its fields; the protector is kept by pointer and must live as long as the rows.
        instructors.emplace_back(std::move(listing), protector);
    }

    // The opening-balance box lists every instructor from the same rows.
    QComboBox* opening = controls_.opening_instructor;
    // Noted before the records are replaced, because resetting the model makes the box lose its
    // choice.
    const std::optional<std::int64_t> kept = chosen_instructor_id(opening);
    {
        // Silences only what the box emits; the box still follows its model. Without this, the
        // reset and the index changes below would each start a load of an opening balance on a
        // session of its own.
        const QSignalBlocker blocker(opening);
        list_model_->set_records(std::move(instructors));
        opening->setCurrentIndex(-1);
        // The instructor chosen before is chosen again when still listed. If it was deleted, the
        // first entry is taken, and with an empty register the box is left without a choice.
        if (!kept || !select_instructor(opening, *kept)) {
            opening->setCurrentIndex(opening->count() > 0 ? 0 : -1);
        }
    }
    // Needed because the box was silent above. Passing the session reads the balance on the
    // connection that is already open.
    load_opening_balance(&session);
    apply_instructor_search();
}

// Applies the search text and the status choice together, then puts the selection back on the
// remembered instructor. It serves typing, the view box and refresh alike.
void InstructorPage::apply_instructor_search()
{
    const QString query = _compact_search_text(controls_.search->text());
    const std::string view = controls_.view->currentData().toString().toStdString();
    // Copied first, because filtering can move the view's selection to another row, and the
    // selection handler would then store that row's id in list_choice_.
    const std::optional<std::int64_t> choice = list_choice_;
    // The query and the view are captured by value, since the proxy keeps this function and calls
    // it after the method has returned. The row it receives is a row of list_model_.
    list_filter_->set_filter([this, query, view](int row) {
        const ListedInstructor& instructor = list_model_->record(row);
        if (view != "all" && instructor.listing().status != view) {
            return false;
        }
        // Only a search unprotects the names of rows not yet shown.
        return query.isEmpty() ||
               _compact_search_text(instructor.name() + qtext(instructor.listing().course)).contains(query);
    });
    list_choice_ = choice;
    const std::vector<ListedInstructor>& listed = list_model_->records();
    // Without a remembered choice the predicate is false for each row, so the search ends at the
    // end iterator and no row is selected.
    const auto chosen = std::find_if(listed.begin(), listed.end(), [&choice](const ListedInstructor& instructor) {
        return choice && instructor.id() == *choice;
    });
    const QModelIndex index =
        chosen == listed.end()
            ? QModelIndex()
            : list_filter_->mapFromSource(list_model_->index(static_cast<int>(chosen - listed.begin()), NAME));
    // Mapping a row that the filter hides gives an invalid index, so this branch is taken only
    // when the remembered instructor is visible.
    if (index.isValid()) {
        controls_.table->setCurrentIndex(index);
    } else {
        // A view in single selection moves the selection to a neighbour of
        // a row that disappears; the user never chose that one.
        controls_.table->selectionModel()->clear();
        // The id is kept although nothing is selected, so an instructor hidden by one search is
        // selected again once the search lets the row through.
        list_choice_ = choice;
    }
}

// Each visit starts with an empty search but keeps the chosen view. The field is cleared silently
// because refresh applies the filter itself; otherwise the old rows would be filtered once for
// nothing.
void InstructorPage::on_activated()
{
    {
        const QSignalBlocker blocker(controls_.search);
        controls_.search->clear();
    }
    run_action([this] { refresh(); });
}

void InstructorPage::on_data_reset()
{
    // The form may hold an id from the data that has just been replaced. It is dropped before the
    // base class does its part, so a later save cannot write to whatever instructor now has that
    // id.
    reset_form();
    RepositoryPage::on_data_reset();
}

// Opens a session for callers that have none, such as a change of the instructor box. Without a
// repository it passes null, which empties the amounts.
void InstructorPage::load_opening_balance()
{
    if (repository() == nullptr) {
        load_opening_balance(nullptr);
        return;
    }
    storage::ReadSession session = repository()->read_session();
    load_opening_balance(&session);
}

// Shows the chosen instructor's stored balance and locks the inputs once there is insurance
// history. Both questions are asked on the session that is passed in, which stays the caller's.
void InstructorPage::load_opening_balance(storage::ReadSession* session)
{
    const Controls& c = controls_;
    const std::optional<std::int64_t> instructor_id = chosen_instructor_id(c.opening_instructor);
    if (session == nullptr || !instructor_id) {
        c.opening_employment->setValue(0);
        c.opening_industrial->setValue(0);
        c.opening_lock_hint->clear();
        return;
    }
    const std::optional<storage::OpeningBalanceRecord> balance =
        storage::InsuranceRepository::get_opening_balance(*session, *instructor_id);
    // History locks the section whether or not a balance is stored: with one it can no longer be
    // changed, without one it can no longer be added. The hint texts below tell these two cases
    // apart.
    const bool locked = storage::InsuranceRepository::has_insurance_history(*session, *instructor_id);

    c.opening_month->setEnabled(!locked);
    c.opening_employment->setEnabled(!locked);
    c.opening_industrial->setEnabled(!locked);
    c.opening_save->setEnabled(!locked);
    // Deleting needs a stored balance as well as an unlocked one, whereas saving is also possible
    // for an instructor who has none yet.
    c.opening_delete->setEnabled(balance.has_value() && !locked);
    if (!locked) {
        c.opening_lock_hint->clear();
    } else if (balance) {
        c.opening_lock_hint->setText(QStringLiteral("후속 공제·납부내역이 있어 기초잔액이 잠겼습니다."));
    } else {
        c.opening_lock_hint->setText(QStringLiteral("이미 공제·납부내역이 있어 기초잔액을 새로 등록할 수 없습니다."));
    }

    // The amounts and the month are set back explicitly, since the fields still hold those of the
    // instructor shown before.
    if (!balance) {
        c.opening_employment->setValue(0);
        c.opening_industrial->setValue(0);
        c.opening_month->setText(qtext(month_before(today()).text()));
        return;
    }
    c.opening_month->setText(qtext(balance->as_of_month));
    c.opening_employment->setValue(amount_for_editor(balance->employment_balance));
    c.opening_industrial->setValue(amount_for_editor(balance->industrial_balance));
}

// Checks the input, asks for confirmation with the month and both amounts, and only then stores.
// The refresh afterwards keeps the same instructor chosen and shows the balance as it was stored.
void InstructorPage::save_opening_balance()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const std::optional<std::int64_t> instructor_id = chosen_instructor_id(controls_.opening_instructor);
        if (!instructor_id) {
            throw FieldError("instructor_required", controls_.opening_instructor);
        }
        const std::int64_t employment = controls_.opening_employment->value();
        const std::int64_t industrial = controls_.opening_industrial->value();
        // Only two zeros are refused, because they would record nothing. An employment balance of
        // 0 with an industrial balance of -5000 is accepted, and so are two amounts that cancel
        // each other out.
        if (employment == 0 && industrial == 0) {
            throw FieldError("opening_balance_zero", controls_.opening_employment);
        }
        // Read before the question is asked, so the month the clerk confirms is the same value
        // that is stored.
        const domain::YearMonth as_of = selected_month(controls_.opening_month);
        const QString question = QStringLiteral("%1월 말 기준으로 기초잔액을 저장하시겠습니까?\n고용 %2원 · 산재 %3원\n"
                                                "이후 월의 공제·납부를 입력하면 기초잔액은 잠깁니다.")
                                     .arg(qtext(as_of.text()), format_amount(employment), format_amount(industrial));
        if (!dialogs().confirm(this, QStringLiteral("기초잔액 저장 확인"), question)) {
            set_status(status(), QStringLiteral("기초잔액 저장을 취소했습니다."));
            return;
        }
        repository.save_opening_balance(*instructor_id, as_of, employment, industrial);
        announce_data_change();
        refresh();
        set_status(status(), QStringLiteral("도입 전 기초잔액을 저장했습니다."), StatusKind::success);
    });
}

void InstructorPage::delete_opening_balance()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const std::optional<std::int64_t> instructor_id = chosen_instructor_id(controls_.opening_instructor);
        if (!instructor_id) {
            throw FieldError("instructor_required", controls_.opening_instructor);
        }
        if (!dialogs().confirm(this, QStringLiteral("기초잔액 삭제 확인"),
                               QStringLiteral("선택한 강사의 기초잔액을 삭제하시겠습니까?"))) {
            return;
        }
        // Reached only after the confirmation; a refusal returns above and leaves the page
        // unchanged. The refresh then finds no balance and shows zeros with the default month.
        repository.delete_opening_balance(*instructor_id);
        announce_data_change();
        refresh();
        set_status(status(), QStringLiteral("기초잔액을 삭제했습니다."), StatusKind::success);
    });
}

void InstructorPage::download_opening_template()
{
    run_action([this] {
        // Reads the full instructor records, not the list's rows, because the template is written
        // from them. An empty register is reported before the file dialog opens, as there would be
        // no one to list.
        const std::vector<domain::InstructorRecord> instructors = require_repository().list_instructors();
        if (instructors.empty()) {
            throw PageError("instructor_required");
        }
        const std::optional<QString> path =
            dialogs().save_file(this, QStringLiteral("기초잔액 양식 저장"), QStringLiteral("보험 기초잔액 양식.xlsx"),
                                QStringLiteral("Excel (*.xlsx)"));
        if (!path) {
            return;
        }
        const std::filesystem::path output = path_from_text(*path);
        run_with_progress(this, {QStringLiteral("기초잔액 양식 저장"), QStringLiteral("양식을 저장하고 있습니다.")},
                          [&](Progress&) { excel::write_opening_balance_template(output, instructors); });
        // The saved template also becomes the file to import, so the clerk can fill it in and
        // apply it without picking it again.
        controls_.opening_path->set_value(*path);
        set_status(status(), QStringLiteral("기초잔액 양식을 저장했습니다."), StatusKind::success);
    });
}

// Shared by both import sections. Cancelling the dialog leaves the path chosen earlier in place.
void InstructorPage::choose_filled_form(ReadOnlyField* field, const QString& title)
{
    const std::optional<QString> path = dialogs().open_file(this, title, QString(), QStringLiteral("Excel (*.xlsx)"));
    if (path) {
        field->set_value(*path);
    }
}

void InstructorPage::select_opening_file()
{
    choose_filled_form(controls_.opening_path, QStringLiteral("작성한 기초잔액 양식 선택"));
}

// Works in two passes: the workbook is first read into a preview, and the preview is stored after
// the clerk has seen how many instructors are new and how many change.
void InstructorPage::import_opening_balances()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const std::filesystem::path form = path_from_text(controls_.opening_path->value().trimmed());
        // Nothing is stored before the clerk confirms, so the reading may
        // stop: what it read is then dropped.
        const std::optional<workflows::OpeningBalanceImportPreview> read = run_stoppable(
            this, {QStringLiteral("기초잔액 일괄 반영"), QStringLiteral("기초잔액 양식을 읽고 확인하고 있습니다.")},
            [&](Progress& progress) { return workflows::preview_opening_balance_import(repository, form, &progress); });
        // No value means the reading was stopped, which is reported as a cancellation like a
        // refusal of the question below.
        if (!read) {
            set_status(status(), QStringLiteral("기초잔액 일괄 반영을 취소했습니다."));
            return;
        }
        const workflows::OpeningBalanceImportPreview& preview = *read;
        const QString question = QStringLiteral("신규 %1명 · 수정 %2명입니다.\n모든 행을 한 번에 반영하시겠습니까?")
                                     .arg(format_amount(preview.create_count), format_amount(preview.update_count));
        if (!dialogs().confirm(this, QStringLiteral("기초잔액 일괄 반영 확인"), question)) {
            set_status(status(), QStringLiteral("기초잔액 일괄 반영을 취소했습니다."));
            return;
        }
        // Stores the preview that was confirmed instead of reading the workbook again, so a file
        // edited in the meantime does not change what is applied. Unlike the reading, this step is
        // not run as a stoppable one.
        run_with_progress(this, {QStringLiteral("기초잔액 일괄 반영"), QStringLiteral("기초잔액을 반영하고 있습니다.")},
                          [&](Progress&) { return workflows::apply_opening_balance_import(repository, preview); });
        announce_data_change();
        refresh();
        set_status(status(),
                   QStringLiteral("기초잔액 %1건을 반영했습니다.")
                       .arg(format_amount(static_cast<std::int64_t>(preview.values.size()))),
                   StatusKind::success);
    });
}

// Unlike the opening-balance template, this one needs neither a repository nor registered
// instructors, so it can be saved on an empty register. The saved path is offered for the import
// as well.
void InstructorPage::download_bulk_template()
{
    run_action([this] {
        const std::optional<QString> path =
            dialogs().save_file(this, QStringLiteral("강사 일괄등록 양식 저장"),
                                QStringLiteral("강사 일괄등록 양식.xlsx"), QStringLiteral("Excel (*.xlsx)"));
        if (!path) {
            return;
        }
        excel::write_instructor_bulk_template(path_from_text(*path));
        controls_.bulk_path->set_value(*path);
        set_status(status(), QStringLiteral("강사 일괄등록 양식을 저장했습니다."), StatusKind::success);
    });
}

void InstructorPage::select_bulk_file()
{
    choose_filled_form(controls_.bulk_path, QStringLiteral("작성한 강사 일괄등록 양식 선택"));
}

// Reads and registers in one pass without a preview or a confirmation. The result tells whether
// the run was stopped and how many instructors were created or skipped.
void InstructorPage::import_bulk_instructors()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        const std::filesystem::path form = path_from_text(controls_.bulk_path->value().trimmed());
        const workflows::InstructorImportResult result = run_with_progress(
            this,
            {QStringLiteral("강사 일괄등록"), QStringLiteral("강사 일괄등록 양식을 읽고 등록하고 있습니다."), true},
            [&](Progress& progress) {
                return workflows::import_instructors_from_workbook(repository, form, &progress);
            });
        // A stopped run is reported as cancelled and returns before the change is announced or the
        // list is read again.
        if (result.stopped) {
            set_status(status(), QStringLiteral("강사 일괄등록을 취소했습니다."));
            return;
        }
        announce_data_change();
        refresh();
        // The message is marked a success only if someone was added: 0 created and 12 skipped is
        // shown as neutral, 1 created and 11 skipped as success.
        set_status(status(),
                   QStringLiteral("강사 %1명을 등록했습니다. 이미 등록된 주민번호 %2명은 건너뛰었습니다.")
                       .arg(format_amount(result.created_count), format_amount(result.skipped_count)),
                   result.created_count > 0 ? StatusKind::success : StatusKind::neutral);
    });
}

// Fills the form from the activated row and switches it to editing. The record is read from the
// repository, since the list's rows hold fewer fields; if the instructor is gone by then, the form
// is left alone.
void InstructorPage::load_selected(const QModelIndex& index)
{
    run_action([this, index] {
        if (!index.isValid()) {
            return;
        }
        const std::optional<domain::InstructorRecord> instructor =
            require_repository().get_instructor(list_model_->record(source_row(index)).id());
        if (!instructor) {
            return;
        }
        const Controls& c = controls_;
        // From here on a save updates this instructor until reset_form drops the id.
        selected_id_ = instructor->id;
        c.name->setText(qtext(instructor->name));
        c.resident_number->setText(qtext(instructor->resident_number));
        // Setting the resident number above has already calculated a birth date; the stored one is
        // put in its place.
        c.birth_date->set_value(qtext(instructor->birth_date));
        c.course->setText(qtext(instructor->course));
        c.occupation->setCurrentIndex(c.occupation->findData(instructor->occupation_code));
        // Has to come before the qualification date and the employment ticks, because it may clear
        // or replace them. The stored values written below are then the ones that remain.
        sync_occupation_fields();
        c.qualification_date->setText(qtext(instructor->qualification_date.value_or(std::string())));
        c.contract_start->setText(qtext(instructor->contract_start));
        // Without a contract end the date field keeps its earlier text, which has no effect while
        // the box is unticked because _profile does not read it then.
        c.contract_end_used->setChecked(instructor->contract_end.has_value());
        if (instructor->contract_end) {
            c.contract_end->setText(qtext(*instructor->contract_end));
        }
        c.employment_insured->setChecked(instructor->employment_insured);
        c.employment_loss_reported->setChecked(instructor->employment_loss_reported);
        c.employment_ledger_no->set_value(qtext(instructor->employment_worker_ledger_no));
        c.industrial_ledger_no->set_value(qtext(instructor->industrial_worker_ledger_no));
        c.status->setCurrentIndex(c.status->findData(qtext(instructor->status)));
        bring_into_view(form_section_);
        set_status(status(), QStringLiteral("선택한 강사를 편집합니다."));
    });
}

// An empty selected_id_ compares unequal to any id, so a form with a new instructor is left as
// typed. If the form did hold this instructor, a later save would write its old status back after
// a retirement, or address a deleted record.
void InstructorPage::forget_if_editing(std::int64_t instructor_id)
{
    if (selected_id_ == instructor_id) {
        reset_form();
    }
}

// Retires by id, so it does not depend on the list's selection or on the form. The record is read
// again because the row on screen may be out of date.
void InstructorPage::retire_instructor(std::int64_t instructor_id)
{
    run_action([this, instructor_id] {
        const storage::InsuranceRepository& repository = require_repository();
        const std::optional<domain::InstructorRecord> instructor = repository.get_instructor(instructor_id);
        if (!instructor) {
            set_status(status(), QStringLiteral("퇴직 처리할 강사를 찾을 수 없습니다."), StatusKind::error);
            return;
        }
        // The retirement date is the stored contract end when there is one that can be read, even
        // if it lies in the past or the future; otherwise it is the repository's current day. The
        // question shows the date before anything is stored.
        Date retirement = repository.today();
        if (instructor->contract_end) {
            if (const auto stored_end = parse_date(*instructor->contract_end)) {
                retirement = *stored_end;
            }
        }
        const QString question = QStringLiteral("%1 강사를 %2 기준으로 퇴직 처리하시겠습니까?\n"
                                                "지급·공제·신고·고지 이력은 안전하게 보존됩니다.")
                                     .arg(qtext(instructor->name), qtext(format_date(retirement)));
        if (!dialogs().confirm(this, QStringLiteral("강사 퇴직 처리 확인"), question)) {
            set_status(status(), QStringLiteral("강사 퇴직 처리를 취소했습니다."));
            return;
        }
        repository.retire_instructor(instructor_id, retirement);
        announce_data_change();
        // Done before the refresh, so the form is already cleared if the reload fails.
        forget_if_editing(instructor_id);
        refresh();
        set_status(status(), QStringLiteral("강사를 퇴직 처리했습니다. 보기 설정에서 퇴직 강사를 조회할 수 있습니다."),
                   StatusKind::success);
    });
}

// Builds the text from its arguments alone. With no history it is just the question; otherwise the
// counts of what is deleted or unlinked follow, and the empty strings in the list become blank
// lines when it is joined.
QString InstructorPage::_delete_confirm_text(const QString& name, const storage::InstructorDeleteImpact& impact)
{
    const QString question = QStringLiteral("%1 강사를 삭제하시겠습니까?").arg(name);
    if (!impact.has_history()) {
        return question;
    }
    const QStringList lines = {
        question,
        QString(),
        QStringLiteral("지급·공제 %1건").arg(format_amount(impact.payment_count)),
        QStringLiteral("수기 납부·반납 %1건").arg(format_amount(impact.manual_payment_count)),
        impact.has_opening_balance ? QStringLiteral("기초잔액: 있음") : QStringLiteral("기초잔액: 없음"),
        QStringLiteral("고지 연결 %1행").arg(format_amount(impact.linked_notice_count)),
        QString(),
        QStringLiteral("고지 파일은 남고 이 강사와의 연결만 끊깁니다."),
        QStringLiteral("되돌리려면 백업을 복원하세요."),
    };
    return lines.join(QLatin1Char('\n'));
}

// Deletes the instructor selected in the list, which need not be the one in the form. What would
// be lost is counted first and shown in the question.
void InstructorPage::delete_selected_instructor()
{
    run_action([this] {
        const storage::InsuranceRepository& repository = require_repository();
        // A row the search hides is not a choice the user can see.
        const int row = selected_source_row(controls_.table);
        if (row < 0) {
            set_status(status(), QStringLiteral("삭제할 강사를 목록에서 선택하세요."), StatusKind::error);
            controls_.table->setFocus(Qt::OtherFocusReason);
            return;
        }
        std::optional<domain::InstructorRecord> instructor;
        storage::InstructorDeleteImpact impact;
        {
            // The record and its impact are read on one session. The block ends that session
            // before the question is asked, so no read connection stays open while the dialog
            // waits or while the deletion writes.
            storage::ReadSession session = repository.read_session();
            instructor = repository.get_instructor(session, list_model_->record(row).id());
            if (instructor) {
                impact = storage::InsuranceRepository::instructor_delete_impact(session, instructor->id);
            }
        }
        // The row can outlive its record until the next refresh, so a missing one is reported and
        // nothing is deleted.
        if (!instructor) {
            set_status(status(),
                       QStringLiteral(
                           "삭제할 강사를 찾을 수 없습니다. 다른 곳에서 이미 삭제되었을 수 있으니 목록을 확인하세요."),
                       StatusKind::error);
            return;
        }
        if (!dialogs().confirm(this, QStringLiteral("강사 삭제 확인"),
                               _delete_confirm_text(qtext(instructor->name), impact))) {
            set_status(status(), QStringLiteral("강사 삭제를 취소했습니다."));
            return;
        }
        repository.delete_instructor(instructor->id);
        announce_data_change();
        // Clears the form only if it was editing the deleted instructor; an unrelated entry in
        // progress is kept.
        forget_if_editing(instructor->id);
        refresh();
        set_status(status(), QStringLiteral("강사를 삭제했습니다."), StatusKind::success);
    });
}

} // namespace orvane::ui
