#pragma once

// The report tab: previews who the month's remuneration report lists and
// writes the filled agency form to a file the user chooses.

#include "ui/common/record_table_model.h"
#include "ui/common/repository_page.h"
#include "workflows/reporting.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTableView>

#include <functional>

namespace orvane::ui {

// The month's remuneration report: who will be reported with which amount,
// and the agency form filled into a file of the user's choice, from the
// user's own copy of the form or the one shipped with the program.
class ReportTab : public RepositoryPage {
    Q_OBJECT
  public:
    // The controls a user works with, for tests that play the user.
    struct Controls {
        QLineEdit* month = nullptr;
        QLineEdit* template_path = nullptr;
        QPushButton* select_template = nullptr;
        QLineEdit* output_path = nullptr;
        QPushButton* select_output = nullptr;
        QPushButton* preview = nullptr;
        QPushButton* generate = nullptr;
        QLabel* warning = nullptr;
        QTableView* table = nullptr;
    };

    // `shipped_template` is the form used when the user chose none.
    ReportTab(storage::InsuranceRepository* repository, Dialogs& dialogs, QString shipped_template,
              QWidget* parent = nullptr);

    using PreviewRow = workflows::MonthlyReportPreviewRow;

    const Controls& controls() const { return controls_; }

    void select_template();
    void select_output();
    void preview();
    void generate();
    void on_data_reset() override;

  signals:
    // The clerk chose to add the expense rate `month` lacks on the settings page.
    void expense_rate_requested(const QString& month);

  private:
    QWidget* build_conditions(QWidget* parent);
    // Runs a preview or a generation; a month without an expense rate is
    // said so, with the offer to add one.
    void run_report_action(const std::function<void()>& action);
    void offer_expense_rate();

    Controls controls_;
    RecordTableModel<PreviewRow>* preview_model_ = nullptr;
    QString shipped_template_;
};

// "<M>월 방과후강사 월보수신고.xlsx", the month without a leading zero.
QString suggested_report_file_name(int month);

} // namespace orvane::ui
