#include "ui/common/data_table.h"

#include "ui/common/formatting.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>

#include <set>

namespace orvane::ui {

namespace {

constexpr const char* EMPTY_STATE_NAME = "emptyState";

// Keeps the empty-state label over the viewport and the money columns of one
// table. It lives as the label's child, so it is gone (and disconnected)
// before the table's model announces its own teardown.
class DataTableBehaviour : public QObject {
  public:
    DataTableBehaviour(QTableWidget* table, QLabel* empty_state)
        : QObject(empty_state), table_(table), viewport_(table->viewport()), empty_(empty_state)
    {
        viewport_->installEventFilter(this);
        QAbstractItemModel* model = table->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { update_empty_state(); });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { update_empty_state(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { update_empty_state(); });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                    detect_money_columns(top_left, bottom_right);
                });
        update_empty_state();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == viewport_ && event->type() == QEvent::Resize) {
            update_empty_state();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void update_empty_state()
    {
        empty_->setGeometry(viewport_->rect());
        empty_->setVisible(table_->rowCount() == 0);
    }

    void detect_money_columns(const QModelIndex& top_left, const QModelIndex& bottom_right)
    {
        for (int column = top_left.column(); column <= bottom_right.column(); ++column) {
            if (money_columns_.count(column) != 0) {
                continue;
            }
            for (int row = top_left.row(); row <= bottom_right.row(); ++row) {
                const QTableWidgetItem* item = table_->item(row, column);
                if (item != nullptr && (Qt::Alignment(item->textAlignment()) & Qt::AlignRight)) {
                    mark_money_column(column);
                    break;
                }
            }
        }
    }

    void mark_money_column(int column)
    {
        money_columns_.insert(column);
        if (QTableWidgetItem* header = table_->horizontalHeaderItem(column)) {
            header->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

    QTableWidget* table_;
    QWidget* viewport_;
    QLabel* empty_;
    std::set<int> money_columns_;
};

} // namespace

QTableWidget* data_table(const QStringList& headers, const QString& empty_text)
{
    auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    for (int column = 0; column < headers.size(); ++column) {
        table->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setHighlightSections(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(TABLE_ROW_HEIGHT);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setMinimumHeight(220);
    table->setAccessibleName(QStringLiteral("업무 데이터 표"));

    auto* empty_state = new QLabel(empty_text, table->viewport());
    empty_state->setObjectName(QString::fromLatin1(EMPTY_STATE_NAME));
    empty_state->setAlignment(Qt::AlignCenter);
    empty_state->setWordWrap(true);
    new DataTableBehaviour(table, empty_state);
    return table;
}

QLabel* empty_state_label(const QTableWidget* table)
{
    return table->viewport()->findChild<QLabel*>(QString::fromLatin1(EMPTY_STATE_NAME), Qt::FindDirectChildrenOnly);
}

QTableWidgetItem* table_item(const QString& text, bool numeric)
{
    auto* item = new QTableWidgetItem(text);
    if (numeric) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return item;
}

QTableWidgetItem* table_item(std::int64_t value, bool numeric)
{
    return table_item(QString::number(value), numeric);
}

namespace {

bool holds_integer(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

bool SortableItem::operator<(const QTableWidgetItem& other) const
{
    const QVariant mine = data(Qt::UserRole);
    const QVariant theirs = other.data(Qt::UserRole);
    if (holds_integer(mine) && holds_integer(theirs)) {
        return mine.toLongLong() < theirs.toLongLong();
    }
    return QTableWidgetItem::operator<(other);
}

QTableWidgetItem* _balance_cell(std::int64_t value, bool is_balance)
{
    auto* item = new SortableItem(is_balance && value == 0 ? QStringLiteral("정산 완료") : format_amount(value));
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(value));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const char* colour = CHARCOAL;
    if (is_balance) {
        colour = value == 0 ? MUTED_TEXT : (value < 0 ? RED_TEXT : AMBER_TEXT);
    }
    item->setForeground(QColor(QString::fromLatin1(colour)));
    return item;
}

QTableWidgetItem* _balance_cell(const QString& text, bool)
{
    return table_item(text);
}

} // namespace orvane::ui
