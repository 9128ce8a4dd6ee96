/*
 * Lays out the settings page as a column of sections and carries out what their buttons ask for:
 * the organization name, the expense rate history, password backups and restores, restore points,
 * the app start password and a full reset. The constructor builds the controls and connects the
 * buttons through run_action(), and the handlers refuse a request by throwing PageError or say on
 * the status line that it was cancelled. What the page shows is read again from the repository and
 * the app lock store by on_activated(), which also runs after a restore, a return or a reset.
 * Those three replace the register's contents, so they emit data_reset as well, while smaller
 * writes only call announce_data_change(). The backup, restore and return work runs inside
 * run_stoppable(), where an empty result counts as a cancellation.
 */
#include "ui/pages/settings_page.h"

#include "backup/backup.h"
#include "backup/restore_point_return.h"
#include "storage/repository.h"
#include "ui/common/activity_labels.h"
#include "ui/common/data_table.h"
#include "ui/common/field_error.h"
#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/path_text.h"
#include "ui/common/progress_run.h"
#include "ui/common/sections.h"
#include "ui/common/status.h"
#include "ui/common/wait_cursor.h"
#include "ui/common/wrapped_label.h"
#include "ui/pages/activity_log_dialog.h"
#include "ui/pages/page_widgets.h"
#include "ui/pages/statement_files.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>

namespace orvane::ui {

namespace {

// The line edit applies this limit to text set by code as well as to typing, so refresh() would
// show a longer stored name cut to 100 characters.
constexpr int ORGANIZATION_NAME_MAX_LENGTH = 100;
// Shared by the save and open dialogs. The suggested file name takes its ending from
// backup::BACKUP_EXTENSION instead, so a change to one has to be made to the other.
const QString BACKUP_FILTER = QStringLiteral("Kestrine 백업 (*.vrnbak)");
// The prompt in reset_all_data() spells this word out in its own text, so the two must change
// together.
const QString ERASE_CONFIRMATION_WORD = QStringLiteral("초기화");
// Which backup the register was last restored from, and when (stored UTC time).
constexpr const char* RESTORED_BACKUP_SETTING = "restored_backup_file";
// Both settings are written after a restore and are read as a pair: restored_backup() ignores one
// without the other.
constexpr const char* RESTORED_AT_SETTING = "restored_backup_at";

// Positions in the rate table. They must follow the order of the headers given in the constructor,
// since refresh() places its cells by these values.
enum RateColumn { START, END, RATE, NOTE, USED };
// Positions in the restore point table, in the order of the headers in build_restore_points().
enum PointColumn { POINT_TIME, POINT_CAUSE, POINT_SIZE };

// What each step of a backup, a restore and going back does, in the order
// of their stages.
ProgressTask backup_task()
{
    // Stops the build when a stage is added or removed, until the list of texts below is brought
    // in line. The count must be corrected together with the texts, because the assertion does not
    // look at the list itself.
    static_assert(static_cast<int>(backup::BackupStage::count) == 4);
    return {QStringLiteral("암호 백업"),
            QStringLiteral("암호 백업을 만들고 있습니다."),
            true,
            {QStringLiteral("데이터를 복사하는 중입니다."), QStringLiteral("백업 파일을 암호화하는 중입니다."),
             QStringLiteral("백업 파일을 저장하고 확인하는 중입니다."),
             QStringLiteral("백업 파일을 제자리에 두고 기록하는 중입니다.")}};
}

ProgressTask restore_task()
{
    // Five stages, five texts: a reordered enum passes this check, so the order of the texts has
    // to be compared by hand.
    static_assert(static_cast<int>(backup::RestoreStage::count) == 5);
    return {QStringLiteral("백업 복원"),
            QStringLiteral("백업을 확인하고 데이터베이스를 교체하고 있습니다."),
            true,
            {QStringLiteral("백업 파일을 읽는 중입니다."), QStringLiteral("암호를 확인하고 백업을 푸는 중입니다."),
             QStringLiteral("복원 지점을 만들고 복원할 데이터를 준비하는 중입니다."),
             QStringLiteral("복원할 데이터를 검사하는 중입니다."),
             QStringLiteral("데이터베이스를 교체하는 중입니다.")}};
}

ProgressTask return_task()
{
    // The second text covers two pieces of work, keeping the present state and checking the data
    // to return to, because they form one stage.
    static_assert(static_cast<int>(backup::ReturnStage::count) == 3);
    return {QStringLiteral("복원 지점으로 되돌리기"),
            QStringLiteral("복원 지점의 데이터로 되돌리고 있습니다."),
            true,
            {QStringLiteral("복원 지점을 읽고 확인하는 중입니다."),
             QStringLiteral("지금 상태를 복원 지점으로 남기고 되돌릴 데이터를 검사하는 중입니다."),
             QStringLiteral("데이터베이스를 교체하는 중입니다.")}};
}

} // namespace

// Builds the name from local time to the second plus the microseconds within that second, so two
// backups made in the same second still get different suggestions.
QString suggested_backup_file_name(SystemTime now)
{
    const auto since_epoch = now.time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
    // QDateTime counts in milliseconds, so the last three digits are dropped here. They survive in
    // the next part of the name, which is taken from `micros` directly.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    // The remainder is padded to six digits: 12'345 microseconds past the second becomes "012345".
    // Without the padding, names from the same second would not sort by time. The extension is
    // passed with its length, so it need not end in a null character.
    return QStringLiteral("Orvane_%1_%2%3")
        .arg(local.toString(QStringLiteral("yyyyMMdd_HHmmss")))
        .arg(micros % 1'000'000, 6, 10, QLatin1Char('0'))
        .arg(QString::fromLatin1(backup::BACKUP_EXTENSION.data(),
                                 static_cast<qsizetype>(backup::BACKUP_EXTENSION.size())));
}

SettingsPage::SettingsPage(storage::InsuranceRepository* repository, storage::AppDataPaths paths, Dialogs& dialogs,
                           QWidget* parent)
    : RepositoryPage(repository, dialogs, parent), paths_(std::move(paths))
{
    Controls& c = controls_;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SECTION_GAP);

    auto* name_host = new QWidget;
    auto* name_row = new QHBoxLayout(name_host);
    name_row->setContentsMargins(0, 0, 0, 0);
    name_row->setSpacing(BUTTON_SPACING);
    c.organization_name = new QLineEdit;
    c.organization_name->setMaxLength(ORGANIZATION_NAME_MAX_LENGTH);
    c.organization_name->setPlaceholderText(QStringLiteral("선택 입력 · 명세서 머리말에 사용"));
    c.organization_name->setAccessibleName(QStringLiteral("기관명"));
    c.save_organization_name = _secondary(QStringLiteral("기관명 저장"));
    name_row->addWidget(c.organization_name, 1);
    name_row->addWidget(c.save_organization_name);
    press_on_enter(name_host, c.save_organization_name);
    layout->addWidget(surface(this, QStringLiteral("기관명"), name_host));

    layout->addWidget(surface(this, QStringLiteral("적용 이력 추가"), build_rate_form()));

    c.rate_table = data_table({QStringLiteral("시작월"), QStringLiteral("종료월"), QStringLiteral("필요경비율"),
                               QStringLiteral("메모"), QStringLiteral("신고 사용")},
                              QStringLiteral("등록된 필요경비율이 없습니다.\n위에서 적용 시작월과 비율을 추가하세요."));
    c.rate_table->setAccessibleName(QStringLiteral("필요경비율 이력 표"));
    fit_columns(c.rate_table, {NOTE});
    layout->addWidget(surface(this, QStringLiteral("필요경비율 이력"), c.rate_table));

    // The buttons have to exist before build_summary_row() is called, because it takes their
    // pointers by value. The status label works the other way round: it is created in there and
    // handed back through the reference.
    c.create_backup = _secondary(QStringLiteral("암호 백업 만들기"));
    c.restore_backup = _secondary(QStringLiteral("백업에서 복원"));
    layout->addWidget(surface(
        this, QStringLiteral("데이터 백업·복원"),
        build_summary_row(c.backup_status, QStringLiteral("백업 이력 없음"), c.create_backup, c.restore_backup)));

    layout->addWidget(surface(this, QStringLiteral("복원 지점"), build_restore_points()));

    c.set_app_password = _secondary(QStringLiteral("앱 비밀번호 설정·변경"));
    c.disable_app_password = _secondary(QStringLiteral("앱 비밀번호 해제"));
    layout->addWidget(surface(this, QStringLiteral("앱 시작 비밀번호"),
                              build_summary_row(c.app_lock_status, QStringLiteral("앱 시작 비밀번호 사용 안 함"),
                                                c.set_app_password, c.disable_app_password)));

    auto* reset_host = new QWidget;
    auto* reset_row = new QHBoxLayout(reset_host);
    reset_row->setContentsMargins(0, 0, 0, 0);
    reset_row->setSpacing(BUTTON_SPACING);
    reset_row->addWidget(
        body_text(QStringLiteral("강사·지급·신고·고지·필요경비율을 모두 지우고 빈 상태로 시작합니다.")), 1);
    c.reset_all_data = danger_button(QStringLiteral("모든 업무 데이터 초기화"));
    reset_row->addWidget(c.reset_all_data);
    layout->addWidget(surface(this, QStringLiteral("데이터 초기화"), reset_host));
    layout->addStretch(1);

    // Connected last, once the helpers above have filled in every button used here. Each handler
    // runs inside run_action() because it may throw, and an exception must not travel out of a
    // slot into Qt's event loop.
    connect(c.save_organization_name, &QPushButton::clicked, this,
            [this] { run_action([this] { save_organization_name(); }); });
    connect(c.add_rate, &QPushButton::clicked, this, [this] { run_action([this] { save(); }); });
    connect(c.create_backup, &QPushButton::clicked, this, [this] { run_action([this] { create_password_backup(); }); });
    connect(c.restore_backup, &QPushButton::clicked, this,
            [this] { run_action([this] { restore_password_backup(); }); });
    connect(c.set_app_password, &QPushButton::clicked, this, [this] { run_action([this] { set_app_password(); }); });
    connect(c.disable_app_password, &QPushButton::clicked, this,
            [this] { run_action([this] { disable_app_password(); }); });
    connect(c.reset_all_data, &QPushButton::clicked, this, [this] { run_action([this] { reset_all_data(); }); });
    connect(c.return_to_point, &QPushButton::clicked, this,
            [this] { run_action([this] { return_to_selected_point(); }); });
    connect(c.activity_log, &QPushButton::clicked, this, [this] { run_action([this] { open_activity_log(); }); });
}

// Creates the restore point table and its two buttons, but leaves connecting them to the
// constructor. The rows come later, from refresh_restore_points().
QWidget* SettingsPage::build_restore_points()
{
    Controls& c = controls_;
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(BUTTON_SPACING);
    // The numbers in this text are fixed wording, not values read from the storage code. If the
    // rules for keeping restore points change, this text has to change too.
    column->addWidget(body_text(QStringLiteral(
        "고지 반영·취소, 강사·기초잔액 일괄 등록, 백업 복원, 초기화 전과 하루 첫 실행 때 이 PC의 데이터 폴더에 "
        "자동으로 저장됩니다. 최근 작업 20개와 14일간 하루 1개, 8주간 주 1개, 12개월간 월 1개를 보관하며, "
        "이 PC 밖으로 나가지 않습니다.")));
    c.restore_points =
        data_table({QStringLiteral("시각"), QStringLiteral("직전 작업"), QStringLiteral("크기")},
                   QStringLiteral("아직 복원 지점이 없습니다.\n큰 작업을 하기 전에 자동으로 만들어집니다."));
    // One whole row at a time, because return_to_selected_point() turns the current row into
    // exactly one restore point.
    c.restore_points->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.restore_points->setSelectionMode(QAbstractItemView::SingleSelection);
    fit_columns(c.restore_points, {POINT_CAUSE});
    column->addWidget(c.restore_points);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(BUTTON_SPACING);
    buttons->addStretch(1);
    c.activity_log = _secondary(QStringLiteral("작업 기록 보기"));
    c.return_to_point = _secondary(QStringLiteral("이 시점으로 되돌리기"));
    buttons->addWidget(c.activity_log);
    buttons->addWidget(c.return_to_point);
    column->addLayout(buttons);
    return host;
}

// Creates the fields that save() reads and decides which of them an error code from the register
// belongs to.
QWidget* SettingsPage::build_rate_form()
{
    Controls& c = controls_;
    auto* host = new QWidget;
    auto* form = new QFormLayout(host);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    c.rate_month = month_edit(today());
    c.rate_month->setAccessibleName(QStringLiteral("적용 시작월"));
    // The field starts with a usable value, and save() does not clear it, so the last rate typed
    // stays for the next entry.
    c.rate_percent = new QLineEdit(QStringLiteral("16.5"));
    c.rate_percent->setPlaceholderText(QStringLiteral("예: 16.5 또는 16.5%"));
    c.rate_percent->setMaximumWidth(SHORT_FIELD_WIDTH);
    c.rate_percent->setAccessibleName(QStringLiteral("필요경비율 (%)"));
    c.rate_note = new QLineEdit;
    c.rate_note->setAccessibleName(QStringLiteral("메모"));
    c.add_rate = _primary(QStringLiteral("필요경비율 추가"));
    // The rules of the rate history are about the month a rate starts from.
    for (const char* code : {"expense_rate_overlap", "expense_rate_start_not_after_latest",
                             "expense_rate_change_conflicts_with_report", "expense_rate_period_reversed"}) {
        tie_code_to_field(code, c.rate_month);
    }
    // A refused note is the note field's matter, not the month's. An unreadable percentage needs
    // no code here, because save() parses it through read_field(), which is given the field
    // directly.
    tie_code_to_field("expense_rate_note_too_long", c.rate_note);

    form->addRow(QStringLiteral("적용 시작월"), c.rate_month);
    form->addRow(QStringLiteral("필요경비율 (%)"), c.rate_percent);
    form->addRow(QStringLiteral("메모"), c.rate_note);
    auto* button_row = new QHBoxLayout;
    button_row->setSpacing(BUTTON_SPACING);
    button_row->addStretch(1);
    button_row->addWidget(c.add_rate);
    // The empty label fills the label column, so the button lines up with the fields.
    form->addRow(new QLabel, button_row);
    press_on_enter(host, c.add_rate);
    return host;
}

// `summary` is an output: the label is created here and the caller's pointer set to it. `initial`
// is what the page says until a refresh puts in the real state.
QWidget* SettingsPage::build_summary_row(QLabel*& summary, const QString& initial, QPushButton* first,
                                         QPushButton* second)
{
    auto* host = new QWidget;
    auto* row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(BUTTON_SPACING);
    // Wraps beside the buttons on a narrow page.
    summary = new WrappedLabel(initial);
    summary->setObjectName(QStringLiteral("bodyText"));
    row->addWidget(summary, 1);
    row->addWidget(first);
    row->addWidget(second);
    return host;
}

// Runs when the page is shown and again after the data was replaced or erased, so each part has to
// cope with being called repeatedly.
void SettingsPage::on_activated()
{
    refresh();
    refresh_app_lock_status();
    refresh_restore_points();
}

// Fills the table and points_ together, so that table row n stands for points_[n].
// return_to_selected_point() relies on this, so the table must not be sorted or filtered without
// carrying the point along.
void SettingsPage::refresh_restore_points()
{
    // Without a repository or its restore points, the table and points_ both stay as they were and
    // so still match each other.
    if (repository() == nullptr || repository()->restore_points() == nullptr) {
        return;
    }
    points_ = repository()->restore_points()->list();
    QTableWidget* table = controls_.restore_points;
    // Going through zero rows discards the old cells and the selection, so a row chosen earlier
    // cannot end up pointing at a different point in the new list.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(points_.size()));
    int row = 0;
    for (const storage::RestorePoint& point : points_) {
        table->setItem(row, POINT_TIME, table_item(format_local_time(point.made_at_text())));
        table->setItem(row, POINT_CAUSE, table_item(restore_point_cause_label(point.cause)));
        table->setItem(row, POINT_SIZE, table_item(file_size_text(point.size), true));
        ++row;
    }
}

void SettingsPage::return_to_selected_point()
{
    require_repository();
    const int row = controls_.restore_points->currentRow();
    // The current row is -1 when there is none, and a row can remain current after it was
    // deselected. Both the range and the selection are checked, so that only a visibly chosen
    // point is used.
    if (row < 0 || row >= static_cast<int>(points_.size()) ||
        !controls_.restore_points->selectionModel()->isRowSelected(row, {})) {
        throw PageError("restore_point_required");
    }
    return_to_point(points_[static_cast<std::size_t>(row)]);
}

// Returns true only once the data has been replaced, and false when the user declined or stopped
// the run. Failures leave as exceptions. The activity log dialog calls this too, so it must not
// depend on the table's selection.
bool SettingsPage::return_to_point(const storage::RestorePoint& point)
{
    const storage::InsuranceRepository& repository = require_repository();
    // Taken as text now because `point` may be an element of points_, which on_activated()
    // replaces further down. After that call the reference must not be used, and the closing
    // message needs only this copy.
    const QString when = format_local_time(point.made_at_text());
    if (!dialogs().confirm(this, QStringLiteral("복원 지점으로 되돌리기"),
                           QStringLiteral("%1 (%2) 시점의 데이터로 되돌립니다. 지금 상태는 새 복원 지점으로 남아 "
                                          "다시 되돌릴 수 있습니다. 계속하시겠습니까?")
                               .arg(when, restore_point_cause_label(point.cause)),
                           ConfirmTone::warning)) {
        set_status(status(), QStringLiteral("되돌리기를 취소했습니다."));
        return false;
    }
    const std::optional<backup::RestorePointReturn> returned =
        run_stoppable(this, return_task(), [&](Progress& progress) {
            return backup::return_to_restore_point(repository, point, {}, &progress);
        });
    // The run was stopped before it gave a result, so nothing is reloaded and no page is told to
    // reset.
    if (!returned) {
        set_status(status(), QStringLiteral("되돌리기를 취소했습니다."));
        return false;
    }
    const backup::RestorePointReturn& result = *returned;
    on_activated();
    // Every page drops what it holds from the state left and reads this one.
    emit data_reset();
    set_status(status(),
               QStringLiteral("%1 시점으로 되돌렸습니다. 되돌리기 전 상태는 %2 복원 지점으로 남았습니다.")
                   .arg(when, format_local_time(result.point_before.made_at_text())),
               StatusKind::success);
    return true;
}

// The dialog gets return_to_point() as a callback, so a return started there asks the same
// question and refreshes the pages in the same way. exec() blocks until the dialog closes, so the
// captured `this` stays valid for as long as the callback can be used.
void SettingsPage::open_activity_log()
{
    ActivityLogDialog log(
        require_repository(), [this](const storage::RestorePoint& point) { return return_to_point(point); }, this);
    log.exec();
}

// Rereads the name, the backup status and the rates. Restore points and the app password have
// refreshes of their own, because they do not come from this read session.
void SettingsPage::refresh()
{
    if (repository() == nullptr) {
        return;
    }
    // Everything the page shows from the register, on one connection.
    using storage::InsuranceRepository;
    storage::ReadSession session = repository()->read_session();
    // The stored name replaces whatever the field holds, and a name never saved shows as an empty
    // field with its placeholder.
    controls_.organization_name->setText(
        qtext(InsuranceRepository::get_setting(session, ORGANIZATION_NAME_SETTING).value_or("")));
    show_backup_status(InsuranceRepository::latest_backup_time(session),
                       restored_backup(InsuranceRepository::get_setting(session, RESTORED_BACKUP_SETTING),
                                       InsuranceRepository::get_setting(session, RESTORED_AT_SETTING)));

    const std::vector<storage::ExpenseRateRecord> rates = InsuranceRepository::list_expense_rates(session);
    QTableWidget* table = controls_.rate_table;
    // The old cells are dropped first, then one row is made for each rate. With no rates the table
    // stays at zero rows.
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(rates.size()));
    int row = 0;
    for (const storage::ExpenseRateRecord& rate : rates) {
        table->setItem(row, START, table_item(qtext(rate.effective_from_month)));
        // A rate without an end month is still in force, and is shown as continuing instead of
        // with an empty cell.
        table->setItem(row, END,
                       table_item(rate.effective_to_month ? qtext(*rate.effective_to_month) : QStringLiteral("계속")));
        table->setItem(row, RATE, table_item(_format_expense_rate_percent(qtext(rate.rate)), true));
        table->setItem(row, NOTE, table_item(qtext(rate.note)));
        table->setItem(row, USED,
                       table_item(rate.used_in_report ? QStringLiteral("사용됨") : QStringLiteral("미사용")));
        ++row;
    }
}

// Reads the rate and the month before writing, so input that cannot be read throws while the
// history is still unchanged. The overlap and order rules of the history are not checked here: the
// register refuses with the codes tied to fields in build_rate_form().
void SettingsPage::save()
{
    const domain::ExpenseRate rate = read_field(
        controls_.rate_percent, [this] { return _expense_rate_from_percent(controls_.rate_percent->text()); });
    const domain::YearMonth start = selected_month(controls_.rate_month);
    require_repository().add_expense_rate(rate, start, trimmed_text(controls_.rate_note));
    // Announced only after the write succeeded. The page then rereads the whole history instead of
    // appending a row, as a new rate may also alter the end month shown for an earlier one.
    announce_data_change();
    refresh();
    set_status(status(), QStringLiteral("필요경비율 이력을 추가했습니다."), StatusKind::success);
}

// Prepares the form for a rate starting in `month` but saves nothing: the user still has to enter
// the rate and press the add button.
void SettingsPage::show_rate_section(const QString& month)
{
    controls_.rate_month->setText(month);
    // The parent is the form's host widget, so the whole form is scrolled into view and not just
    // the month field.
    bring_into_view(controls_.rate_month->parentWidget());
    controls_.rate_percent->setFocus(Qt::OtherFocusReason);
    // With the old value selected, the first key typed replaces it.
    controls_.rate_percent->selectAll();
    set_status(status(),
               QStringLiteral("%1부터 적용할 필요경비율을 입력하고 '필요경비율 추가'를 누르세요.").arg(month));
}

// Clearing the field is allowed: an empty text is stored, and refresh() shows it just like a name
// that was never set.
void SettingsPage::save_organization_name()
{
    require_repository().set_setting(ORGANIZATION_NAME_SETTING, trimmed_text(controls_.organization_name));
    announce_data_change();
    set_status(status(), QStringLiteral("기관명을 저장했습니다."), StatusKind::success);
}

// Made anew from the path on each call, so the page keeps no lock state of its own that could go
// stale.
backup::AppLockStore SettingsPage::_app_lock_store() const
{
    return backup::AppLockStore(paths_.app_lock());
}

void SettingsPage::refresh_app_lock_status()
{
    if (repository() == nullptr) {
        return;
    }
    controls_.app_lock_status->setText(_app_lock_store().is_enabled() ? QStringLiteral("앱 시작 비밀번호 사용 중")
                                                                      : QStringLiteral("앱 시작 비밀번호 사용 안 함"));
}

std::optional<TypedPassword> SettingsPage::_app_password_input(const QString& title, const QString& prompt)
{
    return ask_password(dialogs(), this, title, prompt);
}

// Asks twice and returns the password only when both entries agree. Cancelling either prompt gives
// an empty result, while a mismatch throws, so callers can tell a change of mind from a typing
// error.
std::optional<TypedPassword> SettingsPage::_new_app_password()
{
    std::optional<TypedPassword> first =
        _app_password_input(QStringLiteral("앱 비밀번호 설정"), QStringLiteral("4~8자의 새 앱 비밀번호를 입력하세요."));
    if (!first) {
        return std::nullopt;
    }
    const std::optional<TypedPassword> second =
        _app_password_input(QStringLiteral("앱 비밀번호 확인"), QStringLiteral("같은 앱 비밀번호를 다시 입력하세요."));
    if (!second) {
        return std::nullopt;
    }
    if (!first->same_as(*second)) {
        throw PageError("app_password_mismatch");
    }
    return first;
}

// When a password is already set, the current one must be verified before a new one is asked for.
// Cancelling at any prompt leaves the lock as it was.
void SettingsPage::set_app_password()
{
    const backup::AppLockStore lock = _app_lock_store();
    if (lock.is_enabled()) {
        const std::optional<TypedPassword> current =
            _app_password_input(QStringLiteral("현재 앱 비밀번호"), QStringLiteral("현재 앱 비밀번호를 입력하세요."));
        if (!current) {
            set_status(status(), QStringLiteral("앱 비밀번호 변경을 취소했습니다."));
            return;
        }
        // Lives until the end of this block, so the wait cursor covers the check but is gone
        // before the next prompt opens. A throw ends it as well.
        const WaitCursor busy;
        if (!lock.verify(current->view())) {
            throw PageError("app_password_incorrect");
        }
    }
    const std::optional<TypedPassword> password = _new_app_password();
    if (!password) {
        set_status(status(), QStringLiteral("앱 비밀번호 설정을 취소했습니다."));
        return;
    }
    {
        // The extra block limits the wait cursor to storing the password.
        const WaitCursor busy;
        lock.set_password(password->view());
    }
    refresh_app_lock_status();
    set_status(status(), QStringLiteral("앱 시작 비밀번호를 설정했습니다. 다음 실행부터 비밀번호를 확인합니다."),
               StatusKind::success);
}

// The order is verify, confirm, disable: the question is put only to someone who knew the current
// password, and the lock is untouched until both steps have passed.
void SettingsPage::disable_app_password()
{
    const backup::AppLockStore lock = _app_lock_store();
    if (!lock.is_enabled()) {
        set_status(status(), QStringLiteral("설정된 앱 비밀번호가 없습니다."));
        return;
    }
    const QString cancelled = QStringLiteral("앱 비밀번호 해제를 취소했습니다.");
    const std::optional<TypedPassword> current =
        _app_password_input(QStringLiteral("앱 비밀번호 해제"), QStringLiteral("현재 앱 비밀번호를 입력하세요."));
    if (!current) {
        set_status(status(), cancelled);
        return;
    }
    {
        // Scoped so that the normal cursor is back before the confirmation dialog appears.
        const WaitCursor busy;
        if (!lock.verify(current->view())) {
            throw PageError("app_password_incorrect");
        }
    }
    if (!dialogs().confirm(this, QStringLiteral("앱 비밀번호 해제 확인"),
                           QStringLiteral("다음 실행부터 앱 비밀번호를 묻지 않습니다. 해제하시겠습니까?"),
                           ConfirmTone::warning)) {
        set_status(status(), cancelled);
        return;
    }
    lock.disable();
    refresh_app_lock_status();
    set_status(status(), QStringLiteral("앱 시작 비밀번호를 해제했습니다."), StatusKind::success);
}

// Creating a backup passes true, because a mistyped password would leave a file nobody can open.
// Restoring passes false: one entry is enough there, as the restore itself checks it against the
// file.
std::optional<TypedPassword> SettingsPage::_password(bool confirm)
{
    std::optional<TypedPassword> first =
        ask_password(dialogs(), this, QStringLiteral("백업 암호"),
                     QStringLiteral("8자 이상의 백업 암호를 입력하세요. 이 암호를 잊으면 복원할 수 없습니다."));
    // Also the way out when the first prompt was cancelled: `first` is then empty and is returned
    // as such.
    if (!first || !confirm) {
        return first;
    }
    const std::optional<TypedPassword> second = ask_password(dialogs(), this, QStringLiteral("백업 암호 확인"),
                                                             QStringLiteral("같은 백업 암호를 다시 입력하세요."));
    if (!second) {
        return std::nullopt;
    }
    if (!first->same_as(*second)) {
        throw PageError("backup_password_mismatch");
    }
    return first;
}

// The narrow counterpart of refresh(): after a backup only this status is reread, so a name being
// typed and the rate table are left alone.
void SettingsPage::refresh_backup_status()
{
    if (repository() == nullptr) {
        return;
    }
    storage::ReadSession session = repository()->read_session();
    using storage::InsuranceRepository;
    show_backup_status(InsuranceRepository::latest_backup_time(session),
                       restored_backup(InsuranceRepository::get_setting(session, RESTORED_BACKUP_SETTING),
                                       InsuranceRepository::get_setting(session, RESTORED_AT_SETTING)));
}

// Half a record is treated as none, so the status line never names a file without its time or the
// reverse.
std::optional<SettingsPage::RestoredBackup> SettingsPage::restored_backup(const std::optional<std::string>& file,
                                                                          const std::optional<std::string>& at)
{
    if (!file || !at) {
        return std::nullopt;
    }
    return RestoredBackup{*file, *at};
}

void SettingsPage::show_backup_status(const std::optional<std::string>& latest,
                                      const std::optional<RestoredBackup>& restored)
{
    // A restored register need not hold a backup of its own: the restore is
    // what the clerk last did with a backup, and it is said first.
    QStringList lines;
    if (restored) {
        lines << QStringLiteral("%1에서 복원 · %2").arg(qtext(restored->file), format_local_time(restored->at));
    }
    if (latest) {
        lines << QStringLiteral("암호 백업 완료 · 최근 %1").arg(format_local_time(*latest));
    }
    // With both facts known the label has two lines, the restore above the latest backup. With one
    // it has a single line, and with neither the text for no history.
    controls_.backup_status->setText(lines.isEmpty() ? QStringLiteral("백업 이력 없음")
                                                     : lines.join(QLatin1Char('\n')));
}

// Collects the password and the target file before any work starts, so cancelling a prompt leaves
// no backup behind.
void SettingsPage::create_password_backup()
{
    const storage::InsuranceRepository& repository = require_repository();
    const QString cancelled = QStringLiteral("백업을 취소했습니다.");
    const std::optional<TypedPassword> password = _password(true);
    if (!password) {
        set_status(status(), cancelled);
        return;
    }
    // Done before the dialog opens, so that the suggested folder exists when the dialog tries to
    // show it.
    storage::ensure_directories(paths_);
    // The time comes from the repository's clock, not the system's directly, so a test that fixes
    // that clock gets a predictable name.
    const QString suggestion =
        text_from_path(paths_.backups_dir / path_from_text(suggested_backup_file_name(repository.now())));
    const auto chosen = dialogs().save_file(this, QStringLiteral("암호 백업 저장"), suggestion, BACKUP_FILTER);
    if (!chosen) {
        set_status(status(), cancelled);
        return;
    }
    const std::filesystem::path output = path_from_text(*chosen);
    // The lambda captures by reference, so `output` and `password` have to outlive the run. Both
    // do, because run_stoppable() returns only with the outcome.
    const std::optional<backup::BackupResult> made = run_stoppable(this, backup_task(), [&](Progress& progress) {
        return backup::create_backup(repository, output, password->view(), std::nullopt, &progress);
    });
    if (!made) {
        set_status(status(), cancelled);
        return;
    }
    const backup::BackupResult& result = *made;
    announce_data_change();
    refresh_backup_status();
    set_status(status(), QStringLiteral("암호 백업을 만들었습니다. ") + text_from_path(result.output_path.filename()),
               StatusKind::success);
}

// Asks for the file, the password and a confirmation, and touches the database only after all
// three. A stopped run also returns early, before the notes and the signal below.
void SettingsPage::restore_password_backup()
{
    const storage::InsuranceRepository& repository = require_repository();
    const QString cancelled = QStringLiteral("복원을 취소했습니다.");
    const auto chosen = dialogs().open_file(this, QStringLiteral("복원할 암호 백업 선택"),
                                            text_from_path(paths_.backups_dir), BACKUP_FILTER);
    if (!chosen) {
        set_status(status(), cancelled);
        return;
    }
    const std::optional<TypedPassword> password = _password(false);
    if (!password) {
        set_status(status(), cancelled);
        return;
    }
    if (!dialogs().confirm(
            this, QStringLiteral("백업 복원 확인"),
            QStringLiteral("현재 데이터베이스를 자동 보존한 뒤 선택한 백업으로 교체합니다. 계속하시겠습니까?"),
            ConfirmTone::warning)) {
        set_status(status(), cancelled);
        return;
    }
    // The pages reading the restored register take as long as the restore
    // itself on a large one, so the wait cursor covers both.
    const WaitCursor busy;
    const std::filesystem::path source = path_from_text(*chosen);
    const std::optional<backup::RestoreResult> restored = run_stoppable(this, restore_task(), [&](Progress& progress) {
        return backup::restore_backup(repository, paths_, source, password->view(), {}, &progress);
    });
    if (!restored) {
        set_status(status(), cancelled);
        return;
    }
    const backup::RestoreResult& result = *restored;
    // The restored register says which backup it came from. The restore
    // stands if this note cannot be written; the clerk is told so below.
    bool noted = true;
    try {
        // Written after the restore on purpose: written earlier, it would go into the register
        // being replaced. Only the file name is kept, without its folder.
        repository.set_setting(RESTORED_BACKUP_SETTING,
                               text_from_path(path_from_text(*chosen).filename()).toStdString());
        repository.set_setting(RESTORED_AT_SETTING, storage::utc_text(result.restored_at));
    } catch (const std::exception&) {
        // Swallowed so that on_activated() and data_reset still run. Leaving here by exception
        // would keep the pages showing the former database although it has already been replaced.
        noted = false;
    }
    // Comes after the two settings are written, so the backup status already names the restored
    // file.
    on_activated();
    // Every page drops what it holds from the former database (a notice
    // preview matched against its instructors, unsaved rows naming its ids)
    // and reads the restored one.
    emit data_reset();
    // The preserved copy is optional: without an earlier database there is nothing to name, and
    // the text says so. A missing note adds a sentence but keeps the success tone, since the
    // restore itself went through.
    set_status(status(),
               QStringLiteral("복원을 완료했습니다. 복원 전 보존본: ") +
                   (result.preserved_database ? text_from_path(result.preserved_database->filename())
                                              : QStringLiteral("기존 DB 없음")) +
                   (noted ? QString() : QStringLiteral(" 복원한 백업의 이름은 기록하지 못했습니다.")),
               StatusKind::success);
}

// Erasing needs two separate consents, a confirmation and a typed word, so a single stray click or
// Enter cannot reach the repository call.
void SettingsPage::reset_all_data()
{
    const storage::InsuranceRepository& repository = require_repository();
    if (!dialogs().confirm(this, QStringLiteral("모든 업무 데이터 초기화"),
                           QStringLiteral("이 작업은 되돌릴 수 없습니다. 먼저 암호 백업을 만드는 것을 권장합니다. "
                                          "계속하시겠습니까?"),
                           ConfirmTone::warning)) {
        set_status(status(), QStringLiteral("초기화를 취소했습니다."));
        return;
    }
    const std::optional<QString> typed =
        dialogs().ask_text(this, QStringLiteral("초기화 확인"), QStringLiteral("확인을 위해 ‘초기화’를 입력하세요."));
    // A cancelled prompt and a wrong word end the same way, with nothing erased. Spaces around the
    // word are ignored, but the word itself must match exactly.
    if (!typed || typed->trimmed() != ERASE_CONFIRMATION_WORD) {
        set_status(status(), QStringLiteral("확인 문구가 맞지 않아 초기화하지 않았습니다."), StatusKind::warning);
        return;
    }
    repository.reset_all_data();
    // This page rereads the emptied register first, then the signal tells the others to drop what
    // they hold.
    on_activated();
    emit data_reset();
    set_status(status(), QStringLiteral("모든 업무 데이터를 초기화했습니다."), StatusKind::success);
}

} // namespace orvane::ui
