/*
 * Shows audit events in a table narrowed by kind and month, and hands the restore point of the
 * selected one to a callback. Both filters lead to apply_filters, which turns the chosen entries
 * into an AuditEventFilter for the model, then refreshes the count and the button. Months are
 * picked in local time but passed on as UTC text, so the helpers below convert both ways.
 */
#include "ui/pages/activity_log_dialog.h"

#include "storage/repository.h"
#include "ui/common/activity_labels.h"
#include "ui/common/data_table.h"
#include "ui/common/inputs.h"
#include "ui/pages/page_widgets.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QTimeZone>
#include <QVBoxLayout>

namespace orvane::ui {

namespace {

// Months offered at most: ten years of a school office's work.
constexpr int MAX_MONTHS = 120;

// Written out by hand because Qt's ISO format ends UTC times in Z rather than +00:00. In a UTC+9
// zone, midnight on 1 March 2024 becomes 2024-02-29T15:00:00+00:00.
QString utc_text(const QDateTime& local)
{
    return local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+00:00");
}

// Converts to local time before taking the month: 2024-02-29T15:30:00+00:00 is already March at
// UTC+9. The result is the first day of that month, so months compare as plain dates.
QDate local_month_of(const std::string& stored)
{
    const QDate day = QDateTime::fromString(qtext(stored), Qt::ISODate).toLocalTime().date();
    return QDate(day.year(), day.month(), 1);
}

QDateTime local_start(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::systemTimeZone());
}

} // namespace

ActivityLogDialog::ActivityLogDialog(const storage::InsuranceRepository& repository, GoBack go_back, QWidget* parent)
    : QDialog(parent), go_back_(std::move(go_back)), model_(new ActivityLogModel(repository, this))
{
    setWindowTitle(QStringLiteral("작업 기록"));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(SECTION_GAP);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(BUTTON_SPACING);
    kind_ = new NoWheelComboBox(this);
    kind_->setAccessibleName(QStringLiteral("작업 종류"));
    // Added without data, which apply_filters reads as no restriction; the other entries carry the
    // stored type behind their label.
    kind_->addItem(QStringLiteral("모든 작업"));
    {
        // The block ends this session before fill_month_filter opens its own.
        storage::ReadSession session = repository.read_session();
        for (const std::string& type : storage::list_audit_event_types(session))
            kind_->addItem(audit_event_type_label(type), qtext(type));
    }
    month_ = new NoWheelComboBox(this);
    month_->setAccessibleName(QStringLiteral("월"));
    fill_month_filter(repository);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("bodyText"));
    filters->addWidget(kind_);
    filters->addWidget(month_);
    filters->addWidget(count_, 1);
    layout->addLayout(filters);

    table_ = data_view(model_, QStringLiteral("기록된 작업이 없습니다."));
    table_->setParent(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(table_, 1);

    auto* actions = new QHBoxLayout;
    actions->addWidget(body_text(QStringLiteral("복원 지점이 있는 작업은 그 작업 바로 전 상태로 되돌릴 수 있습니다.")),
                       1);
    go_back_button_ = _secondary(QStringLiteral("이 작업 전으로 되돌리기"));
    actions->addWidget(go_back_button_);
    QPushButton* close = _secondary(QStringLiteral("닫기"));
    actions->addWidget(close);
    layout->addLayout(actions);

    // Connected only after both lists are filled, since adding the first item already changes the
    // current index and apply_filters needs the table, count and button. The first load is
    // therefore called by hand below.
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { apply_filters(); });
    connect(month_, &QComboBox::currentIndexChanged, this, [this] { apply_filters(); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { update_go_back(); });
    connect(go_back_button_, &QPushButton::clicked, this, [this] { go_back_before_selected(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    apply_filters();
    fit_view_columns(table_, {ActivityLogModel::EVENT});
}

void ActivityLogDialog::fill_month_filter(const storage::InsuranceRepository& repository)
{
    month_->addItem(QStringLiteral("전체 기간"));
    storage::ReadSession session = repository.read_session();
    const auto span = storage::audit_time_span(session);
    if (!span)
        return;
    const QDate oldest = local_month_of(span->first);
    QDate month = local_month_of(span->second);
    // Runs from the newest month back to the oldest, including months without events: a span from
    // 2024-11 to 2025-02 gives 2025-02, 2025-01, 2024-12, 2024-11. With an empty log just the
    // whole-period entry remains.
    for (int shown = 0; shown < MAX_MONTHS && month >= oldest; ++shown, month = month.addMonths(-1))
        month_->addItem(month.toString(QStringLiteral("yyyy-MM")), month);
}

void ActivityLogDialog::apply_filters()
{
    storage::AuditEventFilter filter;
    if (const QVariant type = kind_->currentData(); type.isValid())
        filter.event_type = type.toString().toStdString();
    if (const QVariant month = month_->currentData(); month.isValid()) {
        const QDate first = month.toDate();
        filter.from = utc_text(local_start(first)).toStdString();
        // The upper bound is the start of the next month, so month lengths and the turn of the
        // year need no special case: December 2024 ends at 2025-01-01 local time.
        filter.until = utc_text(local_start(first.addMonths(1))).toStdString();
    }
    model_->set_filter(std::move(filter));
    count_->setText(QStringLiteral("%1건").arg(model_->total()));
    // Called directly because a Qt selection model emits no selectionChanged when its model is
    // reset, which could leave the button enabled for a row that is gone.
    update_go_back();
}

void ActivityLogDialog::update_go_back()
{
    const int row = selected_source_row(table_);
    // The row test has to come first: without a selection the row is negative and must not reach
    // the model.
    go_back_button_->setEnabled(row >= 0 && model_->row(row).point_before.has_value());
}

void ActivityLogDialog::go_back_before_selected()
{
    // Checked again here because this method is public and can be called without the button. If
    // the callback returns false, the log stays open.
    const int row = selected_source_row(table_);
    if (row < 0 || !model_->row(row).point_before)
        return;
    if (go_back_(*model_->row(row).point_before))
        accept();
}

} // namespace orvane::ui
