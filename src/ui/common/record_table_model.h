#pragma once

// A read-only table model over records read once. Each column says how a
// record shows in it; nothing is formatted until the view asks for a cell,
// so a table costs what is on screen, not the number of records.

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace orvane::ui {

// The role views sort by: the value of an amount, the text otherwise.
inline constexpr int SORT_ROLE = Qt::UserRole;
// True where an action column draws its button (elsewhere it shows its text).
inline constexpr int BUTTON_ROLE = Qt::UserRole + 1;

enum class ColumnKind {
    text,   // left-aligned, its text as its tooltip
    number, // right-aligned, sorted by its sort key
    action, // a button drawn by the view's action delegate
};

template <typename Record> struct RecordColumn {
    QString header;
    std::function<QString(const Record&)> text;
    ColumnKind kind = ColumnKind::text;
    // What the column sorts by; the text when unset.
    std::function<QVariant(const Record&)> sort_key;
    // The text colour; the view's own when unset or invalid.
    std::function<QColor(const Record&)> colour;
    // What a screen reader says for the cell; the text when unset.
    std::function<QString(const Record&)> accessible;
    // An action column's rows that have a button; all when unset.
    std::function<bool(const Record&)> has_button;
};

template <typename Record> class RecordTableModel : public QAbstractTableModel {
  public:
    explicit RecordTableModel(std::vector<RecordColumn<Record>> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), columns_(std::move(columns))
    {
    }

    void set_records(std::vector<Record> records)
    {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }
    const std::vector<Record>& records() const { return records_; }
    const Record& record(int row) const { return records_[static_cast<std::size_t>(row)]; }
    ColumnKind kind(int column) const { return columns_[static_cast<std::size_t>(column)].kind; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) {
            return {};
        }
        const Record& record = this->record(index.row());
        const RecordColumn<Record>& column = columns_[static_cast<std::size_t>(index.column())];
        switch (role) {
        case Qt::DisplayRole:
            return column.text(record);
        case Qt::ToolTipRole:
            return column.kind == ColumnKind::text ? QVariant(column.text(record)) : QVariant();
        case Qt::AccessibleTextRole:
            return column.accessible ? column.accessible(record) : column.text(record);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(column.kind));
        case Qt::ForegroundRole:
            if (column.colour) {
                const QColor colour = column.colour(record);
                return colour.isValid() ? QVariant(colour) : QVariant();
            }
            return {};
        case SORT_ROLE:
            return column.sort_key ? column.sort_key(record) : QVariant(column.text(record));
        case BUTTON_ROLE:
            return column.kind == ColumnKind::action && (!column.has_button || column.has_button(record));
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
            return {};
        }
        const RecordColumn<Record>& column = columns_[static_cast<std::size_t>(section)];
        if (role == Qt::DisplayRole) {
            return column.header;
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(alignment(column.kind));
        }
        return {};
    }

  private:
    static Qt::Alignment alignment(ColumnKind kind)
    {
        return (kind == ColumnKind::number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    std::vector<RecordColumn<Record>> columns_;
    std::vector<Record> records_;
};

// The rows of a record model that pass a test, sortable by SORT_ROLE.
class RecordFilterProxy : public QSortFilterProxyModel {
  public:
    explicit RecordFilterProxy(QAbstractItemModel* source, QObject* parent = nullptr) : QSortFilterProxyModel(parent)
    {
        setSourceModel(source);
        setSortRole(SORT_ROLE);
    }

    // Applies `accepts` (by row of the source model) at once; unset shows every row.
    void set_filter(std::function<bool(int source_row)> accepts)
    {
        accepts_ = std::move(accepts);
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int source_row, const QModelIndex&) const override
    {
        return !accepts_ || accepts_(source_row);
    }

  private:
    std::function<bool(int)> accepts_;
};

} // namespace orvane::ui
