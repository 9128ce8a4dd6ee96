#include "app/application.h"

#include "app/qt_translation.h"
#include "app/resources.h"
#include "app/start_check.h"
#include "backup/app_lock.h"
#include "backup/backup_crypto.h"
#include "backup/backup_error.h"
#include "common/coded_error.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/safe_workbook.h"
#include "excel/xlsx/new_workbook.h"
#include "platform/console.h"
#include "storage/crypto.h"
#include "storage/data_folder.h"
#include "storage/database_health.h"
#include "storage/paths.h"
#include "storage/schema.h"
#include "storage/sqlite.h"
#include "ui/common/error_messages.h"
#include "ui/common/path_text.h"
#include "ui/common/wait_cursor.h"
#include "ui/pages/dashboard_page.h"
#include "ui/theme.h"

#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QMetaObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace orvane::app {

namespace {

constexpr std::string_view SMOKE_TEST_PASSWORD = "smoke-test-key"; // 14 ASCII characters; guards nothing
constexpr std::int64_t SMOKE_TEST_ITERATIONS = 10000;

// Matches a whole element exactly, so an argument with a value attached, such as "--name=1"
// against "--name", does not count.
bool has_argument(const std::vector<std::string>& argv, std::string_view argument)
{
    return std::find(argv.begin(), argv.end(), argument) != argv.end();
}

// Only the code reaches the error stream: raw failure texts may carry paths.
std::string failure_code(const std::exception& error)
{
    // The cast finds a CodedError behind the std::exception reference. A code that fails the shape
    // test is dropped like an uncoded failure, so free text cannot slip out through it.
    if (const auto* coded = dynamic_cast<const CodedError*>(&error)) {
        if (is_code_shaped(coded->code())) {
            return coded->code();
        }
    }
    return "unexpected_failure";
}

// Asked before a QApplication is built, because Qt aborts the process when its platform plugin
// finds no display. The prefix test also accepts a platform name followed by options, and it wins
// over DISPLAY: "offscreen" with DISPLAY set still gives false.
bool display_available()
{
#ifdef _WIN32
    return true;
#else
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) {
        return false;
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

// Writes the text lines first, so they are out even if no box can follow. It may run before or
// after a QApplication exists and creates a temporary one only in the first case.
void report_start_up_failure(const std::vector<std::string>& argv, const std::string& code)
{
    const std::optional<std::string_view> message = ui::error_message(code);
    std::fprintf(stderr, "orvane: start-up failed: %s\n", code.c_str());
    if (message) {
        // A string_view need not end in a null character, so the length is passed along with the
        // pointer.
        std::fprintf(stderr, "orvane: %.*s\n", static_cast<int>(message->size()), message->data());
    }
    if (!display_available()) {
        return;
    }
    // Declared before the QApplication so that it is destroyed after it: Qt keeps referring to the
    // argument count and pointers for as long as the application object lives.
    QtArguments arguments(argv);
    std::unique_ptr<QApplication> owned;
    if (QCoreApplication::instance() == nullptr) {
        owned = std::make_unique<QApplication>(arguments.count, arguments.pointers.data());
    }
    // On a platform without a screen (a test's offscreen one, chosen by
    // argument or environment) nobody could dismiss the box.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        return;
    }
    // The bundled font carries the Korean glyphs a system without Korean
    // fonts lacks; the translation gives the box's own button.
    const std::unique_ptr<QTranslator> translation = install_qt_translation();
    configure_application_font();
    start_up_failure_box(code)->exec();
}

// Either check reports failure by throwing, which skips the window steps and leaves run to turn
// the exception into exit code 1. The event loop is never entered; one processEvents call handles
// what showing the window has queued.
int run_self_test(Application& application)
{
    _verify_excel_runtime();
    _verify_storage_runtime();
    application.window->show();
    QCoreApplication::processEvents();
    application.window->close();
    return 0;
}

} // namespace

QtArguments::QtArguments(const std::vector<std::string>& argv) : values(argv)
{
    if (values.empty()) {
        values.emplace_back(ui::APP_DISPLAY_NAME);
    }
    // Pointers are taken only once the vector has its final size, since growth could move the
    // strings and leave them dangling. They point into this object's own copies, not the caller's.
    for (std::string& value : values) {
        pointers.push_back(value.data());
    }
    // Counted before the closing null is added, as argv requires: two arguments give a count of 2
    // and three pointers.
    count = static_cast<int>(values.size());
    pointers.push_back(nullptr);
}

std::unique_ptr<QMessageBox> start_up_failure_box(const std::string& code)
{
    // A failure with a message of its own (another Orvane running, a damaged
    // database) says what it is; any other reads as a faulty installation.
    const std::optional<std::string_view> message = ui::error_message(code);
    // The code is appended below in both cases, so a failure with the general text can still be
    // told apart.
    const QString text = message
                             ? QString::fromUtf8(message->data(), static_cast<qsizetype>(message->size()))
                             : QStringLiteral("Orvane을 시작하지 못했습니다. 데이터 폴더와 설치 상태를 확인하세요.");
    return std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Orvane 시작 오류"),
                                         text + QStringLiteral("\n오류 코드: %1").arg(QString::fromStdString(code)),
                                         QMessageBox::Ok);
}

namespace {

std::unique_ptr<storage::InsuranceRepository> repository_on(const storage::AppDataPaths& paths)
{
    return std::make_unique<storage::InsuranceRepository>(
        paths.database, storage::create_default_protector(),
        std::make_shared<const storage::RestorePoints>(paths.restore_points_dir()));
}

// The repository on the data folder's register. A register that a
// migration is about to write is checked whole first; any other is checked
// after the window is shown (StartCheck). A damaged one gets a repository
// that refuses writes: the window still opens, on the file as it is, so
// that a backup can be restored over it from the settings page.
std::unique_ptr<storage::InsuranceRepository> open_register(const storage::AppDataPaths& paths)
{
    try {
        if (!storage::has_earlier_schema(paths.database) || storage::is_sound_database(paths.database)) {
            return create_default_repository(paths);
        }
    } catch (const storage::DatabaseError& error) {
        if (!storage::is_damaged_database_error(error)) {
            throw;
        }
    }
    storage::ensure_directories(paths);
    auto repository = repository_on(paths);
    repository->write_gate().refuse();
    return repository;
}

// With EXIT_AFTER_START_ARGUMENT: ends the loop once the window is painted
// and the dashboard shows its figures, saying when each came on the output.
class StartEnd : public QObject {
  public:
    explicit StartEnd(ui::MainWindow& window) : window_(window)
    {
        window.installEventFilter(this);
        auto* dashboard = qobject_cast<ui::DashboardPage*>(window.page(0));
        if (dashboard != nullptr && dashboard->is_reading()) {
            connect(dashboard, &ui::DashboardPage::figures_shown, this, [this] { figures_shown(); });
        } else {
            figures_ = true;
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            say("window painted");
            // Queued: the loop quits once the paint is done.
            QMetaObject::invokeMethod(
                this, [this] { end_if_done(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void figures_shown()
    {
        figures_ = true;
        say("dashboard figures shown");
        end_if_done();
    }
    void end_if_done()
    {
        if (painted_ && figures_) {
            QCoreApplication::quit();
        }
    }
    static void say(const char* what)
    {
        std::printf("orvane: %s\n", what);
        std::fflush(stdout);
    }

    ui::MainWindow& window_;
    bool painted_ = false;
    bool figures_ = false;
};

} // namespace

std::unique_ptr<storage::InsuranceRepository> create_default_repository(const storage::AppDataPaths& paths)
{
    storage::ensure_directories(paths);
    auto repository = repository_on(paths);
    repository->initialize();
    return repository;
}

QString configure_application_font()
{
    QString family = QString::fromUtf8(FALLBACK_FONT_FAMILY);
    const int font_id = QFontDatabase::addApplicationFont(resource_path(QStringLiteral("PretendardVariable.ttf")));
    // addApplicationFont returns -1 on failure. Then, or when the file yields no family, the
    // fallback name stays in place and start-up goes on.
    if (font_id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(font_id);
        if (!families.isEmpty()) {
            family = families.front();
        }
    }
    QFont font(family);
    font.setPointSizeF(APPLICATION_FONT_POINTS);
    // Qt tries these in order for glyphs the earlier ones lack. If the bundled font did not load,
    // the first two names are the same.
    font.setFamilies({family, QString::fromUtf8(FALLBACK_FONT_FAMILY), QStringLiteral("Malgun Gothic")});
    font.setWeight(QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // Tabular figures keep the digits of amounts in columns.
    font.setFeature(QFont::Tag("tnum"), 1);
#endif
    QApplication::setFont(font);
    return family;
}

void apply_application_look()
{
    const QString family = configure_application_font();
    QApplication::setPalette(ui::build_palette());
    qApp->setStyleSheet(ui::build_stylesheet(family));
    new ui::ReadablePlaceholders(qApp);
}

Application create_application(const std::vector<std::string>& argv, storage::InsuranceRepository* repository,
                               const storage::AppDataPaths& paths, ui::Dialogs& dialogs)
{
    Application application;
    // The cast gives null both when there is no application object and when the existing one is
    // not a QApplication. An existing QApplication is borrowed: owned_application then stays empty
    // and the caller keeps ownership.
    application.qt = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application.qt == nullptr) {
        // Kept on the heap, so the count and pointers Qt refers to stay at the same address when
        // the Application object is returned.
        application.arguments = std::make_unique<QtArguments>(argv);
        application.owned_application =
            std::make_unique<QApplication>(application.arguments->count, application.arguments->pointers.data());
        application.qt = application.owned_application.get();
    }
    application.qt_translation = install_qt_translation();
    QApplication::setApplicationName(QString::fromLatin1(ui::APP_DISPLAY_NAME));
    QApplication::setOrganizationName(QString::fromLatin1(ORGANISATION_NAME));
    QApplication::setWindowIcon(QIcon(resource_path(QStringLiteral("app-icon.ico"))));
    apply_application_look();
    // Built last, because widgets need a QApplication and should start with the translation, font
    // and style in place. The repository is null in the self-test.
    application.window =
        std::make_unique<ui::MainWindow>(repository, paths, dialogs, resource_path(QStringLiteral("brand-robot.png")),
                                         resource_path(QStringLiteral("monthly-report-template-v1.xlsx")));
    return application;
}

// Returns true when no lock is set or the password matches, and false on cancel or when the stored
// lock cannot be checked. A wrong password asks again.
bool request_app_unlock(const storage::AppDataPaths& paths, ui::MainWindow& window)
{
    const backup::AppLockStore lock(paths.app_lock());
    if (!lock.is_enabled()) {
        return true;
    }
    const QString title = QStringLiteral("앱 잠금 해제");
    for (;;) {
        const auto password = window.dialogs().ask_text(
            &window, title, QStringLiteral("앱 비밀번호를 입력하세요. 취소하면 앱이 종료됩니다."),
            ui::TextEcho::password);
        if (!password) {
            return false;
        }
        bool matches = false;
        try {
            // Named rather than temporary, because the string_view passed to verify points into
            // its bytes.
            const QByteArray utf8 = password->toUtf8();
            // Its scope is the try block, so it is gone before either message box opens, also when
            // verify throws.
            const ui::WaitCursor busy;
            matches = lock.verify(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
        } catch (const std::exception&) {
            window.dialogs().critical(&window, QStringLiteral("앱 잠금 오류"),
                                      QStringLiteral("앱 비밀번호 설정을 확인할 수 없습니다. 설정 파일을 점검하세요."));
            return false;
        }
        if (matches) {
            return true;
        }
        window.dialogs().warn(&window, title, QStringLiteral("비밀번호가 맞지 않습니다."));
    }
}

void _verify_excel_runtime()
{
    // The workbook is written into a scratch folder that disappears with the
    // check and read back through the same hardened loader user files go
    // through, so both halves of the spreadsheet runtime are exercised.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        throw excel::ExcelFormatError("xlsx_open_failed");
    }
    excel::xlsx::NewWorkbook workbook;
    workbook.add_sheet("smoke-test").set_text(1, 1, "smoke-test");
    const std::filesystem::path folder = ui::path_from_text(scratch.path());
    const std::filesystem::path path = folder / "smoke-test.xlsx";
    excel::xlsx::write_new_workbook(workbook, path, excel::xlsx::WorkbookScratch(folder));
    const excel::xlsx::Workbook loaded = excel::load_safe_workbook(path);
    if (loaded.sheets().size() != 1 || loaded.sheets().front().value(1, 1).text != "smoke-test") {
        throw excel::ExcelFormatError("xlsx_open_failed");
    }
}

void _verify_storage_runtime()
{
    {
        // An in-memory database runs the full schema without touching a file and vanishes when the
        // block ends.
        storage::Connection connection = storage::Connection::open_in_memory();
        storage::initialize_schema(connection);
    }

#ifdef _WIN32
    const std::shared_ptr<const storage::DataProtector> protector = storage::create_default_protector();
#else
    // The stand-in protector keeps its key in the user's configuration; the
    // self-test must not create one there, so it works with a key of its own.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        throw storage::DataProtectionError("protect_failed");
    }
    const auto protector = std::make_shared<const storage::UserKeyFileProtector>(ui::path_from_text(scratch.path()) /
                                                                                 "field-protection.key");
    protector->create_key_if_missing();
#endif
    constexpr std::string_view field_text = "storage-smoke-test";
    const Bytes protected_text = protector->protect(field_text);
    // The version comes from the protector that wrote the bytes, so the round trip reads them as
    // the scheme they were written in.
    if (protector->unprotect(protected_text, protector->version()) != field_text) {
        throw storage::DataProtectionError("protected_data_unavailable");
    }

    constexpr std::string_view backup_text = "backup-smoke-test";
    const Bytes plaintext(backup_text.begin(), backup_text.end());
    const Bytes container = backup::seal_backup(plaintext, SMOKE_TEST_PASSWORD, SMOKE_TEST_ITERATIONS);
    // The iteration count is given only for sealing; opening works from the container and the
    // password alone.
    if (backup::open_backup(container, SMOKE_TEST_PASSWORD) != plaintext) {
        throw backup::BackupError("backup_authentication_failed");
    }
}

int run(const std::vector<std::string>& argv)
{
    // Lives in this frame, so it outlasts the window created in the call below, which uses it by
    // reference.
    ui::QtDialogs dialogs;
    return run(argv, dialogs);
}

int run(const std::vector<std::string>& argv, ui::Dialogs& dialogs)
{
    const bool smoke_test = has_argument(argv, SMOKE_TEST_ARGUMENT);
    // Held until the program ends: a second Orvane on this data folder is
    // turned away before it opens the database.
    std::optional<platform::InstanceLock> data_folder;
    std::unique_ptr<storage::InsuranceRepository> repository;
    // The self-test touches no user data, so it resolves no data folder.
    storage::AppDataPaths paths;
    bool damaged_database = false;
    if (!smoke_test) {
        try {
            paths = storage::resolve_app_data_paths();
            data_folder = storage::claim_data_folder(paths);
            if (!data_folder) {
                report_start_up_failure(argv, "already_running");
                return 1;
            }
            repository = open_register(paths);
            damaged_database = repository->write_gate().state() == storage::WriteGate::State::damaged;
        } catch (const std::exception& error) {
            report_start_up_failure(argv, failure_code(error));
            return 1;
        }
    }
    Application application = create_application(argv, repository.get(), paths, dialogs);
    if (smoke_test) {
        platform::attach_error_stream_to_parent_console();
        try {
            return run_self_test(application);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "orvane: self-test failed: %s\n", failure_code(error).c_str());
            return 1;
        }
    }
    if (damaged_database) {
        report_damaged_database(*application.window);
    }
    if (!request_app_unlock(paths, *application.window)) {
        application.window->close();
        return 0;
    }
    std::optional<StartEnd> start_end;
    if (has_argument(argv, EXIT_AFTER_START_ARGUMENT)) {
        start_end.emplace(*application.window);
    }
    application.window->show();
    // Declared after the window's show and destroyed before the window: a
    // check still running at the end is stopped.
    std::optional<StartCheck> check;
    if (!damaged_database) {
        check.emplace(*repository, *application.window);
    }
    return application.qt->exec();
}

} // namespace orvane::app
