#include "app/application.h"

#include "app/start_check.h"

#include "backup/app_lock.h"
#include "backup/backup.h"
#include "backup/restore_point_return.h"
#include "storage/data_folder.h"
#include "storage/schema.h"
#include "storage/sqlite.h"
#include "support/coded_errors.h"
#include "support/open_files.h"
#include "support/recording_dialogs.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace orvane::app {
namespace {

namespace fs = std::filesystem;

// Counts every time a main window is shown.
class ShowCounter : public QObject {
  public:
    // A filter on qApp sees the events of the objects in its thread, so no window has to be known
    // beforehand. The application object must exist already; QObject's destructor takes the filter
    // off again.
    ShowCounter() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show events also reach buttons, labels and other child widgets; the cast lets only
        // QMainWindow and its subclasses count. A window hidden and shown again counts twice.
        if (event->type() == QEvent::Show && qobject_cast<QMainWindow*>(watched) != nullptr) {
            ++shown;
        }
        // Returning true would swallow the event, and the watched object would never receive it.
        return false;
    }
    int shown = 0;
};

// Points the data folder and the user configuration at a fresh folder for
// one test, and puts the former values back afterwards.
class StartUpTest : public ::testing::Test {
  protected:
    // The former values are saved before they are overwritten, or TearDown would put the scratch
    // paths back. Only "local" is created: "config" stays absent so that a test can tell whether
    // anything was written there.
    void SetUp() override
    {
        remember("LOCALAPPDATA");
        remember("XDG_CONFIG_HOME");
        qputenv("LOCALAPPDATA", QByteArray::fromStdString((scratch / "local").string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((scratch / "config").string()));
        fs::create_directories(scratch / "local");
    }

    // A variable that was unset is removed again, not set to an empty string, since code that
    // reads it may tell the two apart.
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name.c_str(), QByteArray::fromStdString(*value));
            } else {
                qunsetenv(name.c_str());
            }
        }
    }

    // Spelled out by hand, so comparing it with what the repository reports checks the path
    // resolution instead of repeating it.
    fs::path data_dir() const { return scratch / "local" / "Kestrine" / "Orvane" / "data"; }
    // The data folder as start-up resolves it from the environment above.
    static storage::AppDataPaths paths() { return storage::resolve_app_data_paths(); }

    // Makes the data folder itself, so a lock can be in place before the first start. 10000 rounds
    // is the lowest count the store accepts, which keeps the key derivation short.
    void set_lock(const char* password) const
    {
        fs::create_directories(data_dir());
        backup::AppLockStore(data_dir() / "app-lock.json").set_password(password, 10000);
    }

    orvane::testing::TempDir scratch;
    ui::testing::RecordingDialogs dialogs;

  private:
    // Keeps nullopt for a variable that is not set and an empty string for one set to nothing;
    // TearDown relies on that difference.
    void remember(const std::string& name)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name.c_str())
                                      ? std::optional<std::string>(qgetenv(name.c_str()).toStdString())
                                      : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(StartUpTest, FirstStartCreatesTheFoldersAndACurrentDatabase)
{
    // Nothing exists below "local" at this point, so each folder and the database found afterwards
    // come from this one call.
    const auto repository = create_default_repository(paths());
    EXPECT_TRUE(fs::is_directory(data_dir()));
    EXPECT_TRUE(fs::is_directory(scratch / "local" / "Kestrine" / "Orvane" / "backups"));
    EXPECT_EQ(repository->database_path(), data_dir() / "data.db");
    storage::Connection connection = repository->connect();
    storage::Statement version = connection.prepare("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.column_int("user_version"), storage::SCHEMA_VERSION);
}

// The smoke test still shows one main window, but the "local" folder made by SetUp must stay empty
// and the "config" folder must not appear.
TEST_F(StartUpTest, SmokeTestRunsWithoutTouchingTheDataFolder)
{
    ShowCounter counter;
    EXPECT_EQ(run({"orvane", "--smoke-test"}, dialogs), 0);
    EXPECT_TRUE(fs::is_empty(scratch / "local"));
    EXPECT_FALSE(fs::exists(scratch / "config")) << "no field-protection key is made for the user";
    EXPECT_EQ(counter.shown, 1);
    EXPECT_TRUE(dialogs.asked.empty());
}

// The extra argument lets run() go through a full start and then return by itself. The database is
// opened afresh afterwards, so the version read is what start-up left on disk.
TEST_F(StartUpTest, ExitAfterStartShowsTheWindowOverACurrentDatabaseAndEndsWithZero)
{
    ShowCounter counter;
    EXPECT_EQ(run({"orvane", EXIT_AFTER_START_ARGUMENT}, dialogs), 0);
    EXPECT_EQ(counter.shown, 1);
    storage::Connection connection = storage::Connection::open(data_dir() / "data.db", 1000);
    storage::Statement version = connection.prepare("PRAGMA user_version");
    ASSERT_TRUE(version.step());
    EXPECT_EQ(version.column_int("user_version"), storage::SCHEMA_VERSION);
    EXPECT_TRUE(dialogs.asked.empty());
}

// No answer is scripted, which the recorded dialogs treat as a cancel. Ending this way counts as a
// normal exit, hence code 0, and the prompt's parent must still be hidden when it asks.
TEST_F(StartUpTest, CancellingTheLaunchPromptEndsWithoutShowingTheWindow)
{
    set_lock("1234");
    ShowCounter counter;
    EXPECT_EQ(run({"orvane"}, dialogs), 0);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("text"));
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("앱 잠금 해제"));
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("앱 비밀번호를 입력하세요. 취소하면 앱이 종료됩니다."));
    EXPECT_FALSE(dialogs.asked[0].parent_visible);
    EXPECT_EQ(counter.shown, 0);
}

TEST_F(StartUpTest, WrongPasswordWarnsAndAsksAgain)
{
    set_lock("1234");
    // Two answers give five dialogs: "4321" is asked for and warned about, the empty string
    // likewise, and the third prompt finds the script used up and counts as a cancel. An empty
    // password is therefore a wrong one, not a cancel.
    dialogs.text_answers = {QStringLiteral("4321"), QStringLiteral("")};
    EXPECT_EQ(run({"orvane"}, dialogs), 0);
    std::vector<QString> kinds;
    for (const auto& asked : dialogs.asked) {
        kinds.push_back(asked.kind);
    }
    EXPECT_EQ(kinds, (std::vector<QString>{QStringLiteral("text"), QStringLiteral("warn"), QStringLiteral("text"),
                                           QStringLiteral("warn"), QStringLiteral("text")}));
    EXPECT_EQ(dialogs.asked[1].text, QStringLiteral("비밀번호가 맞지 않습니다."));
}

// The same window and paths serve both calls: with no lock file the request succeeds in silence,
// and a lock set in between is noticed by the next request. A total of one dialog shows that the
// right password drew no warning.
TEST_F(StartUpTest, RightPasswordUnlocksAndNoLockNeedsNoPassword)
{
    const auto repository = create_default_repository(paths());
    ui::MainWindow window(repository.get(), paths(), dialogs);
    EXPECT_TRUE(request_app_unlock(paths(), window));
    EXPECT_TRUE(dialogs.asked.empty());

    set_lock("비밀번호");
    dialogs.text_answers = {QStringLiteral("비밀번호")};
    EXPECT_TRUE(request_app_unlock(paths(), window));
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

TEST_F(StartUpTest, UnreadableLockFileShowsTheCriticalBoxAndEnds)
{
    fs::create_directories(data_dir());
    std::ofstream(data_dir() / "app-lock.json") << "not json";
    // An answer is scripted so that start-up gets past the prompt to verifying it. The prompt is
    // thus the first dialog and the error box the second, and run() ends without asking again.
    dialogs.text_answers = {QStringLiteral("1234")};
    ShowCounter counter;
    EXPECT_EQ(run({"orvane"}, dialogs), 0);
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[1].kind, QStringLiteral("critical"));
    EXPECT_EQ(dialogs.asked[1].title, QStringLiteral("앱 잠금 오류"));
    EXPECT_EQ(dialogs.asked[1].text, QStringLiteral("앱 비밀번호 설정을 확인할 수 없습니다. 설정 파일을 점검하세요."));
    EXPECT_EQ(counter.shown, 0);
}

TEST_F(StartUpTest, ADamagedDatabaseIsNamedAndTheWindowStillOpensForARestore)
{
    fs::create_directories(data_dir());
    // Eight kibibytes of 'x' lack the header SQLite expects, so this damage shows at once, unlike
    // the torn page further down. The size is compared at the end to show that start-up did not
    // rebuild the file.
    std::ofstream(data_dir() / "data.db", std::ios::binary) << std::string(8192, 'x');
    ShowCounter counter;
    EXPECT_EQ(run({"orvane", EXIT_AFTER_START_ARGUMENT}, dialogs), 0);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked[0].kind, QStringLiteral("critical"));
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(QStringLiteral("현재 데이터 파일(data.db)이 손상되었거나")))
        << dialogs.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs.asked[0].text.contains(QStringLiteral("database_damaged")));
    EXPECT_EQ(counter.shown, 1);
    EXPECT_EQ(fs::file_size(data_dir() / "data.db"), 8192U) << "the damaged file is left as it was";
}

// A current register whose header and schema read well but one of whose
// later pages is torn: only a check of the whole file finds it.
void tear_a_late_page(const storage::AppDataPaths& paths)
{
    {
        // The inner block destroys the repository before the file is changed from outside, so
        // nothing it does on closing can fall after the damage.
        const auto repository = create_default_repository(paths);
        // Sixty values of 1500 bytes make 90,000 bytes, about 22 pages of 4096, so the third page
        // from the end lies well clear of the header and the schema at the front.
        for (int i = 0; i < 60; ++i) {
            repository->set_setting("filler " + std::to_string(i), std::string(1500, 'x'));
        }
    }
    // Opening for both reading and writing keeps the content; an output stream alone would empty
    // the file.
    std::fstream file(paths.database, std::ios::in | std::ios::out | std::ios::binary);
    // Goes back 12,288 bytes from the end. The 200 bytes written there stay inside the file, so
    // its length does not give the damage away.
    file.seekp(static_cast<std::streamoff>(fs::file_size(paths.database) - 4096 * 3));
    file << std::string(200, '\xEE');
}

// Ends the event loop once it is told of a failure.
class QuittingDialogs : public ui::testing::RecordingDialogs {
  public:
    // The call is recorded before the loop is told to end, so the test finds it once run()
    // returns. Without the quit, run() would stay in its event loop, as this start has no exit
    // argument.
    void critical(QWidget* parent, const QString& title, const QString& text) override
    {
        RecordingDialogs::critical(parent, title, text);
        QCoreApplication::quit();
    }
};

TEST_F(StartUpTest, ADamagedPageFoundAfterTheWindowIsShownIsNamedAsAtEveryStart)
{
    tear_a_late_page(paths());
    QuittingDialogs quitting;
    // A way out should the failure never be reported: after 60 seconds the loop ends and the count
    // of dialogs fails the test, instead of the test hanging.
    QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
    ShowCounter counter;
    EXPECT_EQ(run({"orvane"}, quitting), 0);
    ASSERT_EQ(quitting.asked.size(), 1u);
    EXPECT_EQ(quitting.asked[0].kind, QStringLiteral("critical"));
    EXPECT_TRUE(quitting.asked[0].text.contains(QStringLiteral("database_damaged")));
    EXPECT_TRUE(quitting.asked[0].parent_visible) << "the window did not wait for the check";
    EXPECT_EQ(counter.shown, 1);
}

// Runs the same start twice, over a sound register and over a torn one. In both, writing is
// refused while the check runs; the verdict then either opens writing and leaves one daily restore
// point, or keeps it shut under another code, names the damage and makes no point.
TEST_F(StartUpTest, WritesWaitForTheChecksVerdictAndTheDaysRestorePointFollowsASoundOne)
{
    for (const bool torn : {false, true}) {
        SCOPED_TRACE(torn ? "torn" : "sound");
        // Both rounds share one scratch folder and one dialogs object, so the files are removed
        // here and the record of dialogs is cleared below; otherwise the second round would start
        // from the first one's register.
        fs::remove_all(scratch / "local" / "Kestrine");
        if (torn) {
            tear_a_late_page(paths());
        }
        dialogs.asked.clear();
        const auto repository = create_default_repository(paths());
        ui::MainWindow window(repository.get(), paths(), dialogs);
        window.show();
        // Declared last and so destroyed first, while the repository and the window it refers to
        // still exist.
        const StartCheck check(*repository, window);
        // The verdict reaches the gate on this thread, so none has yet.
        EXPECT_CODE(repository->set_setting("organization_name", "한빛초"), "database_check_pending");
        // Waiting this way runs the event loop, and only through that loop can the verdict arrive.
        // A plain sleep would leave the gate at checking for good.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return repository->write_gate().state() != storage::WriteGate::State::checking; }, 30000));
        if (torn) {
            EXPECT_CODE(repository->set_setting("organization_name", "한빛초"), "database_damaged");
            ASSERT_EQ(dialogs.asked.size(), 1u);
            EXPECT_TRUE(dialogs.asked[0].text.contains(QStringLiteral("database_damaged")));
            EXPECT_TRUE(repository->restore_points()->list().empty()) << "no point of a damaged file";
        } else {
            repository->set_setting("organization_name", "한빛초");
            EXPECT_EQ(repository->get_setting("organization_name"), "한빛초");
            EXPECT_TRUE(dialogs.asked.empty());
            ASSERT_EQ(repository->restore_points()->list().size(), 1u);
            EXPECT_EQ(repository->restore_points()->list().front().cause, storage::RestorePointCause::daily);
        }
    }
}

// What a slow check of a large register on a cold disk does: it holds the
// file open, in a read of it, until it is stopped.
storage::FileCheck check_holding_the_file(std::atomic<int>& started)
{
    // The counter is captured by reference and must outlive the check. It is atomic because the
    // check runs on another thread while the test thread waits on the value.
    return [&started](storage::Connection& connection) {
        ++started;
        // The recursion has no end, so the count never yields its row and step() stays busy until
        // it is interrupted. The subquery on sqlite_schema makes the statement read the database
        // file; the recursion alone would not touch it.
        auto endless = connection.prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                                          "SELECT count(*) AS rows FROM n, (SELECT count(*) FROM sqlite_schema)");
        endless.step();
        return true;
    };
}

// Each way of replacing the register is taken through three attempts, with the counter telling how
// many checks have begun. A refused move brings it from 1 to 2, a completed one leaves it at 2,
// and a later refused move still leaves it at 2, because the new register needs no check.
TEST_F(StartUpTest, AReplacementWhileTheCheckHoldsTheFileStopsItAndChecksAgainAFileThatStays)
{
    const auto repository = create_default_repository(paths());
    // This value goes into both the backup and the restore point. Each round then writes another
    // one, so reading the setting back tells which register is in place.
    repository->set_setting("organization_name", "지난 상태");
    const fs::path container = scratch / "before.vrnbak";
    backup::create_backup(*repository, container, "correct horse battery");
    const std::optional<storage::RestorePoint> point =
        repository->make_restore_point(storage::RestorePointCause::data_reset);
    ASSERT_TRUE(point);

    // Both operations take a hook that is called with the step about to happen, so one loop can
    // drive either and fail or look at the same moment.
    const std::pair<const char*, std::function<void(const backup::StepHook&)>> replacements[] = {
        {"restore",
         [&](const backup::StepHook& hook) {
             backup::restore_backup(*repository, paths(), container, "correct horse battery", hook);
         }},
        {"going back",
         [&](const backup::StepHook& hook) { backup::return_to_restore_point(*repository, *point, hook); }},
    };
    for (const auto& [name, replace] : replacements) {
        SCOPED_TRACE(name);
        // This write needs an open gate: no check has begun in the first round, and the first
        // round ends with the gate open for the second.
        repository->set_setting("organization_name", "지금");
        ui::MainWindow window(repository.get(), paths(), dialogs);
        window.show();
        // Waits until the page has done its own reading, so that it does not hold the database
        // file when descriptors are counted at the move.
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.page(0)->is_reading(); }));
        std::atomic<int> started{0};
        const StartCheck check(*repository, window, check_holding_the_file(started));
        // The replacement must meet a check already inside its query, not one still waiting to
        // begin.
        ASSERT_TRUE(QTest::qWaitFor([&started] { return started == 1; }));

        // Throwing from the hook makes the operation fail exactly at the move. The caller sees the
        // coded error backup_restore_failed, not this runtime_error.
        const auto refuse_the_move = [](backup::RestoreStep step) {
            if (step == backup::RestoreStep::move) {
                throw std::runtime_error("move refused");
            }
        };
        // A move that fails leaves the file the check was about: it is checked anew.
        EXPECT_CODE(replace(refuse_the_move), "backup_restore_failed");
        ASSERT_TRUE(QTest::qWaitFor([&started] { return started == 2; }));
        // The second check never finishes by itself, so the gate still refuses writes, while
        // reading goes on and gives the value of the register that stayed.
        EXPECT_EQ(repository->write_gate().state(), storage::WriteGate::State::checking);
        EXPECT_EQ(repository->get_setting("organization_name"), "지금");

        // Nothing of the check holds the file when it is replaced; the new
        // register was checked whole, so writes open and no check follows.
        int held_at_move = 0;
        replace([&](backup::RestoreStep step) {
            if (step == backup::RestoreStep::move) {
                held_at_move = testing::descriptors_on(repository->database_path());
            }
        });
        // Zero or less passes, so a negative result from the helper is accepted as well.
        EXPECT_LE(held_at_move, 0);
        // Gives a check that had been queued the chance to start, so that the count of 2 below
        // means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(repository->write_gate().state(), storage::WriteGate::State::open);
        EXPECT_EQ(repository->get_setting("organization_name"), "지난 상태");
        EXPECT_EQ(started, 2);

        // The register in place now needs no check, even when a later move fails.
        EXPECT_CODE(replace(refuse_the_move), "backup_restore_failed");
        EXPECT_EQ(repository->write_gate().state(), storage::WriteGate::State::open);
        EXPECT_EQ(started, 2);
    }
}

TEST_F(StartUpTest, QtsOwnTextsReadKoreanOnceTheApplicationIsPrepared)
{
    // Kept in a named variable for the whole test, because the Korean texts depend on the
    // translation it holds.
    const Application application = create_application({"orvane"}, nullptr, {}, dialogs);
    ASSERT_NE(application.qt_translation, nullptr);

    QMessageBox box;
    // The texts are fetched when the buttons are made, so the box has to come after the
    // application is prepared.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    const std::pair<QMessageBox::StandardButton, QString> expected[] = {
        {QMessageBox::Yes, QStringLiteral("예(&Y)")},
        {QMessageBox::No, QStringLiteral("아니요(&N)")},
        {QMessageBox::Ok, QStringLiteral("확인")},
        {QMessageBox::Cancel, QStringLiteral("취소")},
    };
    for (const auto& [button, text] : expected) {
        EXPECT_EQ(box.button(button)->text(), text) << text.toStdString();
    }

    QLineEdit editor;
    // Qt hands ownership of this menu to the caller. Declared after the editor, it is deleted
    // before the editor its actions refer to.
    const std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
    QStringList actions;
    for (const QAction* action : menu->actions()) {
        actions << action->text().section(u'\t', 0, 0); // the shortcut follows a tab
    }
    EXPECT_TRUE(actions.contains(QStringLiteral("붙여넣기(&P)"))) << actions.join(u'|').toStdString();
}

// Every variable that could lead to a data folder is emptied or removed in the child alone. The
// offscreen platform lets the program run without a display.
TEST(Program, MissingDataFolderFailsWithItsCode)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), QString());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString());
    environment.remove(QStringLiteral("HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromLocal8Bit(std::getenv("ORVANE_PROGRAM")), {});
    ASSERT_TRUE(program.waitForFinished(60000));
    // Checked apart from the code, since an exit code has no meaning after a crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.readAllStandardError().trimmed(),
              QByteArray("orvane: start-up failed: local_app_data_unavailable"));
}

// Starts from a copy of the system environment, so the redirection reaches the launched program
// and leaves this process alone.
QProcessEnvironment program_environment(const fs::path& scratch)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), QString::fromStdString((scratch / "local").string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((scratch / "config").string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// Runs the program to its end; its exit code and error stream.
std::pair<int, QString> run_program(const fs::path& scratch)
{
    QProcess program;
    program.setProcessEnvironment(program_environment(scratch));
    program.start(QString::fromLocal8Bit(std::getenv("ORVANE_PROGRAM")), {});
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(program.waitForFinished(60000));
    return {program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
}

TEST(Program, ASecondStartOnTheSameDataFolderSaysSoAndEnds)
{
    orvane::testing::TempDir scratch;
    // Resolves from the same base the launched program gets as LOCALAPPDATA, so both speak of the
    // same files.
    const auto paths = storage::resolve_app_data_paths(scratch / "local");
    QProcess first;
    first.setProcessEnvironment(program_environment(scratch.path()));
    first.start(QString::fromLocal8Bit(std::getenv("ORVANE_PROGRAM")), {});
    ASSERT_TRUE(first.waitForStarted(60000));
    // The database appears only once the first program holds the folder.
    for (int waited = 0; !fs::exists(paths.database) && waited < 600; ++waited) {
        ASSERT_FALSE(first.waitForFinished(100)) << first.readAllStandardError().toStdString();
    }
    ASSERT_TRUE(fs::exists(paths.database));

    const auto [code, errors] = run_program(scratch.path());
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("already_running"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("이미 실행 중"))) << errors.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first program goes on";

    // However the first one ends, it leaves no lock behind.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_TRUE(storage::claim_data_folder(paths));
}

TEST(Program, AStartTurnedAwayOpensNoDatabase)
{
    orvane::testing::TempDir scratch;
    const auto paths = storage::resolve_app_data_paths(scratch / "local");
    // This test process is the running program here.
    const std::optional<platform::InstanceLock> held = storage::claim_data_folder(paths);
    // The claim lasts as long as this variable, so it has to stay in scope until the launched
    // program has ended.
    ASSERT_TRUE(held);
    EXPECT_EQ(run_program(scratch.path()).first, 1);
    EXPECT_FALSE(fs::exists(paths.database));
    EXPECT_FALSE(fs::exists(scratch / "config")) << "no field-protection key either";
}

// The scratch folder itself serves as LOCALAPPDATA, so a single folder or file made there by the
// program would fail the last line.
TEST(Program, SmokeTestExitsZero)
{
    orvane::testing::TempDir scratch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), QString::fromStdString(scratch.path().string()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromLocal8Bit(std::getenv("ORVANE_PROGRAM")), {QStringLiteral("--smoke-test")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

} // namespace
} // namespace orvane::app
