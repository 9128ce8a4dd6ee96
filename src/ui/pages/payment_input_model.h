#pragma once

// The payment page's unsaved input rows as a table model: what each row
// holds, and what it shows (the instructor's "성명 · 강좌", the amounts, the
// balance hint, the remove button). Nothing per row is a widget; an editor
// exists only for the cell being edited.

#include "ui/pages/instructor_choices.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::ui {

struct PaymentInputRow {
    std::optional<std::int64_t> instructor_id;
    std::int64_t gross = 0;
    std::int64_t employment = 0;
    std::int64_t industrial = 0;
};

// Employment and industrial balance (deducted minus paid) per instructor.
using BalanceCache = std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>>;

class PaymentInputModel : public QAbstractTableModel {
  public:
    enum Column { INSTRUCTOR, GROSS, EMPLOYMENT, INDUSTRIAL, BALANCE_HINT, REMOVE, COLUMN_COUNT };

    // Rows name instructors out of `choices`: one the list no longer holds
    // is dropped from its row when the list is refilled, and an id the list
    // does not hold is never taken.
    explicit PaymentInputModel(const InstructorChoiceModel* choices, QObject* parent = nullptr);

    const std::vector<PaymentInputRow>& rows() const { return rows_; }
    void append_row(const PaymentInputRow& row);
    // The rows at once, in one step however many there are.
    void replace_rows(std::vector<PaymentInputRow> rows);
    void remove_row(int row);
    // The hints show these balances; instructors absent count as (0, 0).
    void set_balances(BalanceCache balances);
    // The balances are being read anew: a hint shows none until they are set.
    void forget_balances();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The instructor takes an id (an invalid value clears it); an amount
    // takes 0 to MONEY_EDITOR_LIMIT and refuses anything else.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    PaymentInputRow listed(PaymentInputRow row) const;
    void follow_choices();
    std::pair<QString, QColor> hint(const PaymentInputRow& row) const;

    const InstructorChoiceModel* choices_;
    std::vector<PaymentInputRow> rows_;
    std::optional<BalanceCache> balances_ = BalanceCache{};
};

} // namespace orvane::ui
