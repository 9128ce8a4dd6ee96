/*
 * Feeds a table view with audit events, each joined to an instructor's name and to the restore
 * point that precedes it. set_filter starts over: it takes a copy of the restore points, counts
 * the matching events and reads the first page. The view then asks canFetchMore and calls
 * fetchMore as it scrolls, and both loads go through read_page, which continues after the last row
 * held. data and headerData work from memory and never touch the storage.
 */
#include "ui/pages/activity_log_model.h"

#include "storage/repository.h"
#include "ui/common/activity_labels.h"
#include "ui/common/formatting.h"
#include "ui/pages/page_widgets.h"

namespace orvane::ui {

ActivityLogModel::ActivityLogModel(const storage::InsuranceRepository& repository, QObject* parent)
    : QAbstractTableModel(parent), repository_(repository)
{
}

void ActivityLogModel::set_filter(storage::AuditEventFilter filter)
{
    // The reset brackets the whole change, so views drop their indexes before the rows under them
    // go.
    beginResetModel();
    filter_ = std::move(filter);
    // Must come before read_page, which continues after the last row held: leftover rows would
    // make the new filter start in the middle.
    rows_.clear();
    // Copied once per filter, so later pages are matched against the same points as the first.
    // Without restore points the list is empty and the limit is 0.
    const storage::RestorePoints* points = repository_.restore_points();
    points_ = points != nullptr ? points->list() : std::vector<storage::RestorePoint>{};
    operation_points_ = points != nullptr ? points->limits().operation_points : 0;
    {
        // The count has a session of its own, closed before read_page opens another, so the total
        // can differ from what the pages later yield. fetchMore corrects it.
        storage::ReadSession session = repository_.read_session();
        total_ = storage::count_audit_events(session, filter_);
    }
    rows_ = read_page();
    endResetModel();
}

std::vector<ActivityLogModel::Row> ActivityLogModel::read_page() const
{
    storage::ReadSession session = repository_.read_session();
    // The cursor is an event id, not an offset: events added at the top while the user scrolls
    // neither repeat nor shift the rows of the next page.
    const std::optional<std::int64_t> after = rows_.empty() ? std::nullopt : std::optional(rows_.back().event.id);
    std::vector<storage::AuditEventRecord> events = storage::read_audit_events(session, filter_, after, PAGE_SIZE);
    std::vector<std::int64_t> instructors;
    for (const storage::AuditEventRecord& event : events) {
        if (event.entity_type == "instructor" && event.entity_id)
            instructors.push_back(*event.entity_id);
    }
    // One lookup serves the whole page, instead of one for each row.
    const std::map<std::int64_t, std::string> names =
        storage::read_instructor_names(session, repository_.protector(), instructors);

    std::vector<Row> page;
    page.reserve(events.size());
    for (storage::AuditEventRecord& event : events) {
        // The event is moved out here, so the rest of the loop must read row.event and not event.
        Row row{std::move(event), std::nullopt, std::nullopt};
        if (row.event.entity_type == "instructor" && row.event.entity_id) {
            if (const auto name = names.find(*row.event.entity_id); name != names.end())
                row.instructor_name = name->second;
        }
        if (const storage::RestorePoint* point = storage::point_before_event(
                points_, row.event.event_type, row.event.detail_code, row.event.occurred_at, operation_points_))
            row.point_before = *point;
        page.push_back(std::move(row));
    }
    return page;
}

int ActivityLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ActivityLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant ActivityLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const Row& shown = row(index.row());
    switch (index.column()) {
    case TIME:
        return format_local_time(shown.event.occurred_at);
    case EVENT:
        return audit_event_label(shown.event.event_type, shown.event.detail_code);
    case ENTITY:
        return audit_entity_label(shown.event.entity_type);
    case ENTITY_ID:
        return shown.event.entity_id ? QString::number(*shown.event.entity_id) : QString();
    case NAME:
        return shown.instructor_name ? qtext(*shown.instructor_name) : QString();
    case POINT:
        return shown.point_before ? format_local_time(shown.point_before->made_at_text()) + QStringLiteral(" 지점")
                                  : QString();
    default:
        return {};
    }
}

QVariant ActivityLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case TIME:
        return QStringLiteral("시각");
    case EVENT:
        return QStringLiteral("작업");
    case ENTITY:
        return QStringLiteral("대상");
    case ENTITY_ID:
        return QStringLiteral("번호");
    case NAME:
        return QStringLiteral("강사");
    case POINT:
        return QStringLiteral("작업 전 복원 지점");
    default:
        return {};
    }
}

bool ActivityLogModel::canFetchMore(const QModelIndex& parent) const
{
    // With 450 events the view holds 200, then 400, then 450 rows, and only then does this turn
    // false.
    return !parent.isValid() && static_cast<std::int64_t>(rows_.size()) < total_;
}

void ActivityLogModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Read before any insertion is announced: beginInsertRows needs the exact row range, and an
    // empty page must announce none.
    std::vector<Row> page = read_page();
    if (page.empty()) {
        // Fewer events than counted: the trail changed meanwhile.
        total_ = static_cast<std::int64_t>(rows_.size());
        return;
    }
    const int first = static_cast<int>(rows_.size());
    // Qt takes the last row inclusively: 50 rows added to 200 are announced as 200 to 249.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    for (Row& row : page)
        rows_.push_back(std::move(row));
    endInsertRows();
}

} // namespace orvane::ui
