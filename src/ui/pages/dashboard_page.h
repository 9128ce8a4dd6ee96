#pragma once

// The dashboard page: the balances of every instructor with their totals,
// the reminders of filings that are due, and saving statements and period
// summaries.

#include "ui/common/early_read.h"
#include "ui/common/metric_cards.h"
#include "ui/common/record_table_model.h"
#include "ui/common/repository_page.h"
#include "workflows/balances.h"
#include "workflows/reminders.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::ui {

// The landing page: per instructor what was deducted, what was paid and the
// balance of each insurance, with totals, the filings that are due, the
// month-by-month history of one instructor, and the statements and period
// summaries saved as workbooks.
class DashboardPage : public RepositoryPage {
    Q_OBJECT
  public:
    // One line of the to-do card.
    struct ReminderRow {
        QWidget* row = nullptr;
        QLabel* text = nullptr;
        QPushButton* acknowledge = nullptr; // "신고 완료" for a monthly report, else null
        QLabel* hint = nullptr;             // "강사 관리에서 체크" otherwise
    };

    // The controls a user works with, for tests that play the user.
    struct Controls {
        QPushButton* refresh = nullptr;
        QFrame* reminder_card = nullptr;
        QPushButton* more_reminders = nullptr; // "외 N건" while folded, "접기" while unfolded
        MetricCard instructors;
        MetricCard settled;
        InsuranceSummaryCard employment;
        InsuranceSummaryCard industrial;
        QLineEdit* search = nullptr;
        QComboBox* view = nullptr;
        QTableView* table = nullptr;
        QLineEdit* summary_start = nullptr;
        QLineEdit* summary_end = nullptr;
        QPushButton* save_period_summary = nullptr;
        QPushButton* save_selected_statement = nullptr;
        QPushButton* save_outstanding_statements = nullptr;
    };

    DashboardPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent = nullptr);

    const Controls& controls() const { return controls_; }
    // The lines built so far, in the reminders' order; those beyond the
    // first few are hidden while the card is folded.
    const std::vector<ReminderRow>& reminder_rows() const { return reminder_rows_; }
    const std::vector<workflows::InstructorBalance>& balances() const { return balances_; }

    // Reads the figures anew and shows them.
    void refresh();
    void apply_filters();
    // The first show takes the figures its page began to read as it was
    // built, and shows none until they are there.
    void on_activated() override;
    // While the first read is still under way.
    bool is_reading() const override { return first_read_.has_value(); }
    void open_instructor_history(const QModelIndex& index);
    void save_selected_statement();
    void save_outstanding_statements();
    void save_period_summary();

  signals:
    // The figures of a read (or its failure) are on screen.
    void figures_shown();

  private:
    // What one reload reads.
    struct Figures {
        std::vector<workflows::InstructorBalance> balances;
        std::vector<workflows::Reminder> reminders;
    };
    static Figures read_figures(const storage::InsuranceRepository& repository, storage::ReadSession& session);
    void show_figures(Figures figures);
    void take_first_read();
    void show_reading();
    void blank_figures();

    QWidget* build_reminders(QWidget* parent);
    QWidget* build_metric_row();
    QWidget* build_balance_section(QWidget* parent);
    QWidget* build_export_row();

    void fill_table();
    void show_totals();
    void show_failure();
    void _refresh_reminders(std::vector<workflows::Reminder> reminders);
    void _clear_reminders();
    void add_reminder_row(const workflows::Reminder& reminder);
    void show_reminder_rows();
    void _acknowledge_monthly(const std::string& month);

    Controls controls_;
    RecordTableModel<workflows::InstructorBalance>* balance_model_ = nullptr;
    RecordFilterProxy* balance_filter_ = nullptr;
    QVBoxLayout* reminder_list_ = nullptr;
    std::vector<ReminderRow> reminder_rows_;
    std::vector<workflows::Reminder> reminders_;
    bool reminders_unfolded_ = false;
    std::vector<workflows::InstructorBalance> balances_;
    std::map<std::int64_t, workflows::InstructorBalance> balance_by_id_;
    // The read begun while the page was built, until its figures are shown.
    std::optional<EarlyRead<Figures>> first_read_;
    bool first_read_done_ = false; // it ended before the page was first shown
    bool activated_ = false;       // the page has been shown
};

} // namespace orvane::ui
