#pragma once

// Running the program: start-up (data folder, field protector, repository,
// schema), the Qt application and its look, the launch-password gate, the
// main window, and the self-test run instead of it with --smoke-test.

#include "storage/repository.h"
#include "ui/common/dialogs.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTranslator>

#include <memory>
#include <string>
#include <vector>

namespace orvane::app {

inline constexpr const char* ORGANISATION_NAME = "Kestrine";
inline constexpr const char* FALLBACK_FONT_FAMILY = "맑은 고딕";
inline constexpr double APPLICATION_FONT_POINTS = 10.5;
inline constexpr const char* SMOKE_TEST_ARGUMENT = "--smoke-test";
// A whole start (data folder, database, launch prompt, window) that ends once
// the window is up, with the loop's exit status: for checking an installation.
inline constexpr const char* EXIT_AFTER_START_ARGUMENT = "--exit-after-start";

// The argument list in the form QApplication keeps pointers into for its
// whole life.
struct QtArguments {
    explicit QtArguments(const std::vector<std::string>& argv);
    // The pointers point into the values: a copy would point into the original.
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;

    std::vector<std::string> values;
    std::vector<char*> pointers;
    int count = 0;
};

// The prepared Qt application and the main window. Members are destroyed in
// reverse order: the window first, the arguments last.
struct Application {
    std::unique_ptr<QtArguments> arguments;
    std::unique_ptr<QApplication> owned_application; // null when one was already running
    QApplication* qt = nullptr;
    std::unique_ptr<QTranslator> qt_translation; // null when Qt keeps its English texts
    std::unique_ptr<ui::MainWindow> window;
};

// Start-up from process entry to the end of the event loop; the process's
// exit status. With "--smoke-test" anywhere in `argv` the self-test runs
// instead and touches no user data.
int run(const std::vector<std::string>& argv);
// The same with the dialogs a test answers in place of the user.
int run(const std::vector<std::string>& argv, ui::Dialogs& dialogs);

// The box that tells the user start-up failed, with the failure's code.
std::unique_ptr<QMessageBox> start_up_failure_box(const std::string& code);

// The repository on the database in the data folder, created or migrated,
// with its restore points; the day's first start makes the day's point.
std::unique_ptr<storage::InsuranceRepository> create_default_repository(const storage::AppDataPaths& paths);

// Prepares the Qt application (reusing a running one), Qt's Korean texts, its
// names, icon, font, palette and style sheet, and builds the window on the
// data folder `paths`. `repository` may be null.
Application create_application(const std::vector<std::string>& argv, storage::InsuranceRepository* repository,
                               const storage::AppDataPaths& paths, ui::Dialogs& dialogs);

// Registers the bundled font and makes it the application font; the family
// the style sheet should name.
QString configure_application_font();

// The program's look on the running Qt application: the bundled font, the
// palette and the style sheet.
void apply_application_look();

// The launch-password gate: true to go on, false when the program should end
// (the user cancelled, or the lock file cannot be read).
bool request_app_unlock(const storage::AppDataPaths& paths, ui::MainWindow& window);

// The self-test's checks of what the program cannot do without; each throws
// on failure.
void _verify_excel_runtime();
void _verify_storage_runtime();

} // namespace orvane::app
