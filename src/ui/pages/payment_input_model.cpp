/*
 * Keeps the unsaved rows in a vector and answers a view's questions about them. Whole rows enter
 * through append_row and replace_rows, single cells through setData, and each of these paths
 * checks the instructor against the choice list. The balance hint is not stored in a row but
 * worked out on demand from the row's instructor and a cache set from outside, so a change to
 * either has to signal that column. Amount limits are enforced in setData alone, so a caller that
 * adds whole rows must check the amounts first.
 */
#include "ui/pages/payment_input_model.h"

#include "ui/common/formatting.h"
#include "ui/common/inputs.h"
#include "ui/common/record_table_model.h"
#include "ui/theme.h"

#include <QColor>

namespace orvane::ui {

namespace {

// Gives the amount columns one shared path in data and setData; the null result is how setData
// learns that a column holds no amount.
std::int64_t PaymentInputRow::*amount_field(int column)
{
    switch (column) {
    case PaymentInputModel::GROSS:
        return &PaymentInputRow::gross;
    case PaymentInputModel::EMPLOYMENT:
        return &PaymentInputRow::employment;
    case PaymentInputModel::INDUSTRIAL:
        return &PaymentInputRow::industrial;
    default:
        return nullptr;
    }
}

constexpr Qt::Alignment RIGHT = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment LEFT = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

PaymentInputModel::PaymentInputModel(const InstructorChoiceModel* choices, QObject* parent)
    : QAbstractTableModel(parent), choices_(choices)
{
    // Only a reset of the choice list is followed, so a refill has to announce itself as one.
    // Passing `this` as context ends the connection when this model is destroyed.
    connect(choices, &QAbstractItemModel::modelReset, this, [this] { follow_choices(); });
}

PaymentInputRow PaymentInputModel::listed(PaymentInputRow row) const
{
    // Only the instructor is cleared when the list does not hold it; the amounts stay, so a row is
    // never lost this way.
    if (row.instructor_id && choices_->row_of(*row.instructor_id) < 0) {
        row.instructor_id.reset();
    }
    return row;
}

void PaymentInputModel::append_row(const PaymentInputRow& row)
{
    const int index = rowCount();
    // The count before the insertion is the new row's index. The vector may change only between
    // the begin and end calls, because views ask for rowCount in response to them.
    beginInsertRows({}, index, index);
    rows_.push_back(listed(row));
    endInsertRows();
}

void PaymentInputModel::replace_rows(std::vector<PaymentInputRow> rows)
{
    for (PaymentInputRow& row : rows) {
        row = listed(row);
    }
    // A reset makes every index a view holds invalid, so an open cell editor has to be finished
    // before this call or its text may be lost.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void PaymentInputModel::remove_row(int row)
{
    // A row number that no longer exists is ignored, since erasing outside the vector would be
    // undefined.
    if (row < 0 || row >= rowCount()) {
        return;
    }
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

void PaymentInputModel::set_balances(BalanceCache balances)
{
    balances_ = std::move(balances);
    // With no rows the last index would be row -1, so there is no range to signal.
    if (!rows_.empty()) {
        emit dataChanged(index(0, BALANCE_HINT), index(rowCount() - 1, BALANCE_HINT));
    }
}

void PaymentInputModel::forget_balances()
{
    // No cache means the balances are unknown, while an empty cache means every instructor stands
    // at zero; hint tells the two apart.
    balances_.reset();
    if (!rows_.empty()) {
        emit dataChanged(index(0, BALANCE_HINT), index(rowCount() - 1, BALANCE_HINT));
    }
}

void PaymentInputModel::follow_choices()
{
    // A renamed instructor shows the new name; a removed one leaves its row
    // without an instructor, as a combo box whose entry is gone would.
    for (PaymentInputRow& row : rows_) {
        row = listed(row);
    }
    if (!rows_.empty()) {
        // One range covers the name and the hint, which both depend on the instructor; the amounts
        // between them are merely repainted.
        emit dataChanged(index(0, INSTRUCTOR), index(rowCount() - 1, BALANCE_HINT));
    }
}

std::pair<QString, QColor> PaymentInputModel::hint(const PaymentInputRow& row) const
{
    // This comes before the cache check, so a row without an instructor shows the dash even while
    // the balances are being read.
    if (!row.instructor_id) {
        return {QStringLiteral("—"), QColor(QString::fromLatin1(MUTED_TEXT))};
    }
    if (!balances_) {
        return {QStringLiteral("잔액 확인 중"), QColor(QString::fromLatin1(MUTED_TEXT))};
    }
    const auto cached = balances_->find(*row.instructor_id);
    return cached != balances_->end() ? format_payment_balance_hint(cached->second.first, cached->second.second)
                                      : format_payment_balance_hint(0, 0);
}

int PaymentInputModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PaymentInputModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant PaymentInputModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    // The row number is not compared with the vector's size, so an index kept from before a
    // removal must not be passed in.
    const PaymentInputRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case INSTRUCTOR: {
        if (role == Qt::EditRole) {
            // The editor works with the id, not the name. An invalid value stands for no
            // instructor, which setData accepts in the same form.
            return row.instructor_id ? QVariant::fromValue<qlonglong>(*row.instructor_id) : QVariant();
        }
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
            // The name is looked up each time instead of being stored in the row, so a renamed
            // instructor needs only a repaint.
            const int entry = row.instructor_id ? choices_->row_of(*row.instructor_id) : -1;
            if (entry >= 0) {
                return choices_->text(entry);
            }
            // An empty cell is still a cell a screen reader must name.
            return role == Qt::AccessibleTextRole ? QStringLiteral("%1행 강사 선택 안 됨").arg(index.row() + 1)
                                                  : QString();
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(LEFT);
        }
        return {};
    }
    case GROSS:
    case EMPLOYMENT:
    case INDUSTRIAL: {
        const std::int64_t amount = row.*amount_field(index.column());
        if (role == Qt::EditRole) {
            return QVariant::fromValue<qlonglong>(amount);
        }
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            return format_amount(amount) + QStringLiteral(" 원");
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(RIGHT);
        }
        return {};
    }
    case BALANCE_HINT:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
            return hint(row).first;
        }
        if (role == Qt::ForegroundRole) {
            return hint(row).second;
        }
        if (role == Qt::TextAlignmentRole) {
            return QVariant::fromValue(RIGHT);
        }
        return {};
    case REMOVE:
        if (role == Qt::DisplayRole) {
            return QStringLiteral("행 삭제");
        }
        if (role == Qt::AccessibleTextRole) {
            return QStringLiteral("%1행 삭제").arg(index.row() + 1);
        }
        if (role == BUTTON_ROLE) {
            return true;
        }
        return {};
    default:
        return {};
    }
}

bool PaymentInputModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) {
        return false;
    }
    PaymentInputRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == INSTRUCTOR) {
        std::optional<std::int64_t> chosen;
        if (value.isValid() && !value.isNull()) {
            bool number = false;
            const qlonglong id = value.toLongLong(&number);
            // Text that is no number, or an id outside the list, is refused and the row keeps the
            // instructor it had.
            if (!number || choices_->row_of(id) < 0) {
                return false;
            }
            chosen = id;
        }
        // Choosing the same instructor again counts as accepted but signals nothing. A real change
        // is signalled up to the hint column, because the balance shown there belongs to the
        // instructor.
        if (chosen != row.instructor_id) {
            row.instructor_id = chosen;
            emit dataChanged(index, this->index(index.row(), BALANCE_HINT));
        }
        return true;
    }
    std::int64_t PaymentInputRow::*field = amount_field(index.column());
    if (field == nullptr) {
        return false;
    }
    bool number = false;
    const qlonglong amount = value.toLongLong(&number);
    // A value of -1 or one won above the limit is refused as it stands, never clamped, and the row
    // keeps its old amount.
    if (!number || amount < 0 || amount > MONEY_EDITOR_LIMIT) {
        return false;
    }
    if (row.*field != amount) {
        row.*field = amount;
        emit dataChanged(index, index);
    }
    return true;
}

Qt::ItemFlags PaymentInputModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags shown = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This relies on the order of the Column enum: 0 to 3 take input, 4 and 5 do not. A column
    // inserted before INDUSTRIAL would become editable.
    return index.column() <= INDUSTRIAL ? shown | Qt::ItemIsEditable : shown;
}

QVariant PaymentInputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        // The texts are picked by section number, so their order must follow the Column enum.
        static const QString headers[COLUMN_COUNT] = {QStringLiteral("강사"),
                                                      QStringLiteral("실제 지급액"),
                                                      QStringLiteral("고용보험 공제액"),
                                                      QStringLiteral("산재보험 공제액"),
                                                      QStringLiteral("현재 잔액"),
                                                      QStringLiteral("행 삭제")};
        return headers[section];
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(section == INSTRUCTOR || section == REMOVE ? LEFT : RIGHT);
    }
    return {};
}

} // namespace orvane::ui
