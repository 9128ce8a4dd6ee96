#pragma once

// The activity log (작업 기록): the audit trail newest first, chosen by kind
// and month, with the restore point made before an event reachable from
// its row.

#include "storage/restore_points.h"
#include "ui/pages/activity_log_model.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <functional>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::ui {

class ActivityLogDialog : public QDialog {
    Q_OBJECT
  public:
    // Asks to go back to a point; true when the register went back, which
    // closes the log.
    using GoBack = std::function<bool(const storage::RestorePoint&)>;

    ActivityLogDialog(const storage::InsuranceRepository& repository, GoBack go_back, QWidget* parent = nullptr);

    QComboBox* kind_filter() const { return kind_; }
    QComboBox* month_filter() const { return month_; }
    QTableView* table() const { return table_; }
    QLabel* count() const { return count_; }
    QPushButton* go_back_button() const { return go_back_button_; }
    ActivityLogModel& model() const { return *model_; }

    // Reads the first page for the filters chosen.
    void apply_filters();
    // Goes back to the point before the selected event.
    void go_back_before_selected();

  private:
    void fill_month_filter(const storage::InsuranceRepository& repository);
    void update_go_back();

    GoBack go_back_;
    ActivityLogModel* model_;
    QComboBox* kind_;
    QComboBox* month_;
    QTableView* table_;
    QLabel* count_;
    QPushButton* go_back_button_;
};

} // namespace orvane::ui
