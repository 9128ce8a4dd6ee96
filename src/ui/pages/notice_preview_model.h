#pragma once

// The rows of a notice read but not yet applied, as the clerk checks them:
// each with the instructor it will be linked to and the amount it counts as
// paid (both the clerk's to change until the notice is applied), the
// month's deduction of that instructor and the difference between the two.

#include "workflows/notice_import.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::ui {

class NoticePreviewModel : public QAbstractTableModel {
  public:
    enum Column { ROW, NAME, BIRTH_DATE, LEDGER_NO, STATE, DEDUCTION, PAID, DIFFERENCE, LINK, COLUMN_COUNT };

    // Per instructor: the month's summed (employment, industrial) deductions;
    // an instructor without payment rows that month is not listed.
    using MonthDeductions = std::unordered_map<std::int64_t, std::pair<std::int64_t, std::int64_t>>;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows `preview`: exact matches linked to their instructor, every other
    // row to nobody, each paid amount as the notice gives it. `names` holds
    // "<성명> · <강좌>" per registered instructor.
    void show_preview(const workflows::NoticeImportPreview& preview, MonthDeductions deductions,
                      std::unordered_map<std::int64_t, QString> names);
    void clear();

    // Links the clerk chose (rows that were not an exact match), by source row key.
    std::map<std::string, std::int64_t> manual_matches() const;
    // Paid amounts the clerk changed from the notice's own, by source row key.
    std::map<std::string, std::int64_t> adjusted_amounts() const;
    int automatic_count() const;
    // Σ (deduction − paid) over the rows linked to an instructor.
    std::int64_t difference_total() const;

    // The rows linked to an instructor that another row is linked to as
    // well, in row order; the table marks them until the links differ.
    std::vector<int> rows_sharing_an_instructor() const;
    // The source row number of `row` as the preview table shows it.
    QString row_number(int row) const { return rows_[static_cast<std::size_t>(row)].number; }
    // "<성명> · <강좌>" of the instructor `row` is linked to; empty when none.
    QString linked_name(int row) const;

    // What a link editor offers first for `row`: its candidates, ascending id.
    const std::vector<std::int64_t>& candidates(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // PAID takes an amount, LINK an instructor id (an invalid value links nobody).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    struct Row {
        std::string source_row_key;
        QString number;
        QString name;
        QString birth_date;
        QString ledger_no;
        workflows::MatchStatus status = workflows::MatchStatus::UNREGISTERED;
        std::vector<std::int64_t> candidates;
        std::int64_t notice_paid = 0;
        std::int64_t paid = 0;
        std::optional<std::int64_t> link;
        // An exact ledger match, linked by the notice itself: not the clerk's to change.
        bool linked_by_notice = false;
    };
    // The linked instructor's deduction, absent while linked to nobody.
    struct Deduction {
        std::int64_t amount = 0;
        bool has_payment_data = false;
    };

    std::optional<Deduction> deduction_of(const Row& row) const;
    bool shares_instructor(const Row& row) const;
    void count_link(const std::optional<std::int64_t>& link, int change);
    // Every row linked to `link`, from column 0 to the last.
    void emit_rows_linked_to(std::int64_t link);
    QVariant display(const Row& row, int column) const;
    QVariant colour(const Row& row, int column) const;

    std::vector<Row> rows_;
    workflows::InsuranceType insurance_ = workflows::InsuranceType::EMPLOYMENT;
    MonthDeductions deductions_;
    std::unordered_map<std::int64_t, QString> names_;
    // How many rows are linked to each instructor.
    std::unordered_map<std::int64_t, int> link_counts_;
};

} // namespace orvane::ui
