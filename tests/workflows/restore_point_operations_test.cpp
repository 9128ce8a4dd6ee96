// Every operation that changes or removes much at once leaves a restore
// point before it, and going back to that point gives exactly the register
// as it was before the operation.

#include "backup/backup.h"
#include "backup/database_image.h"
#include "backup/restore_point_return.h"
#include "backup_fixture.h"
#include "excel/instructor_bulk.h"
#include "form_fixtures.h"
#include "ledger_fixture.h"
#include "platform/files.h"
#include "storage/schema.h"
#include "storage/store_snapshot.h"
#include "storage/test_protector.h"
#include "workflows/instructor_import.h"
#include "workflows/notice_import.h"
#include "workflows/opening_balance_import.h"

#include <algorithm>
#include <functional>

namespace orvane::workflows {
namespace {

using excel::xlsx::CellValue;
using storage::RestorePointCause;
using storage::testing::DatabaseSnapshot;
using testing::LedgerTest;
using testing::month;

// The same password writes the backups below and opens them again, so a refused restore in these
// tests is about the restore point and not about the password.
constexpr std::string_view PASSWORD = "restore point test";

// Each test starts from a small register on disk: one instructor with no ledger entries, and one
// with a payment and an employment notice for 2025-02, which gives the operations something to
// cancel, clear and compare.
class RestorePointOperationsTest : public LedgerTest {
  protected:
    void SetUp() override
    {
        // The base fixture sets up first; its repository is then replaced by one that is given a
        // folder for restore points. The limits are wide and ask for no free space, because the
        // tests count points and expect an operation to add exactly one.
        LedgerTest::SetUp();
        repository_.emplace(dir_ / "data" / "data.db", storage::testing::reversible_protector(),
                            std::make_shared<const storage::RestorePoints>(
                                dir_ / "data" / "restore-points",
                                storage::RestorePointLimits{.database_multiple = 1000, .min_free_bytes = 0}));
        repository_->initialize();
        // This id is kept because the opening balance import needs an instructor for whom no
        // opening balance has been booked.
        without_balance_ = add_instructor("새봄");
        const auto taught = add_instructor("가람");
        pay(taught, "2025-02", 9000, 800);
        // This batch is what the cancellation of 2025-02 takes away.
        add_batch(InsuranceType::EMPLOYMENT, "2025-02", {{taught, 9000}});
    }

    storage::AppDataPaths paths() const
    {
        // The database named here has to be the file repository_ was opened on, since
        // restore_backup gets both.
        return storage::AppDataPaths{.root = dir_.path(),
                                     .data_dir = dir_ / "data",
                                     .database = dir_ / "data" / "data.db",
                                     .backups_dir = dir_ / "backups"};
    }

    // The register without the events that going back itself appends.
    DatabaseSnapshot snapshot()
    {
        // The connection lives only for this call, so the fixture holds none open while an
        // operation or a return replaces the register.
        storage::Connection connection = repo().connect();
        DatabaseSnapshot tables = storage::testing::snapshot_all_tables(connection);
        // A row is dropped when the event's code occurs anywhere in its text. Both sides of each
        // comparison pass through this filter; without it, the register after a return would
        // differ from the one before by the event of the return.
        std::erase_if(tables["audit_events"],
                      [](const std::string& row) { return row.find("restore_point_returned") != std::string::npos; });
        return tables;
    }

    storage::RestorePoint newest_point() const
    {
        const auto points = repo().restore_points()->list();
        EXPECT_FALSE(points.empty());
        return points.front();
    }

    // Runs `operation`, requires the point it left to be of `cause`, and
    // that going back to it gives the register as it was before.
    void expect_undone(RestorePointCause cause, const std::function<void()>& operation)
    {
        // Both the rows and the number of points are taken before the operation, as the point it
        // makes is recognised by the count rising by one.
        const DatabaseSnapshot before = snapshot();
        const std::size_t points_before = repo().restore_points()->list().size();
        operation();
        const DatabaseSnapshot after = snapshot();
        // An operation that changed nothing would make the comparison after the return pass
        // without proving anything.
        ASSERT_NE(after, before) << storage::cause_code(cause);
        const auto points = repo().restore_points()->list();
        ASSERT_EQ(points.size(), points_before + 1);
        // The list is expected newest first, so the front is the point just made.
        ASSERT_EQ(points.front().cause, cause);

        const backup::RestorePointReturn back = backup::return_to_restore_point(repo(), points.front());
        EXPECT_EQ(snapshot(), before) << storage::cause_code(cause);
        EXPECT_EQ(back.schema_version, storage::SCHEMA_VERSION);
        EXPECT_EQ(back.point_before.cause, RestorePointCause::restore_point_return);

        // Forward again: the point made when going back holds the state after.
        backup::return_to_restore_point(repo(), back.point_before);
        // The register is left as the operation made it, not as it was before, so consecutive
        // calls in one test build on each other.
        EXPECT_EQ(snapshot(), after) << storage::cause_code(cause);
    }

    NoticeImportPreview one_row_preview()
    {
        // The month is 2025-03 because the fixture already holds an employment batch for 2025-02,
        // and the worker is unregistered, so the approval needs no instructor to match.
        NoticeImportPreview preview{.insurance_type = InsuranceType::EMPLOYMENT, .year_month = month("2025-03")};
        preview.file_fingerprint = platform::sha256(Bytes{1, 2, 3});
        excel::EmploymentNoticeRow row{.worker_type = "노무제공자", .worker_name = "모름", .worker_ledger_no = "E-9"};
        row.insurance_worker_unemployment = 700;
        // Name and ledger number stand both here and in the notice row carried along; change them
        // together.
        preview.rows.push_back(NoticePreviewRow{.source_row_key = "row-1",
                                                .source_row_number = 1,
                                                .worker_name = "모름",
                                                .worker_ledger_no = "E-9",
                                                .match_status = MatchStatus::UNREGISTERED,
                                                .notice_row = row});
        return preview;
    }

    std::int64_t without_balance_ = 0;
};

TEST_F(RestorePointOperationsTest, EveryLargeChangeIsUndoneByItsPoint)
{
    // The five steps share one register and each begins where the last one ended. The approval
    // books 2025-03 and the cancellation removes 2025-02, so they do not touch the same batch. The
    // reset comes last because the opening balance step still needs the instructor from SetUp.
    expect_undone(RestorePointCause::employment_notice_approval,
                  [&] { approve_notice_import(repo(), one_row_preview(), {}, {}); });
    expect_undone(RestorePointCause::employment_notice_cancellation,
                  [&] { cancel_notice_import(repo(), InsuranceType::EMPLOYMENT, month("2025-02")); });
    expect_undone(RestorePointCause::instructor_import, [&] {
        const auto form = dir_ / "bulk.xlsx";
        excel::write_instructor_bulk_template(form);
        // Each entry is row, column and value. Row 4 is filled as one instructor, with column 5
        // left empty.
        orvane::testing::type_into(form, {{4, 1, CellValue::of_text("김하나")},
                                          {4, 2, CellValue::of_text("900101-1234567")},
                                          {4, 3, CellValue::of_text("코딩")},
                                          {4, 4, CellValue::of_text("981")},
                                          {4, 6, CellValue::of_text("2024-03-04")}});
        // A failed assertion here leaves only the lambda, and expect_undone goes on. The count
        // shows that the typed row was really taken in.
        ASSERT_EQ(import_instructors_from_workbook(repo(), form).created_count, 1);
    });
    expect_undone(RestorePointCause::opening_balance_import, [&] {
        OpeningBalanceImportPreview preview;
        preview.values.push_back({without_balance_, month("2024-12"), -3000, 1500});
        apply_opening_balance_import(repo(), preview);
    });
    expect_undone(RestorePointCause::data_reset, [&] { repo().reset_all_data(); });
}

TEST_F(RestorePointOperationsTest, RestoringABackupIsUndoneByItsPoint)
{
    // The backup is made before the extra instructor is added, so restoring it has someone to
    // remove and the return has someone to bring back.
    const auto backup_file = dir_ / "backups" / "before.vrnbak";
    backup::create_backup(repo(), backup_file, PASSWORD, 10000);
    add_instructor("나중");
    expect_undone(RestorePointCause::backup_restore,
                  [&] { backup::restore_backup(repo(), paths(), backup_file, PASSWORD); });
}

TEST_F(RestorePointOperationsTest, ADamagedOrMissingPointIsRefusedBeforeAnythingChanges)
{
    // The point is older than the instructor added next. If one of the bad points were accepted
    // after all, that instructor would vanish and the last comparison would fail.
    storage::RestorePoint point = repo().make_restore_point(RestorePointCause::daily).value();
    add_instructor("나중");
    const DatabaseSnapshot before = snapshot();
    const std::size_t points = repo().restore_points()->list().size();

    // Half of the point's pages, under another point's name.
    Bytes bytes = platform::read_file(point.path);
    bytes.resize(bytes.size() / 2);
    // The copy keeps the cause and other details of a genuine point; only its path leads to the
    // bad file.
    storage::RestorePoint damaged = point;
    damaged.path = dir_ / "damaged.db";
    platform::write_new_file_synced(damaged.path, bytes);
    EXPECT_CODE(backup::return_to_restore_point(repo(), damaged), "backup_database_invalid");

    // A damaged page, a line of no instructor and a month that breaks its
    // CHECK constraint: each is found by the check a point gets.
    const std::pair<backup::testing::Damage, const char*> damages[] = {
        {backup::testing::Damage::page, "page"},
        {backup::testing::Damage::foreign_key, "foreign_key"},
        {backup::testing::Damage::check_constraint, "check_constraint"},
    };
    for (const auto& [damage, name] : damages) {
        // The good point is read afresh on each pass, so every file carries one kind of damage and
        // a refusal can be put down to it.
        Bytes whole = platform::read_file(point.path);
        backup::mark_rollback_journal(whole);
        damaged.path = dir_ / (std::string(name) + ".db");
        platform::write_new_file_synced(damaged.path, whole);
        backup::testing::damage_database(damaged.path, damage);
        SCOPED_TRACE(name);
        EXPECT_CODE(backup::return_to_restore_point(repo(), damaged), "backup_database_invalid");
    }

    // A file that is not there has a code of its own, apart from the one for a file whose content
    // fails the check.
    storage::RestorePoint missing = point;
    missing.path = dir_ / "missing.db";
    EXPECT_CODE(backup::return_to_restore_point(repo(), missing), "restore_point_invalid");

    // A refusal must leave neither a changed row nor an additional point.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(repo().restore_points()->list().size(), points);
}

TEST_F(RestorePointOperationsTest, GoingBackFromARegisterThatNoLongerOpensSaysToRestoreABackup)
{
    // The point has to be made while the register still opens; afterwards there is nothing to copy
    // from.
    const storage::RestorePoint point = repo().make_restore_point(RestorePointCause::daily).value();
    const std::size_t points = repo().restore_points()->list().size();
    // The header of a file SQLite does not take for a database.
    Bytes bytes = platform::read_file(repo().database_path());
    // SQLite's header is the first 100 bytes of the file. Only these are overwritten, and the rest
    // stays as it was.
    std::fill_n(bytes.begin(), 100, std::uint8_t{'x'});
    const auto database = repo().database_path();
    // The old file goes first because the altered bytes are written as a new file under the same
    // name.
    std::filesystem::remove(database);
    platform::write_new_file_synced(database, bytes);

    EXPECT_CODE(backup::return_to_restore_point(repo(), point), backup::RETURN_SOURCE_DAMAGED);
    // The unreadable register stays byte for byte as it was found, and no point is made of it.
    EXPECT_EQ(platform::read_file(database), bytes);
    EXPECT_EQ(repo().restore_points()->list().size(), points);
}

TEST_F(RestorePointOperationsTest, APointThatCannotBeMadeStopsTheOperation)
{
    // A point to go back to, kept outside the folder.
    storage::RestorePoint elsewhere = repo().make_restore_point(RestorePointCause::daily).value();
    const auto kept = dir_ / "kept.db";
    // Removing the folder below would take the point with it. With this copy the return has a good
    // point to go to and can fail only on making its own.
    std::filesystem::copy_file(elsewhere.path, kept);
    elsewhere.path = kept;
    const auto backup_file = dir_ / "backups" / "before.vrnbak";
    backup::create_backup(repo(), backup_file, PASSWORD, 10000);
    add_instructor("나중");

    // A file where the folder should be: the folder cannot be written.
    const auto folder = dir_ / "data" / "restore-points";
    std::filesystem::remove_all(folder);
    platform::write_new_file_synced(folder, Bytes{1});
    // The snapshot is taken after all preparations. Since every call below is refused, each of
    // them meets this same register.
    const DatabaseSnapshot before = snapshot();

    EXPECT_CODE(approve_notice_import(repo(), one_row_preview(), {}, {}), "folder_not_writable");
    EXPECT_CODE(cancel_notice_import(repo(), InsuranceType::EMPLOYMENT, month("2025-02")), "folder_not_writable");
    OpeningBalanceImportPreview preview;
    preview.values.push_back({without_balance_, month("2024-12"), -3000, 1500});
    EXPECT_CODE(apply_opening_balance_import(repo(), preview), "folder_not_writable");
    EXPECT_CODE(repo().reset_all_data(), "folder_not_writable");
    EXPECT_CODE(backup::return_to_restore_point(repo(), elsewhere), "folder_not_writable");
    // A restore's point is made beside its build: its failure still stops
    // it before the move, and the copy kept of the register goes too.
    EXPECT_CODE(backup::restore_backup(repo(), paths(), backup_file, PASSWORD), "folder_not_writable");
    EXPECT_EQ(snapshot(), before);
    // The one entry left is the backup made above; anything a stopped restore had left beside it
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "backups"), {}), 1);
}

} // namespace
} // namespace orvane::workflows
