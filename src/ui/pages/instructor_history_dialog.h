#pragma once

// The dialog that shows one instructor's history for one insurance, opened
// from the dashboard, and saves that instructor's settlement statement.

#include "ui/common/dialogs.h"
#include "workflows/balances.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <vector>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::ui {

// One instructor's deductions and notice payments month by month, with the
// opening balance as its last row, and the instructor's statement.
class InstructorHistoryDialog : public QDialog {
    Q_OBJECT
  public:
    // Reads the history before any widget exists, so a failed read leaves
    // nothing behind.
    InstructorHistoryDialog(const storage::InsuranceRepository& repository, workflows::InstructorBalance record,
                            Dialogs& dialogs, QWidget* parent = nullptr);

    const workflows::InstructorBalance& record() const { return record_; }
    QTableView* table() const { return table_; }
    // Shown only while the history is empty.
    QLabel* empty_hint() const { return empty_hint_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* close_button() const { return close_button_; }
    // Where the last statement went; hidden until one is saved.
    QLabel* saved_note() const { return saved_note_; }

    void save_statement();

  private:
    const storage::InsuranceRepository& repository_;
    workflows::InstructorBalance record_;
    Dialogs& dialogs_;
    std::vector<workflows::InstructorInsuranceHistoryRow> history_;
    QTableView* table_ = nullptr;
    QLabel* empty_hint_ = nullptr;
    QLabel* saved_note_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
};

} // namespace orvane::ui
