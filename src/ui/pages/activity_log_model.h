#pragma once

// The activity log's rows: the audit trail newest first, read a page at a
// time as the view scrolls to it, so a trail of a hundred thousand events
// costs what the screen shows. Instructors' names are unprotected only for
// the rows read.

#include "storage/audit_log.h"
#include "storage/restore_points.h"

#include <QAbstractTableModel>

#include <optional>
#include <string>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::ui {

class ActivityLogModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { TIME, EVENT, ENTITY, ENTITY_ID, NAME, POINT, COLUMN_COUNT };
    static constexpr int PAGE_SIZE = 200;

    struct Row {
        storage::AuditEventRecord event;
        std::optional<std::string> instructor_name;
        std::optional<storage::RestorePoint> point_before;
    };

    explicit ActivityLogModel(const storage::InsuranceRepository& repository, QObject* parent = nullptr);

    // Shows the events `filter` chooses, from the newest; reads the first page.
    void set_filter(storage::AuditEventFilter filter);
    // Every event the filter chooses, read or not.
    std::int64_t total() const { return total_; }
    const Row& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  private:
    std::vector<Row> read_page() const;

    const storage::InsuranceRepository& repository_;
    storage::AuditEventFilter filter_;
    std::vector<storage::RestorePoint> points_;
    int operation_points_ = 0; // how many of the newest operation points the rotation always keeps
    std::vector<Row> rows_;
    std::int64_t total_ = 0;
};

} // namespace orvane::ui
