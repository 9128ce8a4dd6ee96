/*
 * Exercises the instructor part of the repository against a real database file: creating, listing,
 * updating, retiring and deleting, one at a time or in bulk. Tests go in through the repository
 * and then look beneath it with plain SQL, at row counts, stored blobs and audit rows, so that a
 * refused call can be shown to have left nothing behind. Setup calls write audit rows too, which
 * is why many expectations skip the first row or those counted beforehand. The key-file tests open
 * further repositories on the same database with a different, missing or restored key.
 */
#include "platform/files.h"
#include "store_fixture.h"

#include "storage/crypto.h"
#include "storage/instructor_columns.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace orvane::storage::testing {
namespace {

using namespace std::chrono;
using domain::OccupationCode;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class InstructorStoreTest : public StoreTest {};

// What a damaged protected value reads as: the key-file format refuses the
// bytes themselves, DPAPI only reports that it cannot open them.
#ifdef _WIN32
const char* const DAMAGED_VALUE = "protected_data_unavailable";
#else
const char* const DAMAGED_VALUE = "invalid_protected_data";
#endif

TEST_F(InstructorStoreTest, CreatedInstructorReadsBackWithEmptyLedgerNumbersStoredAsProtectedBlobs)
{
    const std::int64_t id = add_instructor("김하늘", "900101-1234567");

    const auto record = repo().get_instructor(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "김하늘");
    EXPECT_EQ(record->resident_number, "900101-1234567");
    EXPECT_EQ(record->birth_date, "1990-01-01");
    EXPECT_EQ(record->course, "방과후 영어");
    EXPECT_EQ(record->occupation_code, 951);
    EXPECT_EQ(record->qualification_date, "2020-03-02");
    EXPECT_EQ(record->contract_start, "2025-03-01");
    // An open-ended contract reads back as no value, whereas the ledger numbers below read back as
    // empty strings.
    EXPECT_EQ(record->contract_end, std::nullopt);
    EXPECT_EQ(record->employment_worker_ledger_no, "");
    EXPECT_EQ(record->industrial_worker_ledger_no, "");
    EXPECT_FALSE(record->employment_insured);
    EXPECT_TRUE(record->industrial_insured);
    EXPECT_FALSE(record->employment_loss_reported);
    EXPECT_EQ(record->status, "active");
    EXPECT_EQ(record->created_at, record->updated_at);

    // With two arguments SQLite's MIN returns the smaller one for the row, so a single comparison
    // shows that both columns hold bytes even though both numbers are empty.
    EXPECT_GT(query_value("SELECT MIN(length(employment_worker_ledger_no_encrypted),"
                          " length(industrial_worker_ledger_no_encrypted)) AS value FROM instructors"),
              0);
    EXPECT_EQ(audit_rows(), (std::vector<AuditRow>{{"instructor_created", "instructor", id, "created"}}));
    // Reading an unknown id gives no value and no error, unlike updating, retiring or deleting
    // one.
    EXPECT_EQ(repo().get_instructor(id + 1), std::nullopt);
}

// The one description of the row names every column the schema gives the
// table, each once: a column added to the schema but not to the table would
// be left unread and unwritten.
TEST_F(InstructorStoreTest, ColumnTableNamesEveryColumnOfTheInstructorsTable)
{
    // Multisets keep repeats, so a column described twice makes the comparison fail; plain sets
    // would hide it.
    std::multiset<std::string> described;
    for (const InstructorColumn& column : INSTRUCTOR_COLUMNS)
        described.emplace(column.name);
    std::multiset<std::string> stored;
    Connection connection = repo().connect();
    auto columns = connection.prepare("SELECT name FROM pragma_table_info('instructors')");
    while (columns.step())
        stored.insert(columns.column_text("name"));
    EXPECT_EQ(described, stored);
}

TEST_F(InstructorStoreTest, EarlyChildhoodInstructorKeepsNoQualificationDateOrInsuranceFlags)
{
    auto profile = make_profile("박솔", "850505-2345678", OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR);
    // All three flags are set on the way in, so reading them back as false shows that the store
    // cleared them for occupation 981 and did not merely keep defaults.
    profile.employment_insured = true;
    profile.industrial_insured = true;
    profile.employment_loss_reported = true;
    const std::int64_t id = repo().create_instructor_profile(profile);

    const auto record = repo().get_instructor(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->occupation_code, 981);
    EXPECT_EQ(record->qualification_date, std::nullopt);
    EXPECT_FALSE(record->employment_insured);
    EXPECT_FALSE(record->industrial_insured);
    EXPECT_FALSE(record->employment_loss_reported);
}

TEST_F(InstructorStoreTest, ProfileIsValidatedBeforeAnythingIsWritten)
{
    auto profile = make_profile("김하늘", "900101-1234567");
    // Occupation 951 requires this date, and taking it away is the only thing that makes the
    // profile unacceptable.
    profile.qualification_date.reset();
    EXPECT_CODE(repo().create_instructor_profile(profile), "qualification_date_required_for_951");
    EXPECT_EQ(row_count("instructors"), 0);
    EXPECT_EQ(row_count("audit_events"), 0);
}

TEST_F(InstructorStoreTest, BulkCreationRefusesARepeatedIdentityWithinTheInput)
{
    // The names differ and one number lacks its hyphen, yet both come to the same thirteen digits:
    // identity rests on the number, not on the name or the way it is typed.
    const std::vector profiles = {make_profile("가", "900101-1234567"), make_profile("나", "9001011234567")};
    EXPECT_CODE(repo().create_instructor_profiles_bulk(profiles), "monthly_report_resident_duplicated");
    // The first profile is valid by itself, so a count of zero shows that the whole batch is
    // refused, not just the repeat.
    EXPECT_EQ(row_count("instructors"), 0);
    EXPECT_EQ(row_count("audit_events"), 0);

    // An empty list is an error with its own code, not a batch that succeeds with no ids.
    EXPECT_CODE(repo().create_instructor_profiles_bulk({}), "monthly_report_instructor_rows_missing");
}

TEST_F(InstructorStoreTest, BulkCreationRegistersTheSamePersonOncePerOccupation)
{
    // The same digits appear twice, but under 951 and 981. The repeat check takes number and
    // occupation together, so both rows are stored.
    const std::vector profiles = {
        make_profile("가", "900101-1234567"),
        make_profile("가", "9001011234567", OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR),
    };
    EXPECT_EQ(repo().create_instructor_profiles_bulk(profiles).size(), 2u);
    EXPECT_EQ(row_count("instructors"), 2);
}

TEST_F(InstructorStoreTest, BulkCreationSkipsInstructorsAlreadyRegistered)
{
    // Full-width digits in the stored number are the same digits.
    const std::int64_t registered = add_instructor("가", "９００１０１-1234567");
    // The registered person sits in the middle, so the skip must neither stop the batch nor
    // disturb the order of the other two.
    const std::vector profiles = {
        make_profile("나", "800202-1111111"),
        make_profile("가", "9001011234567"),
        make_profile("다", "700303-2222222"),
    };

    const auto ids = repo().create_instructor_profiles_bulk(profiles);

    // Three profiles go in and two ids come out. The result holds new rows only, so its positions
    // do not line up with the input's: ids[1] belongs to the third profile.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_LT(registered, ids[0]);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_EQ(repo().get_instructor(ids[0])->name, "나");
    EXPECT_EQ(repo().get_instructor(ids[1])->name, "다");
    // Each new row gets its own audit event, marked as an import where a single creation says
    // "created"; the skipped person gets none.
    EXPECT_EQ(audit_rows_after(1), (std::vector<AuditRow>{
                                       {"instructor_created", "instructor", ids[0], "monthly_report_import"},
                                       {"instructor_created", "instructor", ids[1], "monthly_report_import"},
                                   }));
}

TEST_F(InstructorStoreTest, UpdateReplacesEveryFieldAndKeepsTheCreationTime)
{
    const std::int64_t id = add_instructor();
    const auto before = *repo().get_instructor(id);
    // An update takes a complete profile, not a set of changes, so the test starts from a full one
    // and alters some of its fields.
    auto profile = make_profile("김하늘", "900101-1234567");
    profile.name = "김하늘별";
    profile.course = "방과후 수학";
    profile.contract_end = 2025y / December / 31d;
    profile.employment_worker_ledger_no = "12345678901";
    profile.industrial_worker_ledger_no = "98765432109";
    profile.employment_insured = true;
    profile.status = domain::InstructorStatus::INACTIVE;

    repo().update_instructor_profile(id, profile);

    const auto after = *repo().get_instructor(id);
    EXPECT_EQ(after.name, "김하늘별");
    EXPECT_EQ(after.course, "방과후 수학");
    EXPECT_EQ(after.contract_end, "2025-12-31");
    EXPECT_EQ(after.employment_worker_ledger_no, "12345678901");
    EXPECT_EQ(after.industrial_worker_ledger_no, "98765432109");
    EXPECT_TRUE(after.employment_insured);
    EXPECT_EQ(after.status, "inactive");
    EXPECT_EQ(after.created_at, before.created_at);
    // The single row after the creation's shows that one update writes one event, however many
    // fields changed.
    EXPECT_EQ(audit_rows_after(1), (std::vector<AuditRow>{{"instructor_updated", "instructor", id, "updated"}}));

    EXPECT_CODE(repo().update_instructor_profile(id + 1, profile), "instructor_not_found");
}

TEST_F(InstructorStoreTest, ListIsInRegistrationOrderAndFailsWhollyOnAnUnreadableRow)
{
    const std::int64_t first = add_instructor("가", "900101-1234567");
    const std::int64_t second = add_instructor("나", "800202-1111111");
    const auto records = repo().list_instructors();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, first);
    EXPECT_EQ(records[1].id, second);

    // One zero byte replaces a single protected field of the second row. That is enough to fail
    // the whole list, so a caller never gets a shortened list that looks complete, while the first
    // row can still be read by its id.
    execute("UPDATE instructors SET birth_date_encrypted = x'00' WHERE id = " + std::to_string(second));
    EXPECT_CODE(repo().list_instructors(), DAMAGED_VALUE);
    EXPECT_CODE(repo().get_instructor(second), DAMAGED_VALUE);
    EXPECT_EQ(repo().get_instructor(first)->name, "가");

    // The protected bytes of this row stay intact; the version number alone makes the store refuse
    // it, before or instead of reading them under the wrong scheme.
    execute("UPDATE instructors SET encryption_version = 2 WHERE id = " + std::to_string(first));
    EXPECT_CODE(repo().get_instructor(first), "unsupported_protection_version");
}

// Another user, or a lost key, is a key file; on Windows one user has the one DPAPI key.
#ifndef _WIN32
// Another valid key in place of the register's own reads nothing and writes
// nothing, in a register that holds its key check and in one written before
// the check existed; the register's own key then reads everything, and the
// older register gains its check.
TEST_F(InstructorStoreTest, AnotherUsersKeyCannotReadTheRegister)
{
    // Creating this row through the fixture's repository also stores the key check that is counted
    // below.
    const std::int64_t first = add_instructor();
    // The other user's key was made for a register of their own.
    const auto other_key = std::make_shared<UserKeyFileProtector>(dir_ / "other-key" / "field.key");
    other_key->create_key_if_missing();
    const auto check_count = [&] {
        return query_value("SELECT count(*) AS value FROM settings WHERE key = 'field_protection_check'");
    };
    EXPECT_EQ(check_count(), 1) << "the first protected field brings the check";

    // The order matters: the first pass runs with the check in place, and the second deletes it to
    // stand for an older register. Each pass must end with the check present and the one
    // instructor untouched.
    for (const bool written_before_the_check : {false, true}) {
        SCOPED_TRACE(written_before_the_check ? "without a check" : "with its check");
        if (written_before_the_check)
            execute("DELETE FROM settings WHERE key = 'field_protection_check'");
        const InsuranceRepository other(repo().database_path(), other_key);
        other.initialize();
        EXPECT_CODE(other.list_instructors(), "protected_data_unavailable");
        EXPECT_CODE(other.get_instructor(first), "protected_data_unavailable");
        EXPECT_CODE(other.create_instructor_profile(make_profile("나", "800202-1111111")),
                    "protected_data_unavailable");
        EXPECT_CODE(other.create_instructor_profiles_bulk(std::vector{make_profile("다", "700303-2222222")}),
                    "protected_data_unavailable");
        EXPECT_CODE(other.update_instructor_profile(first, make_profile("라", "700303-2222222")),
                    "protected_data_unavailable");
        // Single creation, bulk creation and update have all been tried by now, so this count
        // covers the inserts. The name read below with the register's own key shows that the
        // update changed nothing either.
        EXPECT_EQ(row_count("instructors"), 1);
        // Opening an older register with the wrong key must not store a check made with that key,
        // or the rightful key would later be the one refused.
        EXPECT_EQ(check_count(), written_before_the_check ? 0 : 1);

        // A fresh protector on the fixture's own key file, so nothing remembered from earlier
        // calls helps it to read.
        const InsuranceRepository own(repo().database_path(),
                                      std::make_shared<UserKeyFileProtector>(dir_ / "key" / "field.key"));
        ASSERT_EQ(own.list_instructors().size(), 1U);
        EXPECT_EQ(own.list_instructors().front().name, "김하늘");
        own.initialize();
        EXPECT_EQ(check_count(), 1) << "a good read brings the check";
    }
}

TEST_F(InstructorStoreTest, AMissingKeyIsNeverReplacedWhileTheRegisterHoldsProtectedRows)
{
    add_instructor();
    const std::filesystem::path key_file = dir_ / "key" / "field.key";
    // The key bytes are kept in memory before the file goes, because the last part of the test
    // puts the same key back.
    const Bytes key = platform::read_file(key_file);
    std::filesystem::remove(key_file);

    // The next start finds the register but not its key.
    const InsuranceRepository restarted(repo().database_path(), std::make_shared<UserKeyFileProtector>(key_file));
    restarted.initialize();
    EXPECT_CODE(restarted.list_instructors(), "protected_data_unavailable");
    EXPECT_CODE(restarted.create_instructor_profile(make_profile("나", "800202-1111111")),
                "protected_data_unavailable");
    // Checked after opening, reading and writing, since any of the three could have been the
    // moment a new key was made.
    EXPECT_FALSE(std::filesystem::exists(key_file)) << "no new key in place of the lost one";
    EXPECT_EQ(row_count("instructors"), 1);

    // The key put back reads the whole register again.
    platform::write_new_file_synced(key_file, key);
    // Recovery is tried with a new repository and protector, as after another start; whether the
    // one already running would notice the returned key is not tested.
    const InsuranceRepository recovered(repo().database_path(), std::make_shared<UserKeyFileProtector>(key_file));
    recovered.initialize();
    EXPECT_EQ(recovered.list_instructors().size(), 1U);
}
#endif

TEST_F(InstructorStoreTest, RetireEndsTheContractOnOrAfterItsStart)
{
    const std::int64_t id = add_instructor();

    // The contract starts on 1 March 2025, so this is the earliest end allowed: a contract may end
    // on the day it starts.
    repo().retire_instructor(id, 2025y / March / 1d);
    auto record = *repo().get_instructor(id);
    EXPECT_EQ(record.status, "ended");
    EXPECT_EQ(record.contract_end, "2025-03-01");
    // Retiring someone already retired is allowed and replaces the end date, and it writes a
    // second audit row.
    repo().retire_instructor(id, 2025y / July / 31d);
    EXPECT_EQ(repo().get_instructor(id)->contract_end, "2025-07-31");

    EXPECT_CODE(repo().retire_instructor(id, 2025y / February / 28d), "contract_end_before_start");
    // 30 February can be built as a chrono date but is not a valid one. It would also fall before
    // the start, so this code shows that an impossible date is reported as such first.
    EXPECT_CODE(repo().retire_instructor(id, 2025y / February / 30d), "invalid_contract_end");
    EXPECT_CODE(repo().retire_instructor(id + 1, 2025y / July / 31d), "instructor_not_found");
    // Two rows for five calls: the three refused ones leave no trace in the audit.
    EXPECT_EQ(audit_rows_after(1), (std::vector<AuditRow>{{"instructor_retired", "instructor", id, "retired"},
                                                          {"instructor_retired", "instructor", id, "retired"}}));
}

TEST_F(InstructorStoreTest, DeleteWithHistoryRemovesTheLedgerAndLeavesNoticesUnmatched)
{
    // The second instructor shares a payment month and a notice batch with the first, to show that
    // the deletion takes only what belongs to the one deleted.
    const std::int64_t id = add_instructor("가", "900101-1234567");
    const std::int64_t other = add_instructor("나", "800202-1111111");
    repo().save_opening_balance(id, month("2025-02"), 5'000, -3'000);
    repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 1'000'000, 9'000, 7'000)});
    repo().save_monthly_payments_bulk(
        std::vector{make_payment(id, "2025-04", 1'000'000, 9'000, 7'000), make_payment(other, "2025-04", 500'000)});
    repo().save_manual_insurance_payment({.instructor_id = id,
                                          .year_month = month("2025-03"),
                                          .insurance_type = "employment",
                                          .paid_amount = domain::WonAmount(9'000)});
    const std::int64_t employment = add_notice_batch("employment", "2025-03", {id, id, other});
    // One notice here is unmatched from the start, so the unmatched count after the deletion
    // includes a row that the deletion did not touch.
    const std::int64_t industrial = add_notice_batch("industrial", "2025-03", {id, std::nullopt});
    execute("INSERT INTO match_decisions (import_batch_id, source_row_key, instructor_id, match_method,"
            " confirmed_by_user, confirmed_at) VALUES (" +
            std::to_string(employment) + ", 'row-1', " + std::to_string(id) +
            ", 'manual', 1, '2025-04-01T00:00:00+00:00')");

    const InstructorDeleteImpact impact = repo().instructor_delete_impact(id);
    EXPECT_EQ(impact.payment_count, 2);
    EXPECT_EQ(impact.manual_payment_count, 1);
    EXPECT_TRUE(impact.has_opening_balance);
    // Two employment notices and one industrial notice point to this instructor: 2 + 1 = 3.
    EXPECT_EQ(impact.linked_notice_count, 3);
    EXPECT_TRUE(impact.has_history());
    // The setup above writes through many calls, so the audit length is taken here and not
    // assumed.
    const std::size_t audit_before = audit_rows().size();

    repo().delete_instructor(id);

    EXPECT_EQ(repo().get_instructor(id), std::nullopt);
    // Of three payments, the two for March and April go and the other instructor's April payment
    // stays.
    EXPECT_EQ(row_count("monthly_payments"), 1);
    EXPECT_EQ(row_count("manual_insurance_payments"), 0);
    EXPECT_EQ(row_count("opening_balances"), 0);
    EXPECT_EQ(row_count("match_decisions"), 0);
    // Notices outlive the instructor: all 3 + 2 rows remain and only their link is cleared. That
    // leaves two unlinked employment notices, and two industrial ones counting the one that never
    // had a link.
    EXPECT_EQ(row_count("employment_notices"), 3);
    EXPECT_EQ(row_count("industrial_notices"), 2);
    EXPECT_EQ(query_value("SELECT COUNT(*) AS value FROM employment_notices WHERE instructor_id IS NULL"), 2);
    EXPECT_EQ(query_value("SELECT COUNT(*) AS value FROM industrial_notices WHERE instructor_id IS NULL"), 2);
    // Reads the totals stored with the batch, matched first and unmatched second. They are kept
    // apart from the notice rows, so clearing links without updating them would leave them stale.
    const auto counts = [&](std::int64_t batch) {
        const std::string where = " FROM import_batches WHERE id = " + std::to_string(batch);
        return std::vector{query_value("SELECT matched_count AS value" + where),
                           query_value("SELECT unmatched_count AS value" + where)};
    };
    // Employment goes from three matched to one matched and two unmatched; industrial goes from
    // one and one to none and two.
    EXPECT_EQ(counts(employment), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(counts(industrial), (std::vector<std::int64_t>{0, 2}));
    EXPECT_EQ(audit_rows_after(audit_before),
              (std::vector<AuditRow>{{"instructor_deleted", "instructor", id, "deleted_with_history"}}));
    EXPECT_EQ(repo().get_instructor(other)->name, "나");
}

TEST_F(InstructorStoreTest, DeleteWithoutHistoryIsPlainAndUnknownIdsAreRefused)
{
    const std::int64_t id = add_instructor();
    EXPECT_FALSE(repo().instructor_delete_impact(id).has_history());

    repo().delete_instructor(id);

    // The detail code is "deleted" here and "deleted_with_history" above, so the audit tells the
    // two cases apart.
    EXPECT_EQ(audit_rows_after(1), (std::vector<AuditRow>{{"instructor_deleted", "instructor", id, "deleted"}}));
    EXPECT_CODE(repo().delete_instructor(id), "instructor_not_found");
    EXPECT_CODE(repo().instructor_delete_impact(id), "instructor_not_found");
}

TEST_F(InstructorStoreTest, AnInsertInTheCallersSessionWritesNoAuditAndRollsBackWithIt)
{
    // Fields not named here, such as the ledger numbers and flags, take the defaults of the
    // struct.
    const InstructorCreate value{
        .name = "가",
        .resident_number = "900101-1234567",
        .birth_date = "1990-01-01",
        .course = "방과후 영어",
        .qualification_date = "2020-03-02",
        .contract_start = "2025-03-01",
    };
    WriteSession session = repo().write_session();
    const std::int64_t id = repo().insert_instructor(session, value);
    session.commit();
    EXPECT_EQ(repo().get_instructor(id)->resident_number, "900101-1234567");
    // The insert leaves auditing to the caller who owns the session, so no event appears even
    // after the commit.
    EXPECT_EQ(row_count("audit_events"), 0);

    // The exception leaves the block with no commit, so the session is destroyed with its insert
    // pending. The count below stays at one, the row committed earlier.
    EXPECT_THROW(
        {
            WriteSession failing = repo().write_session();
            repo().insert_instructor(failing, value);
            throw std::runtime_error("caller_failed");
        },
        std::runtime_error);
    EXPECT_EQ(row_count("instructors"), 1);
}

} // namespace
} // namespace orvane::storage::testing
