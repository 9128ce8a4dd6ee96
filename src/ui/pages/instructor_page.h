#pragma once

// The instructor page: the register form, the list with its search and
// views, bulk registration from the form workbook, and opening balances
// typed or imported.

#include "domain/entities.h"
#include "storage/instructor_listing.h"
#include "storage/models.h"
#include "ui/common/early_read.h"
#include "ui/common/read_only_field.h"
#include "ui/common/record_table_model.h"
#include "ui/common/repository_page.h"
#include "ui/pages/instructor_list_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::storage {
class ReadSession;
}

namespace orvane::ui {

// The register of instructors: one at a time through the form, in bulk from
// the registration form, retired or deleted from the list, and the balances
// each carried in from before the program was used.
class InstructorPage : public RepositoryPage {
    Q_OBJECT
  public:
    // The controls a user works with, for tests that play the user.
    struct Controls {
        // form
        QLineEdit* name = nullptr;
        QLineEdit* resident_number = nullptr;
        ReadOnlyField* birth_date = nullptr;
        QLineEdit* course = nullptr;
        QComboBox* occupation = nullptr;
        QLineEdit* qualification_date = nullptr;
        QLineEdit* contract_start = nullptr;
        QCheckBox* contract_end_used = nullptr;
        QLineEdit* contract_end = nullptr;
        QCheckBox* employment_insured = nullptr;
        QCheckBox* employment_loss_reported = nullptr;
        QComboBox* status = nullptr;
        ReadOnlyField* employment_ledger_no = nullptr;
        ReadOnlyField* industrial_ledger_no = nullptr;
        QPushButton* new_instructor = nullptr;
        QPushButton* save = nullptr;
        // list
        QLineEdit* search = nullptr;
        QComboBox* view = nullptr;
        QPushButton* delete_selected = nullptr;
        QTableView* table = nullptr;
        // opening balance
        QComboBox* opening_instructor = nullptr;
        QLineEdit* opening_month = nullptr;
        QSpinBox* opening_employment = nullptr;
        QSpinBox* opening_industrial = nullptr;
        QLabel* opening_lock_hint = nullptr;
        QPushButton* opening_delete = nullptr;
        QPushButton* opening_save = nullptr;
        QPushButton* opening_template = nullptr;
        ReadOnlyField* opening_path = nullptr;
        QPushButton* opening_select = nullptr;
        QPushButton* opening_import = nullptr;
        // bulk registration
        QPushButton* bulk_template = nullptr;
        ReadOnlyField* bulk_path = nullptr;
        QPushButton* bulk_select = nullptr;
        QPushButton* bulk_import = nullptr;
    };

    InstructorPage(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent = nullptr);

    const Controls& controls() const { return controls_; }
    std::optional<std::int64_t> selected_id() const { return selected_id_; }

    void update_birth_date();
    void sync_occupation_fields();
    domain::InstructorProfile _profile() const;

    void save();
    void reset_form();
    void refresh();
    void apply_instructor_search();
    void on_activated() override;
    void on_data_reset() override;

    void load_opening_balance();
    void save_opening_balance();
    void delete_opening_balance();
    void download_opening_template();
    void select_opening_file();
    void import_opening_balances();

    // Loads the instructor of a list row into the form and brings the form into view.
    void load_selected(const QModelIndex& index);
    void retire_instructor(std::int64_t instructor_id);
    void delete_selected_instructor();
    static QString _delete_confirm_text(const QString& name, const storage::InstructorDeleteImpact& impact);

    void download_bulk_template();
    void select_bulk_file();
    void import_bulk_instructors();

  private:
    QWidget* build_form(QWidget* parent);
    QWidget* build_list(QWidget* parent);
    QWidget* build_opening_balance(QWidget* parent);
    QWidget* build_bulk_registration(QWidget* parent);
    // A filled form chosen into `field`; cancelling changes nothing.
    void choose_filled_form(ReadOnlyField* field, const QString& title);
    void forget_if_editing(std::int64_t instructor_id);
    // The chosen instructor's balance and its lock, read on `connection`;
    // cleared when there is no connection or no choice.
    void load_opening_balance(storage::ReadSession* session);

    // Every instructor, read while the page is built for its first show.
    EarlyRead<std::vector<storage::InstructorListing>> first_listings_;
    Controls controls_;
    QWidget* form_section_ = nullptr;
    // Every registered instructor; the view and the search filter them.
    RecordTableModel<ListedInstructor>* list_model_ = nullptr;
    RecordFilterProxy* list_filter_ = nullptr;
    // The instructor last selected in the list. A search that hides the row
    // drops the selection; one that shows it again selects it again.
    std::optional<std::int64_t> list_choice_;
    std::optional<std::int64_t> selected_id_;
};

} // namespace orvane::ui
