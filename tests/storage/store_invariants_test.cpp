// Properties that hold across every store: a refused write leaves the whole
// database as it was, and nothing sensitive reaches the audit trail, an
// error, or the database file in the clear.

#include "store_fixture.h"
#include "store_snapshot.h"

#include "storage/instructor_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace orvane::storage::testing {
namespace {

using namespace std::chrono;
using domain::ExpenseRate;
using domain::WonAmount;

// Drives the repository through accepted and failing writes, then compares or searches everything
// they left behind. The first test seeds one database, runs a table of writes that must fail, and
// takes a snapshot on either side of each one. The second keeps the texts of its errors, then
// searches them, the audit rows and the raw database files for known personal values. Both build
// on the base fixture's repository and its raw-write helpers. The order of the seeding steps
// matters, because a later step locks or closes what an earlier one wrote.
class StoreInvariantsTest : public StoreTest {
  protected:
    // The connection is local to the call, so it is gone before the write under test starts, and
    // the snapshot holds plain text that stays valid without it.
    DatabaseSnapshot snapshot()
    {
        Connection connection = repo().connect();
        return snapshot_all_tables(connection);
    }
};

// The cases share one seeded database and run in table order. This works only because a refused
// write changes nothing: a case that left something behind would also alter the starting state of
// those after it.
TEST_F(StoreInvariantsTest, EveryRefusedWriteLeavesEveryTableAsItWas)
{
    // The three play different parts: locked gets an opening balance with a payment after it,
    // clean gets March entries but no opening balance, and fresh gets nothing, so a balance for it
    // is acceptable on its own.
    const std::int64_t locked = add_instructor("가", "900101-1234567");
    const std::int64_t clean = add_instructor("나", "800202-1111111");
    const std::int64_t fresh = add_instructor("라", "600404-1333333");
    // The balance is as of 2024-12 and the payment is for 2025-01, the month after. The cases
    // below expect opening_balance_locked when this balance is replaced or deleted, and expect
    // entries for 2024-12 itself to be refused.
    repo().save_opening_balance(locked, month("2024-12"), 1'000, -500);
    repo().save_monthly_payments_bulk(std::vector{make_payment(locked, "2025-01", 100)});
    // The ids of this line and of the manual entry below are kept so that cancelling them can be
    // tried once March is closed.
    const std::int64_t march_line =
        repo().save_monthly_payments_bulk(std::vector{make_payment(clean, "2025-03", 100)}).at(0);
    const std::int64_t march_entry = repo().save_manual_insurance_payment({.instructor_id = clean,
                                                                           .year_month = month("2025-03"),
                                                                           .insurance_type = "industrial",
                                                                           .paid_amount = WonAmount(700)});
    // The rate starts in 2025-01 and the May report uses it. A new rate from 2025-01 therefore
    // starts too early, while one from 2025-04 starts late enough but would take May away from the
    // rate already reported.
    const std::int64_t rate = repo().add_expense_rate(ExpenseRate::parse("0.3"), month("2025-01"));
    record_report("2025-05", rate);
    // A batch that claims one row more than it holds: recounting it after an
    // unlink breaks its row-count constraint, late in the delete.
    const std::int64_t miscounted = add_notice_batch("employment", "2025-02", {locked, std::nullopt});
    // Both counts rise by one so that the edited row still adds up: two rows with one unmatched
    // become three with two. Deleting the linked instructor leaves two unmatched rows against a
    // claimed three, and the schema refuses that.
    execute("UPDATE import_batches SET row_count = row_count + 1, unmatched_count = unmatched_count + 1 WHERE id = " +
            std::to_string(miscounted));
    repo().acknowledge_work("monthly_report", "2025-05");
    // Closing comes last, since the March payment and manual entry above would be refused in a
    // closed month.
    close_month("2025-03");

    // Only the course is bad here, two spaces. The expected error is SQLite's own, so this case
    // reaches the schema's check and not a coded one.
    const InstructorCreate blank_course{.name = "다",
                                        .resident_number = "700303-2222222",
                                        .birth_date = "1970-03-03",
                                        .course = "  ",
                                        .contract_start = "2025-03-01"};
    auto undated = make_profile("다", "700303-2222222");
    undated.qualification_date.reset();
    // The totals agree when reported is 700: 1,000 gross at 0.3 gives 300 of expense and leaves
    // 700. Passing 701 breaks the sum, while passing 700 leaves the closed month as the reason for
    // refusal.
    const auto good_report = [&](const std::string& year_month, std::int64_t reported) {
        return MonthlyReportInsert{.year_month = month(year_month),
                                   .expense_rate_id = rate,
                                   .applied_rate = ExpenseRate::parse("0.3"),
                                   .instructor_count = 1,
                                   .total_gross_amount = WonAmount(1'000),
                                   .total_expense_amount = WonAmount(300),
                                   .total_report_amount = WonAmount(reported),
                                   .template_version = 1,
                                   .output_fingerprint = Bytes(32, 7)};
    };
    // The commit is reached only if the body returns. When the body throws, the session is
    // destroyed uncommitted, and the snapshot then shows whether its writes are gone.
    const auto in_session = [&](auto body) {
        WriteSession session = repo().write_session();
        body(session);
        session.commit();
    };

    // The write closures capture the test's locals by reference, so the table must not outlive
    // them.
    struct Refusal {
        std::string name;
        std::string error; // the error's text, or the start of SQLite's
        std::function<void()> write;
    };
    // In the cases with several entries the acceptable one tends to come first, so that a store
    // which wrote entries one by one without undoing them would leave a visible row.
    const std::vector<Refusal> refused = {
        {"create with a blank course", "CHECK constraint failed", [&] { repo().create_instructor(blank_course); }},
        {"create an invalid profile", "qualification_date_required_for_951",
         [&] { repo().create_instructor_profile(undated); }},
        {"bulk with a repeated identity", "monthly_report_resident_duplicated",
         [&] {
             // The two numbers differ only in the hyphen, so the repetition shows only if they are
             // compared in one common form.
             repo().create_instructor_profiles_bulk(
                 std::vector{make_profile("다", "700303-2222222"), make_profile("라", "7003032222222")});
         }},
        {"an insert in a session whose caller fails", "caller_failed",
         [&] {
             // The insert itself is valid and the failure comes from the caller afterwards, so
             // this checks that the session undoes a write that had already succeeded.
             in_session([&](WriteSession& session) {
                 repo().insert_instructor(session,
                                          instructor_create_from_profile(make_profile("다", "700303-2222222")));
                 throw std::runtime_error("caller_failed");
             });
         }},
        {"update an unknown instructor", "instructor_not_found",
         [&] { repo().update_instructor_profile(clean + 10, make_profile("다", "1")); }},
        {"delete an unknown instructor", "instructor_not_found", [&] { repo().delete_instructor(clean + 10); }},
        {"delete whose batch recount the schema refuses", "CHECK constraint failed",
         [&] { repo().delete_instructor(locked); }},
        {"retire before the contract start", "contract_end_before_start",
         [&] { repo().retire_instructor(clean, 2025y / February / 1d); }},
        {"lines naming an unknown instructor", "instructor_not_found",
         [&] {
             repo().save_monthly_payments_bulk(
                 std::vector{make_payment(clean, "2025-04", 100), make_payment(clean + 10, "2025-04", 100)});
         }},
        {"lines where a later one is not after its opening balance", "transaction_not_after_opening_balance",
         [&] {
             // The same month is fine for clean, which has no opening balance, and refused for
             // locked, whose balance is as of that very month: a transaction has to fall in a
             // later month.
             repo().save_monthly_payments_bulk(
                 std::vector{make_payment(clean, "2024-12", 100), make_payment(locked, "2024-12", 100)});
         }},
        {"lines for a closed month", "month_is_closed",
         [&] { repo().save_monthly_payments_bulk(std::vector{make_payment(clean, "2025-03", 1)}); }},
        {"cancel a line of a closed month", "month_is_closed", [&] { repo().delete_monthly_payment(march_line); }},
        {"cancel an unknown line", "monthly_payment_not_found",
         [&] { repo().delete_monthly_payment(march_line + 10); }},
        {"manual entry before the opening balance", "transaction_not_after_opening_balance",
         [&] {
             repo().save_manual_insurance_payment({.instructor_id = locked,
                                                   .year_month = month("2024-12"),
                                                   .insurance_type = "employment",
                                                   .paid_amount = WonAmount(1)});
         }},
        {"manual entry for an unknown instructor", "instructor_not_found",
         [&] {
             repo().save_manual_insurance_payment({.instructor_id = clean + 10,
                                                   .year_month = month("2025-04"),
                                                   .insurance_type = "employment",
                                                   .paid_amount = WonAmount(1)});
         }},
        {"cancel a manual entry of a closed month", "month_is_closed",
         [&] { repo().delete_manual_insurance_payment(march_entry); }},
        {"balances where a later one is locked", "opening_balance_locked",
         [&] {
             // The entry for fresh would be accepted alone, so it must disappear together with the
             // refused one for locked.
             repo().save_opening_balances_bulk(
                 std::vector{OpeningBalanceEntry{
                                 .instructor_id = fresh, .as_of_month = month("2024-11"), .employment_balance = 1},
                             OpeningBalanceEntry{
                                 .instructor_id = locked, .as_of_month = month("2024-11"), .employment_balance = 1}},
                 "excel");
         }},
        {"replace a locked balance", "opening_balance_locked",
         [&] { repo().save_opening_balance(locked, month("2024-11"), 1, 0); }},
        {"delete a locked balance", "opening_balance_locked", [&] { repo().delete_opening_balance(locked); }},
        {"delete a missing balance", "opening_balance_missing", [&] { repo().delete_opening_balance(clean); }},
        {"rate starting too early", "expense_rate_start_not_after_latest",
         [&] { repo().add_expense_rate(ExpenseRate::parse("0.4"), month("2025-01")); }},
        {"rate cutting a used one short", "expense_rate_change_conflicts_with_report",
         [&] { repo().add_expense_rate(ExpenseRate::parse("0.4"), month("2025-04")); }},
        {"report whose totals do not add up", "monthly_report_total_mismatch",
         [&] {
             // The rule step runs before the insert in the same session, so anything it writes for
             // June has to go when the insert is refused.
             in_session([&](WriteSession& session) {
                 InsuranceRepository::ensure_business_rule_v1(session, month("2025-06"));
                 InsuranceRepository::insert_monthly_report(session, good_report("2025-06", 701));
             });
         }},
        {"report regenerated for a closed month", "month_is_closed",
         [&] {
             in_session([&](WriteSession& session) {
                 InsuranceRepository::insert_monthly_report(session, good_report("2025-03", 700));
             });
         }},
        {"acknowledge an unknown kind", "invalid_acknowledgement_kind",
         [&] { repo().acknowledge_work("monthly_check", "2025-05"); }},
    };
    for (const auto& refusal : refused) {
        SCOPED_TRACE(refusal.name);
        // Taken anew for each case, so a difference is reported against the write that caused it.
        const DatabaseSnapshot before = snapshot();
        try {
            refusal.write();
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            // Only the start is compared, because SQLite follows "CHECK constraint failed" with
            // details of the constraint.
            EXPECT_TRUE(std::string_view(error.what()).starts_with(refusal.error)) << error.what();
        }
        // ADD_FAILURE does not end the test, so this also runs after an accepted write and shows
        // what it changed.
        EXPECT_EQ(snapshot(), before);
    }
}

// A file that cannot be opened gives an empty string, not an error, so a caller has to check that
// it read something.
std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a mix of writes with recognisable personal values and collects the error texts on the way.
// The searches come at the end, so they cover what the whole sequence left, including the traces
// of a deleted instructor.
TEST_F(StoreInvariantsTest, NoNameResidentNumberBirthDateOrLedgerNumberLeavesTheProtectedFields)
{
    auto first = make_profile("홍길동", "880808-1888888");
    first.birth_date = 1988y / August / 8d;
    first.employment_worker_ledger_no = "55501234567";
    first.industrial_worker_ledger_no = "66601234567";
    auto second = make_profile("성춘향", "770707-2777777");
    second.birth_date = 1977y / July / 7d;
    // The first resident number is listed with its hyphen, without it, and as its two halves, so
    // that a partial or reformatted copy is found too.
    const std::vector<std::string> sensitive = {"홍길동",  "880808-1888888", "8808081888888", "880808",
                                                "1888888", "1988-08-08",     "55501234567",   "66601234567",
                                                "성춘향",  "770707-2777777", "7707072777777", "1977-07-07"};

    std::vector<std::string> errors;
    // A write that succeeds adds nothing. A coded error adds its message and its code as separate
    // strings, since either could carry a value.
    const auto attempt = [&](const std::function<void()>& write) {
        try {
            write();
        } catch (const std::exception& error) {
            errors.emplace_back(error.what());
            if (const auto* coded = dynamic_cast<const CodedError*>(&error))
                errors.push_back(coded->code());
        }
    };

    const std::int64_t id = repo().create_instructor_profile(first);
    // The first profile is already stored, so only the second yields an id. The assertion below
    // stops the test before bulk[0] is used if that does not hold.
    const auto bulk = repo().create_instructor_profiles_bulk(std::vector{first, second});
    ASSERT_EQ(bulk.size(), 1u);
    attempt([&] { repo().create_instructor_profiles_bulk(std::vector{second, second}); });
    attempt([&] { repo().create_instructor(instructor_create_from_profile(second)); });
    first.course = "방과후 과학";
    repo().update_instructor_profile(id, first);
    attempt([&] { repo().update_instructor_profile(id + 10, first); });
    repo().save_opening_balance(id, month("2025-02"), 12'345, -678);
    attempt([&] { repo().save_opening_balance(id, month("2025-02"), 0, 0); });
    // Written out, the gross amount is 880808, the same digits as the first half of a resident
    // number in the list, so an amount copied as text into an audit row or error would be caught
    // too.
    repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 880'808, 7'070, 1'888)});
    attempt([&] { repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-02", 1)}); });
    attempt([&] { repo().save_opening_balance(id, month("2025-01"), 1, 0); });
    repo().save_manual_insurance_payment({.instructor_id = id,
                                          .year_month = month("2025-03"),
                                          .insurance_type = "employment",
                                          .paid_amount = WonAmount(7'070)});
    attempt([&] {
        repo().save_manual_insurance_payment({.instructor_id = id,
                                              .year_month = month("2025-03"),
                                              .insurance_type = "pension",
                                              .paid_amount = WonAmount(1)});
    });
    const std::int64_t rate = repo().add_expense_rate(ExpenseRate::parse("0.3"), month("2025-01"), "고시 반영");
    attempt([&] { repo().add_expense_rate(ExpenseRate::parse("0.4"), month("2024-01")); });
    record_report("2025-03", rate);
    repo().acknowledge_work("monthly_report", "2025-03");
    // A sensitive value is passed where a month belongs, to show that the error for a malformed
    // argument does not quote it.
    attempt([&] { repo().acknowledge_work("monthly_report", "880808"); });
    repo().retire_instructor(bulk[0], 2025y / August / 8d);
    // The date is the first profile's birth date and lies before the contract start, so an error
    // that quoted the rejected date would be found by the search.
    attempt([&] { repo().retire_instructor(bulk[0], 1988y / August / 8d); });
    EXPECT_EQ(repo().list_instructors().size(), 3u);
    // Links a notice row to the instructor first, so that the delete also has a batch to deal
    // with.
    add_notice_batch("industrial", "2025-03", {id});
    repo().delete_instructor(id);
    attempt([&] { repo().delete_instructor(id); });
    // Keeps the search of the errors below from passing merely because few were collected. It
    // counts strings, and a coded error contributes two.
    EXPECT_GE(errors.size(), 10u);

    std::string audit;
    {
        Connection connection = repo().connect();
        // Joining NULL with || gives NULL in SQL, so without coalesce an event that has no entity
        // id would lose its whole line.
        auto rows = connection.prepare(
            "SELECT event_type || ' ' || entity_type || ' ' || coalesce(entity_id, '') || ' ' || occurred_at || ' ' ||"
            " detail_code AS line FROM audit_events");
        while (rows.step())
            audit += rows.column_text("line") + "\n";
    }
    // With write-ahead logging, committed pages can still be in the -wal file and not yet in the
    // main one, so both are read. If the log is absent it adds nothing. Raw bytes also show
    // remains of deleted rows that a query would not return.
    const std::string stored = file_bytes(dir_ / "data" / "data.db") + file_bytes(dir_ / "data" / "data.db-wal");
    // An empty read would make the searches of the stored bytes below pass without checking
    // anything.
    ASSERT_FALSE(stored.empty());
    for (const auto& value : sensitive) {
        SCOPED_TRACE(value);
        EXPECT_EQ(audit.find(value), std::string::npos);
        for (const auto& error : errors)
            EXPECT_EQ(error.find(value), std::string::npos) << error;
        EXPECT_EQ(stored.find(value), std::string::npos);
    }
}

} // namespace
} // namespace orvane::storage::testing
