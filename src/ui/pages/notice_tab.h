#pragma once

// The notice tab: previewing an agency notice workbook, linking and
// correcting its rows, approving or cancelling a batch, and the manual
// payments and returns recorded outside the notices.

#include "domain/instructor_record.h"
#include "storage/models.h"
#include "ui/common/record_table_model.h"
#include "ui/common/repository_page.h"
#include "workflows/notice_batches.h"
#include "workflows/notice_import.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::ui {

// The payment and return history: the agency's monthly notices previewed,
// linked, corrected and approved (or cancelled again), and the payments and
// personal returns recorded outside the notices.
class NoticeTab : public RepositoryPage {
    Q_OBJECT
  public:
    // The controls a user works with, for tests that play the user.
    struct Controls {
        // upload
        QComboBox* insurance = nullptr;
        QLineEdit* month = nullptr;
        QLineEdit* path = nullptr;
        QPushButton* select_file = nullptr;
        QPushButton* preview = nullptr;
        QPushButton* cancel_latest = nullptr;
        // preview
        QLabel* preview_hint = nullptr;
        QTableWidget* preview_table = nullptr;
        QPushButton* approve = nullptr;
        // batches
        QTableView* batch_table = nullptr;
        // manual entries
        QComboBox* manual_insurance = nullptr;
        QComboBox* manual_entry_type = nullptr;
        QLineEdit* manual_month = nullptr;
        QComboBox* manual_status = nullptr;
        QComboBox* manual_instructor = nullptr;
        QSpinBox* manual_amount = nullptr;
        QPushButton* manual_save = nullptr;
        QTableView* manual_table = nullptr;
    };

    NoticeTab(storage::InsuranceRepository* repository, Dialogs& dialogs, QWidget* parent = nullptr);

    // A manual entry with the name of its instructor.
    struct ManualEntry {
        storage::ManualInsurancePaymentRecord entry;
        QString name;
    };

    const Controls& controls() const { return controls_; }
    const std::optional<workflows::NoticeImportPreview>& current_preview() const { return current_preview_; }
    const std::map<std::string, QComboBox*>& match_boxes() const { return match_boxes_; }
    const std::map<std::string, QSpinBox*>& notice_amount_boxes() const { return notice_amount_boxes_; }

    void select_file();
    void preview_file();
    void approve();
    void cancel_reflection();
    void save_manual_payment();
    void refresh_manual_section();
    void cancel_manual_payment(std::int64_t manual_payment_id);
    void refresh_batch_table();
    void cancel_notice_batch(const workflows::ActiveNoticeBatch& batch);
    void on_activated() override;
    void on_data_reset() override;

  private:
    // Per instructor: the month's summed employment and industrial deductions.
    using MonthDeductions = std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>>;

    QWidget* build_upload();
    QWidget* build_preview();
    QWidget* build_manual_section();

    void _show_preview(const workflows::NoticeImportPreview& preview);
    MonthDeductions _month_deductions(const domain::YearMonth& month) const;
    // (the deduction, or absent when no instructor is linked; whether the
    // instructor has payment rows that month)
    std::pair<std::optional<std::int64_t>, bool> _preview_row_deduction(int row_index) const;
    void _refresh_preview_difference(int row_index);
    // The row's deduction, difference and name colour, without the summary.
    void show_row_difference(int row_index);
    void _refresh_preview_hint();
    void _refresh_manual_instructors();
    void offer_manual_instructors(const std::vector<domain::InstructorRecord>& instructors);
    void drop_preview();
    void clear_preview_table();

    Controls controls_;
    RecordTableModel<workflows::ActiveNoticeBatch>* batch_model_ = nullptr;
    RecordTableModel<ManualEntry>* manual_model_ = nullptr;
    std::optional<workflows::NoticeImportPreview> current_preview_;
    std::map<std::string, QComboBox*> match_boxes_;
    std::map<std::string, QSpinBox*> notice_amount_boxes_;
    MonthDeductions preview_deductions_;
};

} // namespace orvane::ui
