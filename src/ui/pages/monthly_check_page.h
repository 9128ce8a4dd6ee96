#pragma once

// The monthly check page: runs the month's check on request and shows its
// findings with a count per severity.

#include "ui/common/metric_cards.h"
#include "ui/common/record_table_model.h"
#include "ui/common/repository_page.h"
#include "workflows/monthly_check.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <optional>

namespace orvane::ui {

// The month's checklist: how many findings of each severity, and every
// finding with what it is about. Nothing is read until the user runs it.
class MonthlyCheckPage : public RepositoryPage {
    Q_OBJECT
  public:
    // The controls a user works with, for tests that play the user.
    struct Controls {
        QLineEdit* month = nullptr;
        QPushButton* run = nullptr;
        MetricCard missing;
        MetricCard attention;
        MetricCard progress;
        QTableView* table = nullptr;
    };

    MonthlyCheckPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent = nullptr);

    const Controls& controls() const { return controls_; }

    void run_check();
    void on_activated() override;
    void on_data_reset() override;

  private:
    // Runs the check of `month` and shows it, or the failure.
    void check(const std::function<domain::YearMonth()>& month);
    void _clear_metrics();
    void clear_results();

    Controls controls_;
    RecordTableModel<workflows::MonthlyCheckFinding>* findings_ = nullptr;
    // The month whose findings are shown, absent before a check.
    std::optional<domain::YearMonth> checked_month_;
};

} // namespace orvane::ui
