#pragma once

// The payment page: the input table where a month's payment rows are typed,
// pasted or loaded before they are saved together, each row's balance hint,
// and the saved rows of the month.

#include "storage/models.h"
#include "ui/common/early_read.h"
#include "ui/common/record_table_model.h"
#include "ui/common/repository_page.h"
#include "ui/common/spreadsheet_paste.h"
#include "ui/pages/instructor_choices.h"
#include "ui/pages/payment_input_model.h"
#include "ui/pages/payment_input_view.h"
#include "workflows/clipboard_paste.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvane::ui {

// One month's gross payments and deductions: rows are assembled in the input
// table (typed, pasted or loaded from the filled-in form) and stored together
// only when the user saves them; below, every saved row with its cancel.
class PaymentPage : public RepositoryPage {
    Q_OBJECT
  public:
    // The controls a user works with, for tests that play the user.
    struct Controls {
        QLineEdit* month = nullptr;
        QPushButton* download_template = nullptr;
        QPushButton* upload = nullptr;
        QTableView* input_table = nullptr;
        QPushButton* add_row = nullptr;
        QPushButton* paste = nullptr;
        QPushButton* clear_rows = nullptr;
        QPushButton* save_all = nullptr;
        QTableView* history = nullptr;
        QLabel* history_range = nullptr;      // the months the history shows
        QPushButton* older_history = nullptr; // "이전 12개월 더 보기", while older months hold lines
    };

    // A saved line of the history with the instructor it was saved for.
    struct SavedPayment {
        storage::MonthlyPaymentRecord line;
        QString name;
        QString course;
    };

    PaymentPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent = nullptr);
    ~PaymentPage() override;

    const Controls& controls() const { return controls_; }
    // In the order of the input table's rows.
    const std::vector<PaymentInputRow>& input_rows() const { return input_model_->rows(); }

    // An id that is not registered leaves the row without an instructor.
    void add_input_row(std::optional<std::int64_t> instructor_id = std::nullopt, std::int64_t gross = 0,
                       std::int64_t employment = 0, std::int64_t industrial = 0);
    void remove_input_row(int row);
    void clear_input_rows();
    // "입력 행 비우기": after asking, drops every unsaved input row and starts
    // again with one empty row.
    void discard_input_rows();
    void save_rows();
    void paste_from_clipboard();
    void download_template();
    void upload_workbook();
    // The saved lines of the newest months that hold any, 12 at first.
    void refresh();
    // Twelve months more of the saved history, before those shown.
    void show_older_history();
    void cancel_saved_payment(std::int64_t payment_id);
    // Shows the page at once; the balance hints follow from a thread.
    void on_activated() override;
    // While the balances shown on the hints are still being read.
    bool is_reading() const override { return balance_read_.has_value(); }

    bool _input_rows_need_replace_confirm() const;

  private:
    void show_row_without_instructor(int row);
    QWidget* build_input_section(QWidget* parent);
    QWidget* build_history_section(QWidget* parent);
    void load_instructors();
    void replace_input_rows(std::vector<PaymentInputRow> rows);
    void _refresh_balance_cache();
    void take_balance_read();
    // The balances of the input rows and the saved lines, read anew.
    void reload_ledger();
    // The lines of a stretch of months, and whether earlier months hold any.
    struct SavedHistory {
        std::vector<storage::MonthlyPaymentRecord> lines;
        std::optional<domain::YearMonth> first;
        std::optional<domain::YearMonth> last;
        bool older = false;
    };
    static SavedHistory read_saved_history(storage::ReadSession& session, int months);
    void show_saved_lines(SavedHistory history);

    Controls controls_;
    SpreadsheetPasteFilter* editor_paste_ = nullptr;
    RecordTableModel<SavedPayment>* history_model_ = nullptr;
    InstructorChoiceModel* instructor_choices_ = nullptr;
    PaymentInputModel* input_model_ = nullptr;
    PaymentInputView* input_view_ = nullptr;
    // The register as this page last read it: the page reloads it whenever
    // another page changed it, before it is shown again.
    std::vector<domain::InstructorRecord> instructors_;
    workflows::PastedRowMatcher paste_matcher_;
    // How many months back from the newest saved one the history shows.
    int history_months_;
    // The balances read after the page was shown, until the hints take them.
    std::optional<EarlyRead<BalanceCache>> balance_read_;
};

} // namespace orvane::ui
