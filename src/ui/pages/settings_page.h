#pragma once

// The settings page: the organisation name, expense rates, password backups
// and restore, the launch password, and erasing all business data.

#include "backup/app_lock.h"
#include "common/clock.h"
#include "storage/paths.h"
#include "storage/restore_points.h"
#include "ui/common/repository_page.h"
#include "ui/pages/typed_password.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <optional>
#include <string>
#include <vector>

namespace orvane::ui {

// The organisation name printed on statements, the history of expense rates,
// password backups and their restore, the launch password, and erasing all
// business data (announced through `data_reset`).
class SettingsPage : public RepositoryPage {
    Q_OBJECT
  public:
    // The controls a user works with, for tests that play the user.
    struct Controls {
        QLineEdit* organization_name = nullptr;
        QPushButton* save_organization_name = nullptr;
        QLineEdit* rate_month = nullptr;
        QLineEdit* rate_percent = nullptr;
        QLineEdit* rate_note = nullptr;
        QPushButton* add_rate = nullptr;
        QTableWidget* rate_table = nullptr;
        QLabel* backup_status = nullptr;
        QPushButton* create_backup = nullptr;
        QPushButton* restore_backup = nullptr;
        QTableWidget* restore_points = nullptr;
        QPushButton* return_to_point = nullptr;
        QPushButton* activity_log = nullptr;
        QLabel* app_lock_status = nullptr;
        QPushButton* set_app_password = nullptr;
        QPushButton* disable_app_password = nullptr;
        QPushButton* reset_all_data = nullptr;
    };

    // `paths` is the data folder of the repository: its backups folder and launch lock.
    SettingsPage(storage::InsuranceRepository* repository, storage::AppDataPaths paths, Dialogs& dialogs,
                 QWidget* parent = nullptr);

    const Controls& controls() const { return controls_; }

    void save();
    void refresh();
    void save_organization_name();
    void on_activated() override;
    void refresh_app_lock_status();
    void set_app_password();
    void disable_app_password();
    void refresh_backup_status();
    void create_password_backup();
    void restore_password_backup();
    void reset_all_data();
    void refresh_restore_points();
    // Goes back to the point selected in the list.
    void return_to_selected_point();
    // Asks first; true when the register went back to `point`.
    bool return_to_point(const storage::RestorePoint& point);
    void open_activity_log();
    // Brings the expense-rate form into view for a rate from `month` on,
    // with the focus in its rate field.
    void show_rate_section(const QString& month);

  private:
    struct RestoredBackup {
        std::string file; // the backup's file name
        std::string at;   // stored UTC time of the restore
    };
    static std::optional<RestoredBackup> restored_backup(const std::optional<std::string>& file,
                                                         const std::optional<std::string>& at);
    void show_backup_status(const std::optional<std::string>& latest, const std::optional<RestoredBackup>& restored);
    QWidget* build_rate_form();
    QWidget* build_restore_points();
    QWidget* build_summary_row(QLabel*& summary, const QString& initial, QPushButton* first, QPushButton* second);

    backup::AppLockStore _app_lock_store() const;
    std::optional<TypedPassword> _app_password_input(const QString& title, const QString& prompt);
    std::optional<TypedPassword> _new_app_password();
    std::optional<TypedPassword> _password(bool confirm);

    Controls controls_;
    storage::AppDataPaths paths_;
    std::vector<storage::RestorePoint> points_; // as listed, newest first
};

// "Orvane_<yyyyMMdd>_<HHmmss>_<microseconds>.vrnbak" for the local time of
// `now` (the repository's clock).
QString suggested_backup_file_name(SystemTime now);

} // namespace orvane::ui
