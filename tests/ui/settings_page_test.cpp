/*
 * Works the settings page through its buttons with scripted dialog answers, covering expense
 * rates, the organisation name, the launch password, backup and restore, and erasing. Answers are
 * queued in dialogs_ before a click, which takes them in order; a prompt that finds no answer
 * counts as cancelled. The dialogs shown are recorded in dialogs_.asked, which a test clears
 * before a sequence whose prompts it checks. Results are read from the status line and also from
 * the repository, the lock file and the backups folder, so a message alone does not pass.
 */
#include "ui/pages/settings_page.h"

#include "backup/app_lock.h"
#include "common/clock.h"
#include "domain/expense_rate.h"
#include "storage/sqlite.h"
#include "storage/test_protector.h"
#include "support/page_fixture.h"
#include "ui/common/path_text.h"
#include "ui/pages/page_widgets.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace orvane::ui {
namespace {

using testing::error;
using testing::neutral;
using testing::status_line;
using testing::success;
using testing::warning;

// The repository lives in a data folder laid out as the real one, and the
// page is given that folder for its lock file and backups.
class SettingsPageTest : public ::testing::Test {
  protected:
    SettingsPageTest()
    {
        // The clock reads the fixture's own fields at each call. With tick_ at one second, each
        // read is a second further ahead than the one before. Both fields are declared above the
        // repository, so they hold zero before initialize() can ask for the time.
        repository_.emplace(paths_.database, storage::testing::reversible_protector(), nullptr,
                            [this] { return system_time_now() + (skew_ += tick_); });
        repository_->initialize();
        page_.emplace(&*repository_, paths_, dialogs_);
        page_->show(); // a page reads the register when it is first shown
    }

    storage::InsuranceRepository& repo() { return *repository_; }
    // The register's clock is the system's, moved `tick_` further on at
    // every read while `tick_` is set.
    std::chrono::seconds tick_{0};
    // Keeps its sum when tick_ goes back to zero, so the register's clock stays ahead and does not
    // jump back.
    std::chrono::seconds skew_{0};
    const SettingsPage::Controls& ui() const { return page_->controls(); }
    // A new store over the page's lock file at each call, so the tests see what was written and
    // not what the page remembers.
    backup::AppLockStore lock() const { return backup::AppLockStore(paths_.app_lock()); }
    const std::filesystem::path& backups_dir() const { return paths_.backups_dir; }

    // Sets all three fields each time, so a note left from an earlier call is replaced by the
    // empty default.
    void add_rate(const char* percent, const char* month, const char* note = "")
    {
        ui().rate_percent->setText(QString::fromUtf8(percent));
        ui().rate_month->setText(QString::fromLatin1(month));
        ui().rate_note->setText(QString::fromUtf8(note));
        ui().add_rate->click();
    }

    QStringList rate_row(int index) const
    {
        QStringList cells;
        for (int column = 0; column < ui().rate_table->columnCount(); ++column) {
            cells << ui().rate_table->item(index, column)->text();
        }
        return cells;
    }

    // Lists prompts, file dialogs and confirmations alike, in the order they were opened.
    QStringList asked_titles() const
    {
        QStringList titles;
        for (const auto& asked : dialogs_.asked) {
            titles << asked.title;
        }
        return titles;
    }

    // Adds to the queue without clearing it. Answers that an action did not take are handed to the
    // next prompt.
    void answer(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts) {
            dialogs_.text_answers.emplace_back(QString::fromUtf8(text));
        }
    }

    // The folder is declared first because the paths and the files of the repository depend on it,
    // and so it is removed last.
    orvane::testing::TempDir dir_;
    const storage::AppDataPaths paths_ = storage::resolve_app_data_paths(dir_.path());
    std::optional<storage::InsuranceRepository> repository_;
    testing::RecordingDialogs dialogs_;
    std::optional<SettingsPage> page_;
};

TEST_F(SettingsPageTest, RatesAreAddedAsPercentagesAndListedWithTheirPeriods)
{
    // Blanks and the percent sign are dropped and the number is divided by 100: " 16.5% " is
    // stored as 0.165, and "20" below as 0.2.
    add_rate(" 16.5% ", "2025-03", "  기본  ");
    EXPECT_EQ(status_line(page_->status()), success("필요경비율 이력을 추가했습니다."));
    add_rate("20", "2025-06");

    const auto stored = repo().list_expense_rates();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].rate, "0.165");
    EXPECT_EQ(stored[0].note, "기본");
    EXPECT_EQ(stored[1].rate, "0.2");
    ASSERT_EQ(ui().rate_table->rowCount(), 2);
    // The end month is not entered but follows from the next rate: the second starts in 2025-06,
    // so the first ends in 2025-05. The latest rate has no end and shows "계속".
    EXPECT_EQ(rate_row(0), (QStringList{QStringLiteral("2025-03"), QStringLiteral("2025-05"), QStringLiteral("16.5%"),
                                        QStringLiteral("기본"), QStringLiteral("미사용")}));
    EXPECT_EQ(rate_row(1), (QStringList{QStringLiteral("2025-06"), QStringLiteral("계속"), QStringLiteral("20%"),
                                        QStringLiteral(""), QStringLiteral("미사용")}));
    EXPECT_TRUE(ui().rate_table->item(0, 2)->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(ui().rate_percent->text(), QStringLiteral("20"));

    // The field at fault is marked and takes the focus; the mark goes with the next action.
    QApplication::setActiveWindow(&*page_);
    // Three kinds of refusal: a percentage that is no number, a malformed month, and a well-formed
    // month, 2025-04, that lies before the latest start, 2025-06.
    const struct {
        const char* percent;
        const char* month;
        const char* message;
        QLineEdit* field;
    } refused[] = {
        {"열여섯", "2025-09", "필요경비율을 숫자로 입력하세요. 예: 16.5 또는 16.5%", ui().rate_percent},
        {"16.5", "2025-9_", "대상월을 YYYY-MM 형식으로 입력하세요.", ui().rate_month},
        {"16.5", "2025-04", "적용 시작월은 가장 최근 필요경비율의 시작월보다 뒤여야 합니다.", ui().rate_month},
    };
    for (const auto& example : refused) {
        add_rate(example.percent, example.month);
        const testing::StatusLine shown = status_line(page_->status());
        EXPECT_EQ(shown.kind, error("").kind);
        EXPECT_TRUE(shown.text.startsWith(QString::fromUtf8(example.message))) << example.month;
        // Both fields are looked at in each round, so a mark left on the percentage by the first
        // round would fail the second.
        for (QLineEdit* field : {ui().rate_percent, ui().rate_month}) {
            EXPECT_EQ(field->property("fieldError").toBool(), field == example.field) << example.month;
        }
        // Qt reports a focus widget only for an active window, hence the activation before the
        // loop.
        EXPECT_EQ(QApplication::focusWidget(), example.field) << example.month;
        EXPECT_TRUE(example.field->accessibleDescription().startsWith(QString::fromUtf8(example.message)));
    }
    EXPECT_EQ(repo().list_expense_rates().size(), 2u);
}

TEST_F(SettingsPageTest, TheOrganisationNameIsStoredTrimmedAndReadBack)
{
    ui().organization_name->setText(QStringLiteral("  한빛초등학교 행정실 "));
    ui().save_organization_name->click();
    EXPECT_EQ(status_line(page_->status()), success("기관명을 저장했습니다."));
    EXPECT_EQ(repo().get_setting("organization_name"), "한빛초등학교 행정실");
    EXPECT_EQ(ui().organization_name->maxLength(), 100);

    // A second page over the same repository; it has to be shown, since a page reads the register
    // at its first showing.
    SettingsPage reopened(&repo(), paths_, dialogs_);
    reopened.show();
    EXPECT_EQ(reopened.controls().organization_name->text(), QStringLiteral("한빛초등학교 행정실"));
}

TEST_F(SettingsPageTest, TheLaunchPasswordIsSetChangedOnlyWithTheCurrentOneAndRemoved)
{
    // With no password set there is nothing to confirm, so no prompt may appear.
    ui().disable_app_password->click();
    EXPECT_EQ(status_line(page_->status()), neutral("설정된 앱 비밀번호가 없습니다."));
    EXPECT_TRUE(dialogs_.asked.empty());

    // Two different entries: the mismatch must leave the lock file without a password.
    answer({"1234", "5678"});
    ui().set_app_password->click();
    EXPECT_EQ(status_line(page_->status()),
              error("앱 비밀번호 확인이 일치하지 않습니다. 같은 비밀번호를 두 번 입력하세요."));
    EXPECT_FALSE(lock().is_enabled());

    // One answer for two prompts, so the second one is cancelled.
    answer({"1234"});
    ui().set_app_password->click(); // the confirmation is cancelled
    EXPECT_EQ(status_line(page_->status()), neutral("앱 비밀번호 설정을 취소했습니다."));

    dialogs_.asked.clear();
    answer({"1234", "1234"});
    ui().set_app_password->click();
    EXPECT_EQ(status_line(page_->status()),
              success("앱 시작 비밀번호를 설정했습니다. 다음 실행부터 비밀번호를 확인합니다."));
    EXPECT_EQ(asked_titles(), (QStringList{QStringLiteral("앱 비밀번호 설정"), QStringLiteral("앱 비밀번호 확인")}));
    EXPECT_EQ(ui().app_lock_status->text(), QStringLiteral("앱 시작 비밀번호 사용 중"));
    // Checks the stored password itself, beyond the status text.
    EXPECT_TRUE(lock().verify("1234"));

    dialogs_.asked.clear();
    // Once a password is set, the current one is asked for first. The wrong "9999" ends the change
    // there, so only one title is recorded and the two new entries stay in the queue.
    answer({"9999", "5555", "5555"});
    ui().set_app_password->click();
    EXPECT_EQ(status_line(page_->status()),
              error("현재 앱 비밀번호가 맞지 않습니다. 앱을 시작할 때 쓰는 비밀번호를 다시 입력하세요."));
    EXPECT_EQ(asked_titles(), QStringList{QStringLiteral("현재 앱 비밀번호")});
    // Without this the next prompt would take a left-over "5555" as the current password.
    dialogs_.text_answers.clear();

    answer({"1234"});
    // The current password is right here, so declining the confirmation is the only thing that
    // keeps the lock.
    dialogs_.confirm_answers = {false};
    ui().disable_app_password->click();
    EXPECT_EQ(status_line(page_->status()), neutral("앱 비밀번호 해제를 취소했습니다."));
    EXPECT_TRUE(lock().is_enabled());

    dialogs_.asked.clear();
    answer({"1234"});
    dialogs_.confirm_answers = {true};
    ui().disable_app_password->click();
    EXPECT_EQ(status_line(page_->status()), success("앱 시작 비밀번호를 해제했습니다."));
    // The password prompt comes before the confirmation.
    EXPECT_EQ(asked_titles(),
              (QStringList{QStringLiteral("앱 비밀번호 해제"), QStringLiteral("앱 비밀번호 해제 확인")}));
    EXPECT_FALSE(lock().is_enabled());
    EXPECT_EQ(ui().app_lock_status->text(), QStringLiteral("앱 시작 비밀번호 사용 안 함"));
}

TEST_F(SettingsPageTest, ABackupThatIsCancelledOrMistypedWritesNothing)
{
    answer({"correct horse"});
    ui().create_backup->click(); // the confirmation prompt is cancelled
    EXPECT_EQ(status_line(page_->status()), neutral("백업을 취소했습니다."));
    EXPECT_EQ(asked_titles(), (QStringList{QStringLiteral("백업 암호"), QStringLiteral("백업 암호 확인")}));

    // The entries differ in a single letter, "horse" and "house".
    answer({"correct horse", "correct house"});
    ui().create_backup->click();
    EXPECT_EQ(status_line(page_->status()), error("입력한 백업 암호가 서로 다릅니다. 같은 암호를 두 번 입력하세요."));

    dialogs_.asked.clear();
    // The passwords match this time, but no path is queued, so the save dialog is the step that is
    // cancelled.
    answer({"correct horse", "correct horse"});
    ui().create_backup->click(); // the save dialog is cancelled
    EXPECT_EQ(status_line(page_->status()), neutral("백업을 취소했습니다."));
    ASSERT_EQ(dialogs_.asked.size(), 3u);
    EXPECT_EQ(dialogs_.asked[2].title, QStringLiteral("암호 백업 저장"));
    const QString suggested = dialogs_.asked[2].text;
    // A native path: backslashes on Windows.
    EXPECT_TRUE(suggested.startsWith(text_from_path(backups_dir()) + QDir::separator())) << suggested.toStdString();
    // The suggested name carries a date, a time and six more digits, as in
    // Orvane_20250314_093005_042517.vrnbak. Either kind of slash may come before it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("[/\\\\]Orvane_\\d{8}_\\d{6}_\\d{6}\\.vrnbak$")).match(suggested).hasMatch())
        << suggested.toStdString();

    // Neither a finished nor a partial file may remain, and the history must not count the
    // attempts.
    EXPECT_TRUE(std::filesystem::is_empty(backups_dir()));
    EXPECT_FALSE(repo().has_completed_backup());
    EXPECT_EQ(ui().backup_status->text(), QStringLiteral("백업 이력 없음"));
}

TEST_F(SettingsPageTest, ARestoreAsksForFileThenPasswordThenConfirmationAndAnyCancelChangesNothing)
{
    // The rate stands for the register's contents: it must still be there after the three
    // cancelled restores.
    add_rate("16.5", "2025-03");
    QSignalSpy reset(&*page_, &RepositoryPage::data_reset);
    // The test never creates this file. The last attempt still ends as cancelled and not as an
    // error, so a missing file does not matter before the confirmation.
    const QString file = text_from_path(backups_dir() / "Orvane_20250314_093005_042517.vrnbak");

    ui().restore_backup->click();
    EXPECT_EQ(status_line(page_->status()), neutral("복원을 취소했습니다."));

    // A file but no password, so the second prompt is the one cancelled.
    dialogs_.path_answers = {file};
    ui().restore_backup->click();
    EXPECT_EQ(status_line(page_->status()), neutral("복원을 취소했습니다."));

    dialogs_.asked.clear();
    dialogs_.path_answers = {file};
    answer({"correct horse"});
    // File and password are given, and only the confirmation is declined.
    dialogs_.confirm_answers = {false};
    ui().restore_backup->click();
    EXPECT_EQ(status_line(page_->status()), neutral("복원을 취소했습니다."));
    EXPECT_EQ(asked_titles(), (QStringList{QStringLiteral("복원할 암호 백업 선택"), QStringLiteral("백업 암호"),
                                           QStringLiteral("백업 복원 확인")}));

    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(repo().list_expense_rates().size(), 1u);
}

TEST_F(SettingsPageTest, ARestoreKeepsTheWaitCursorUntilEveryPageHasReloaded)
{
    add_rate("16.5", "2025-03");
    const QString file = text_from_path(backups_dir() / "before.vrnbak");
    // The same queue serves the save dialog here and the open dialog of the restore further down,
    // so the path is queued once for each.
    dialogs_.path_answers = {file};
    answer({"correct horse", "correct horse"});
    ui().create_backup->click();
    ASSERT_EQ(status_line(page_->status()).kind, QStringLiteral("statusSuccess"));
    // Added after the backup, so the restore has something to undo: two rates before it, one
    // after.
    add_rate("17", "2026-01");

    // The pages reload the restored register when data_reset reaches them.
    std::vector<bool> waiting;
    // The slot runs inside the emit, on the same thread, so it sees the cursor at the very moment
    // the pages reload. The pointer is tested first because it is null when no override cursor is
    // set.
    QObject::connect(&*page_, &RepositoryPage::data_reset, [&] {
        waiting.push_back(QApplication::overrideCursor() != nullptr &&
                          QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    });
    dialogs_.path_answers = {file};
    answer({"correct horse"});
    dialogs_.confirm_answers = {true};
    ui().restore_backup->click();
    ASSERT_EQ(status_line(page_->status()).kind, QStringLiteral("statusSuccess"));
    // One element, true: the signal came exactly once, and with the wait cursor on.
    EXPECT_EQ(waiting, std::vector<bool>{true});
    // The override must also be taken off again, or the whole application would keep the wait
    // cursor.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(repo().list_expense_rates().size(), 1u);
}

TEST_F(SettingsPageTest, AfterARestoreTheSummarySaysWhichBackupAndWhen)
{
    const QString file = text_from_path(backups_dir() / "before.vrnbak");
    dialogs_.path_answers = {file};
    answer({"correct horse", "correct horse"});
    ui().create_backup->click();
    ASSERT_EQ(status_line(page_->status()).kind, QStringLiteral("statusSuccess"));

    dialogs_.path_answers = {file};
    answer({"correct horse"});
    dialogs_.confirm_answers = {true};
    // The clock moves on at every read: the time said is the restore's own.
    tick_ = std::chrono::seconds(1);
    ui().restore_backup->click();
    // Stops the clock from running ahead before the later reads; the seconds already added remain.
    tick_ = {};
    ASSERT_EQ(status_line(page_->status()).kind, QStringLiteral("statusSuccess"));
    {
        // The block closes the statement and the connection before the page works on the database
        // again.
        storage::Connection connection = repo().connect();
        auto restored_event =
            connection.prepare("SELECT occurred_at FROM audit_events WHERE event_type = 'backup_restored'");
        ASSERT_TRUE(restored_event.step());
        // Two separate reads of the ticking clock would give different seconds, so equal texts
        // mean that the setting and the event share one reading.
        EXPECT_EQ(repo().get_setting("restored_backup_at"), restored_event.column_text("occurred_at"));
    }
    // The restored register holds no backup of its own: the restore is what is said.
    const QRegularExpression restored(
        QStringLiteral("^before\\.vrnbak에서 복원 · \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    EXPECT_TRUE(restored.match(ui().backup_status->text()).hasMatch()) << ui().backup_status->text().toStdString();

    // As the next start of the program finds it.
    SettingsPage reopened(&repo(), paths_, dialogs_);
    // A new page knows nothing of the restore just done, so the summary has to come from what the
    // register stored.
    reopened.show();
    EXPECT_TRUE(restored.match(reopened.controls().backup_status->text()).hasMatch());

    // A backup made afterwards is said below it.
    dialogs_.path_answers = {text_from_path(backups_dir() / "after.vrnbak")};
    answer({"correct horse", "correct horse"});
    ui().create_backup->click();
    const QStringList lines = ui().backup_status->text().split(QLatin1Char('\n'));
    // The restore stays on the first line and the newer backup is added as the second.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(restored.match(lines[0]).hasMatch());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("암호 백업 완료 · 최근 ")));
}

TEST_F(SettingsPageTest, ARestoreReplacesADatabaseThatNoLongerOpens)
{
    // Saved in the backup below, so its return proves that the restored database was read.
    add_rate("16.5", "2025-03");
    const QString file = text_from_path(backups_dir() / "before.vrnbak");
    dialogs_.path_answers = {file};
    answer({"correct horse", "correct horse"});
    ui().create_backup->click();
    ASSERT_EQ(status_line(page_->status()).kind, QStringLiteral("statusSuccess"));

    // The file is overwritten by something that is no database.
    const std::filesystem::path database = repo().database_path();
    // SQLite keeps its write-ahead log and shared memory in the -wal and -shm files. They go with
    // the main file, so no earlier contents survive beside the new bytes. Removing a file that
    // does not exist is no error.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(database.string() + suffix);
    // The temporary stream closes at the end of the statement, so all 8192 bytes are on disk
    // before the restore starts.
    std::ofstream(database, std::ios::binary) << std::string(8192, 'x');

    dialogs_.path_answers = {file};
    answer({"correct horse"});
    dialogs_.confirm_answers = {true};
    // The page and the repository are the same objects that were opened on the intact database;
    // the restore must work without a restart.
    ui().restore_backup->click();
    ASSERT_EQ(status_line(page_->status()).kind, QStringLiteral("statusSuccess"))
        << status_line(page_->status()).text.toStdString();
    EXPECT_EQ(repo().list_expense_rates().size(), 1u);
    std::vector<std::filesystem::path> kept;
    // The folder also holds before.vrnbak, so only the names that start with pre_restore_ are
    // collected.
    for (const auto& entry : std::filesystem::directory_iterator(backups_dir()))
        if (entry.path().filename().string().starts_with("pre_restore_"))
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    // The size equals the 8192 bytes written above, so the replaced file was set aside and not
    // simply overwritten.
    EXPECT_EQ(std::filesystem::file_size(kept[0]), 8192u) << "the damaged bytes are kept as they were";
}

TEST_F(SettingsPageTest, ErasingNeedsTheWarningAndTheTypedWord)
{
    add_rate("16.5", "2025-03");
    ui().organization_name->setText(QStringLiteral("한빛초"));
    ui().save_organization_name->click();
    // Watches from before the refused attempts, so its count covers both these and the successful
    // one.
    QSignalSpy reset(&*page_, &RepositoryPage::data_reset);

    // No answer is queued, so the warning itself is cancelled and the word is not asked for.
    ui().reset_all_data->click();
    EXPECT_EQ(status_line(page_->status()), neutral("초기화를 취소했습니다."));

    // A cancelled prompt, a blank inside the word, a longer text that starts with it, and an empty
    // entry. The whole text has to match, not just its beginning.
    const std::optional<QString> wrong_words[] = {std::nullopt, QStringLiteral("초기 화"), QStringLiteral("초기화하기"),
                                                  QStringLiteral("")};
    for (const auto& typed : wrong_words) {
        dialogs_.confirm_answers = {true};
        // Assigned and not appended, so each round starts with exactly one answer.
        dialogs_.text_answers = {typed};
        ui().reset_all_data->click();
        EXPECT_EQ(status_line(page_->status()), warning("확인 문구가 맞지 않아 초기화하지 않았습니다."));
    }
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(repo().list_expense_rates().size(), 1u);

    dialogs_.asked.clear();
    dialogs_.confirm_answers = {true};
    // Blanks around the word are accepted, unlike the one inside it above.
    answer({" 초기화 "});
    ui().reset_all_data->click();
    EXPECT_EQ(status_line(page_->status()), success("모든 업무 데이터를 초기화했습니다."));
    EXPECT_EQ(asked_titles(), (QStringList{QStringLiteral("모든 업무 데이터 초기화"), QStringLiteral("초기화 확인")}));
    // One signal in all: none from the refused attempts, one from the erasure.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(repo().list_expense_rates().empty());
    EXPECT_EQ(ui().rate_table->rowCount(), 0);
    // The page has emptied its own table and field too, without being reopened.
    EXPECT_TRUE(ui().organization_name->text().isEmpty());
}

} // namespace
} // namespace orvane::ui
