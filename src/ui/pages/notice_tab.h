#pragma once

// The notice tab: previewing an agency notice workbook, linking and
// correcting its rows, approving or cancelling a batch, and the manual
// payments and returns recorded outside the notices.

#include "storage/models.h"
#include "storage/read_session.h"
#include "ui/common/record_table_model.h"
#include "ui/common/repository_page.h"
#include "ui/pages/instructor_choices.h"
#include "ui/pages/notice_preview_model.h"
#include "workflows/notice_import.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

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
        QTableView* preview_table = nullptr; // over a NoticePreviewModel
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

    // A registered instructor with the one protected field the tab shows, its name.
    struct NamedInstructor {
        std::int64_t id = 0;
        std::string name;
        QString display_name; // "<성명> · <강좌>"
        std::string status;
    };

    // A manual entry with the name of its instructor.
    struct ManualEntry {
        storage::ManualInsurancePaymentRecord entry;
        QString name;
    };

    const Controls& controls() const { return controls_; }
    const std::optional<workflows::NoticeImportPreview>& current_preview() const { return current_preview_; }

    void select_file();
    void preview_file();
    void approve();
    void cancel_reflection();
    void save_manual_payment();
    // Each reads on a session of its own, or on the caller's.
    void refresh_manual_section();
    void refresh_manual_section(storage::ReadSession& session);
    void cancel_manual_payment(std::int64_t manual_payment_id);
    void refresh_batch_table();
    void refresh_batch_table(storage::ReadSession& session);
    void cancel_notice_batch(const workflows::ActiveNoticeBatch& batch);
    void on_activated() override;
    void on_data_reset() override;

  private:
    QWidget* build_upload(QWidget* parent);
    QWidget* build_preview(QWidget* parent);
    QWidget* build_manual_section(QWidget* parent);

    void _show_preview(const workflows::NoticeImportPreview& preview);
    void _refresh_preview_hint();
    void _refresh_manual_instructors();
    void offer_manual_instructors(const std::vector<NamedInstructor>& instructors);
    void show_shared_links(const std::vector<int>& rows);
    void drop_preview();
    void clear_preview_table();

    Controls controls_;
    RecordTableModel<workflows::ActiveNoticeBatch>* batch_model_ = nullptr;
    RecordTableModel<ManualEntry>* manual_model_ = nullptr;
    NoticePreviewModel* preview_model_ = nullptr;
    // Every registered instructor by name, shared by the link editors.
    InstructorChoiceModel* link_choices_ = nullptr;
    // The instructors of the chosen status, for the manual entry.
    InstructorChoiceModel* manual_choices_ = nullptr;
    std::optional<workflows::NoticeImportPreview> current_preview_;
};

} // namespace orvane::ui
