/*
 * Drives the repository's writes to monthly payment lines, manual insurance entries and opening
 * balances, then reads the outcome back through the repository, raw row counts and the audit
 * trail. Accepted writes are checked for their ids, listing order and audit event, refused ones
 * for their error code and, in most tests, for leaving the tables as they were. An instructor has
 * to be added before anything can be booked, and that step writes one audit event itself, which is
 * why the audit checks skip or count a first row. The later tests cover how the three ledgers
 * constrain one another: an opening balance bars earlier bookings, bookings lock the balance, and
 * a closed month refuses them all.
 */
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane::storage::testing {
namespace {

using domain::WonAmount;

// Adds a shorthand for manual entries to the shared store fixture. GoogleTest builds a new fixture
// object for each test, so ids and rows do not carry over through it.
class LedgerStoreTest : public StoreTest {
  protected:
    // The defaults form an entry the store accepts, so a test spells out just the fields it cares
    // about. The new row's id is returned, and a refusal passes straight through, which lets
    // callers wrap the helper in EXPECT_CODE.
    std::int64_t manual_entry(std::int64_t instructor, const std::string& year_month,
                              const std::string& insurance = "employment", const std::string& entry = "payment",
                              std::int64_t amount = 10'000)
    {
        return repo().save_manual_insurance_payment({.instructor_id = instructor,
                                                     .year_month = month(year_month),
                                                     .insurance_type = insurance,
                                                     .entry_type = entry,
                                                     .paid_amount = WonAmount(amount)});
    }
};

// Two saves for the same instructor and month stay separate rows, and the month is summed when it
// is read: 1,000,000 + 200,000 gives 1,200,000, 9,000 + 1,800 gives 10,800, and 7,000 + 1,400
// gives 8,400.
TEST_F(LedgerStoreTest, LinesOfAMonthAddUpUnderTheHighestLineId)
{
    const std::int64_t id = add_instructor();
    const auto first =
        repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 1'000'000, 9'000, 7'000)});
    const auto second =
        repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 200'000, 1'800, 1'400)});

    EXPECT_EQ(row_count("monthly_payments"), 2);
    const auto total = repo().get_monthly_payment(id, month("2025-03"));
    ASSERT_TRUE(total);
    // The total borrows the id of the newest line, so it identifies a single row and not the whole
    // month.
    EXPECT_EQ(total->id, second.at(0));
    EXPECT_GT(second.at(0), first.at(0));
    EXPECT_EQ(total->instructor_id, id);
    EXPECT_EQ(total->year_month, "2025-03");
    EXPECT_EQ(total->gross_payment_amount, 1'200'000);
    EXPECT_EQ(total->employment_deduction, 10'800);
    EXPECT_EQ(total->industrial_deduction, 8'400);
    // A month without lines has no total at all, which callers must tell apart from a total of
    // zero.
    EXPECT_EQ(repo().get_monthly_payment(id, month("2025-04")), std::nullopt);
    // Skipping one row passes over the event of add_instructor. Each line then has its own event,
    // even though both belong to one month.
    EXPECT_EQ(audit_rows_after(1), (std::vector<AuditRow>{
                                       {"monthly_payment_created", "monthly_payment", first.at(0), "created"},
                                       {"monthly_payment_created", "monthly_payment", second.at(0), "created"},
                                   }));
}

// The March batch names b, a, b, so the input order and the listing order differ, and b appears
// twice in one batch without being refused.
TEST_F(LedgerStoreTest, BulkSaveReturnsIdsInInputOrderAndListsNewestMonthFirst)
{
    const std::int64_t a = add_instructor("가", "900101-1234567");
    const std::int64_t b = add_instructor("나", "800202-1111111");
    const auto march = repo().save_monthly_payments_bulk(
        std::vector{make_payment(b, "2025-03", 300), make_payment(a, "2025-03", 100), make_payment(b, "2025-03", 50)});
    const auto april = repo().save_monthly_payments_bulk(std::vector{make_payment(b, "2025-04", 400)});
    ASSERT_EQ(march.size(), 3u);
    EXPECT_LT(march[0], march[1]);
    EXPECT_LT(march[1], march[2]);

    // Amounts are left out of the comparison, so the two March lines of b are interchangeable
    // here. What is fixed is the later month first and, within March, a before b although b was
    // saved first.
    std::vector<std::pair<std::string, std::int64_t>> order;
    for (const auto& line : repo().list_all_monthly_payments())
        order.emplace_back(line.year_month, line.instructor_id);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"2025-04", b}, {"2025-03", a}, {"2025-03", b}, {"2025-03", b}}));
}

// Where a case has two rows, the first is acceptable on its own. A save that inserted row by row
// without undoing its work would therefore leave one line behind and fail the count.
TEST_F(LedgerStoreTest, RefusedBulkSavesStoreNothing)
{
    const std::int64_t id = add_instructor();
    struct Case {
        std::string name;
        std::vector<domain::MonthlyPayment> payments;
        std::string code;
    };
    // Only one instructor exists, so id + 1 is a well-formed id that belongs to nobody, while 0 is
    // refused as an id before any question of existence.
    const std::vector<Case> cases = {
        {"empty", {}, "monthly_payment_rows_missing"},
        {"two months",
         {make_payment(id, "2025-02", 100), make_payment(id, "2025-03", 100)},
         "monthly_payment_month_mismatch"},
        {"unknown instructor",
         {make_payment(id, "2025-03", 100), make_payment(id + 1, "2025-03", 100)},
         "instructor_not_found"},
        {"no instructor id",
         {make_payment(id, "2025-03", 100), make_payment(0, "2025-03", 100)},
         "invalid_instructor_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CODE(repo().save_monthly_payments_bulk(c.payments), c.code);
        EXPECT_EQ(row_count("monthly_payments"), 0);
        // The one event is the instructor's creation. A refused save must not leave an audit row
        // either.
        EXPECT_EQ(row_count("audit_events"), 1);
    }
}

TEST_F(LedgerStoreTest, CancellingALineRemovesItWithItsOwnEvent)
{
    const std::int64_t id = add_instructor();
    const auto ids = repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 100)});

    repo().delete_monthly_payment(ids.at(0));

    EXPECT_EQ(row_count("monthly_payments"), 0);
    EXPECT_EQ(audit_rows().back(), (AuditRow{"monthly_payment_deleted", "monthly_payment", ids.at(0), "cancelled"}));
    // The line is gone after the first cancellation, so a repeat is an error and not a silent
    // success.
    EXPECT_CODE(repo().delete_monthly_payment(ids.at(0)), "monthly_payment_not_found");
}

// The balance month itself is closed to bookings: with a balance as of 2024-12, both 2024-12 and
// 2024-11 are refused and 2025-01 is the first month accepted. Payment lines and manual entries
// follow the same rule.
TEST_F(LedgerStoreTest, NothingIsBookedAtOrBeforeTheOpeningBalanceMonth)
{
    const std::int64_t id = add_instructor();
    repo().save_opening_balance(id, month("2024-12"), 10'000, 0);

    EXPECT_CODE(repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2024-12", 100)}),
                "transaction_not_after_opening_balance");
    EXPECT_CODE(manual_entry(id, "2024-11"), "transaction_not_after_opening_balance");
    // Counts cannot be negative, so a sum of zero means both tables are empty.
    EXPECT_EQ(row_count("monthly_payments") + row_count("manual_insurance_payments"), 0);

    EXPECT_EQ(repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-01", 100)}).size(), 1u);
    manual_entry(id, "2025-01");
    EXPECT_EQ(row_count("manual_insurance_payments"), 1);
}

// Calls with two faults show which check wins: "health" with "refund" reports the insurance type,
// and "refund" with id 0 reports the entry type. The instructor id comes after both, and a caller
// that shows the code to a user depends on this order.
TEST_F(LedgerStoreTest, ManualEntriesAreCheckedInOrderBeforeTheDatabase)
{
    const std::int64_t id = add_instructor();
    EXPECT_CODE(manual_entry(id, "2025-03", "health"), "invalid_insurance_type");
    EXPECT_CODE(manual_entry(id, "2025-03", "health", "refund"), "invalid_insurance_type");
    EXPECT_CODE(manual_entry(id, "2025-03", "employment", "refund"), "invalid_manual_entry_type");
    EXPECT_CODE(manual_entry(0, "2025-03", "employment", "refund"), "invalid_manual_entry_type");
    EXPECT_CODE(manual_entry(0, "2025-03"), "invalid_instructor_id");
    EXPECT_CODE(manual_entry(id + 1, "2025-03"), "instructor_not_found");
    EXPECT_EQ(row_count("manual_insurance_payments"), 0);
}

// Newest means the later month first and then the higher id. April was saved between the two March
// entries yet leads the list, and the second March entry precedes the first. The two March entries
// are identical in content and both are kept.
TEST_F(LedgerStoreTest, ManualEntriesAddUpAndListNewestFirst)
{
    const std::int64_t id = add_instructor();
    const std::int64_t march_first = manual_entry(id, "2025-03", "industrial", "personal_return", 3'000);
    const std::int64_t april = manual_entry(id, "2025-04");
    const std::int64_t march_second = manual_entry(id, "2025-03", "industrial", "personal_return", 3'000);

    std::vector<std::int64_t> order;
    for (const auto& entry : repo().list_manual_insurance_payments())
        order.push_back(entry.id);
    EXPECT_EQ(order, (std::vector{april, march_second, march_first}));
    // Held by value on purpose: back() refers into a temporary list that is destroyed at the end
    // of this statement, so a reference would dangle.
    const auto listed = repo().list_manual_insurance_payments().back();
    EXPECT_EQ(listed.insurance_type, "industrial");
    EXPECT_EQ(listed.entry_type, "personal_return");
    EXPECT_EQ(listed.paid_amount, 3'000);
    EXPECT_EQ(listed.year_month, "2025-03");
    // The detail code joins the insurance type and the entry type with an underscore, here
    // "industrial" and "personal_return".
    EXPECT_EQ(audit_rows_after(1).front(),
              (AuditRow{"manual_payment_created", "manual_payment", march_first, "industrial_personal_return"}));
    EXPECT_EQ(audit_rows_after(2).front(),
              (AuditRow{"manual_payment_created", "manual_payment", april, "employment_payment"}));

    repo().delete_manual_insurance_payment(april);
    EXPECT_EQ(audit_rows().back(), (AuditRow{"manual_payment_deleted", "manual_payment", april, "cancelled"}));
    EXPECT_CODE(repo().delete_manual_insurance_payment(april), "manual_payment_not_found");
}

TEST_F(LedgerStoreTest, OpeningBalanceValuesAreCheckedBeforeTheDatabase)
{
    const std::int64_t id = add_instructor();
    const std::int64_t other = add_instructor("나", "800202-1111111");
    // The month is the same for every entry, so the cases differ only in instructor and amounts.
    const auto entry = [](std::int64_t instructor, std::int64_t employment, std::int64_t industrial) {
        return OpeningBalanceEntry{.instructor_id = instructor,
                                   .as_of_month = month("2025-02"),
                                   .employment_balance = employment,
                                   .industrial_balance = industrial};
    };
    struct Case {
        std::string name;
        std::vector<OpeningBalanceEntry> values;
        std::string source;
        std::string code;
    };
    // The amount limit is 2,000,000,000 either way and inclusive: one more is refused here, and
    // the exact limits are accepted below. A single zero amount is fine, but an entry with both at
    // zero is refused and takes the valid entry beside it down too.
    const std::vector<Case> cases = {
        {"unknown source", {entry(id, 1, 0)}, "import", "opening_balance_source_invalid"},
        {"empty", {}, "excel", "opening_balance_rows_missing"},
        {"same instructor twice", {entry(id, 1, 0), entry(id, 2, 0)}, "excel", "opening_balance_instructor_duplicated"},
        {"no instructor id", {entry(0, 1, 0)}, "excel", "opening_balance_invalid"},
        {"too large", {entry(id, 2'000'000'001, 0)}, "excel", "opening_balance_amount_invalid"},
        {"too small", {entry(id, 0, -2'000'000'001)}, "excel", "opening_balance_amount_invalid"},
        {"both zero", {entry(other, 5, 0), entry(id, 0, 0)}, "excel", "opening_balance_zero"},
        {"unknown instructor", {entry(id, 1, 0), entry(other + 1, 1, 0)}, "excel", "instructor_not_found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_CODE(repo().save_opening_balances_bulk(c.values, c.source), c.code);
        EXPECT_EQ(row_count("opening_balances"), 0);
    }

    // Saved with other first, so ids[0] must belong to other, while the listing at the end puts id
    // first. Returned ids follow the input and the listing does not.
    const auto ids = repo().save_opening_balances_bulk(
        std::vector{entry(other, 0, -2'000'000'000), entry(id, 2'000'000'000, 0)}, "excel");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(repo().get_opening_balance(other)->id, ids[0]);
    EXPECT_EQ(repo().get_opening_balance(id)->employment_balance, 2'000'000'000);
    EXPECT_EQ(repo().get_opening_balance(id)->source, "excel");
    std::vector<std::int64_t> listed;
    for (const auto& balance : repo().list_opening_balances())
        listed.push_back(balance.instructor_id);
    EXPECT_EQ(listed, (std::vector{id, other}));
}

// Saving again for the same instructor overwrites the one balance row, keeping its id and
// created_at while month, amounts and source change. The second save is audited as an update, with
// the new source as its detail.
TEST_F(LedgerStoreTest, OpeningBalanceIsReplaceableUntilSomethingIsBooked)
{
    const std::int64_t id = add_instructor();
    const std::int64_t created = repo().save_opening_balance(id, month("2024-12"), 10'000, -2'000);
    const auto before = *repo().get_opening_balance(id);
    const std::int64_t replaced = repo().save_opening_balance(id, month("2025-01"), 0, 4'000, "excel");

    EXPECT_EQ(replaced, created);
    const auto after = *repo().get_opening_balance(id);
    EXPECT_EQ(after.as_of_month, "2025-01");
    EXPECT_EQ(after.employment_balance, 0);
    EXPECT_EQ(after.industrial_balance, 4'000);
    EXPECT_EQ(after.source, "excel");
    EXPECT_EQ(after.created_at, before.created_at);
    EXPECT_EQ(audit_rows_after(1), (std::vector<AuditRow>{
                                       {"opening_balance_created", "opening_balance", created, "manual"},
                                       {"opening_balance_updated", "opening_balance", created, "excel"},
                                   }));

    // One line after the balance month is enough to lock the balance against both replacement and
    // deletion.
    repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-02", 100)});
    EXPECT_CODE(repo().save_opening_balance(id, month("2025-01"), 1, 1), "opening_balance_locked");
    EXPECT_CODE(repo().delete_opening_balance(id), "opening_balance_locked");
    EXPECT_EQ(repo().get_opening_balance(id)->industrial_balance, 4'000);
}

TEST_F(LedgerStoreTest, OpeningBalanceIsDeletedOnlyOnACleanHistory)
{
    const std::int64_t id = add_instructor();
    EXPECT_CODE(repo().delete_opening_balance(id), "opening_balance_missing");
    const std::int64_t balance = repo().save_opening_balance(id, month("2024-12"), 1, 0);

    repo().delete_opening_balance(id);

    EXPECT_EQ(repo().get_opening_balance(id), std::nullopt);
    // The detail of this event is the source of the deleted balance, unlike payment lines and
    // manual entries, whose deletion is recorded as "cancelled".
    EXPECT_EQ(audit_rows().back(), (AuditRow{"opening_balance_deleted", "opening_balance", balance, "manual"}));

    // The line lies after 2024-12, so the dates do not conflict. The refusal comes from having any
    // booking before a first balance, and its code differs from the locked one, which needs an
    // existing balance.
    repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-02", 100)});
    EXPECT_CODE(repo().save_opening_balance(id, month("2024-12"), 1, 0), "opening_balance_requires_clean_history");
}

// A notice from a replaced batch does not count as history, while an imported notice or a manual
// entry does. The saves at the end show the consequence: the first instructor may still get an
// opening balance, the second may not.
TEST_F(LedgerStoreTest, InsuranceHistoryCountsOnlyNoticesOfImportedBatches)
{
    const std::int64_t replaced_only = add_instructor("가", "900101-1234567");
    const std::int64_t imported = add_instructor("나", "800202-1111111");
    const std::int64_t manual_only = add_instructor("다", "700303-2222222");
    add_notice_batch("employment", "2025-03", {replaced_only}, NoticeBatchStatus::replaced);
    add_notice_batch("industrial", "2025-03", {imported});
    manual_entry(manual_only, "2025-03");

    EXPECT_FALSE(repo().has_insurance_history(replaced_only));
    EXPECT_TRUE(repo().has_insurance_history(imported));
    EXPECT_TRUE(repo().has_insurance_history(manual_only));
    // Read for many at once, in the order asked, an unknown id having none.
    EXPECT_EQ(repo().have_insurance_history(std::vector<std::int64_t>{manual_only, 999, replaced_only, imported}),
              (std::vector<bool>{true, false, false, true}));
    repo().save_opening_balance(replaced_only, month("2025-02"), 1, 0);
    EXPECT_CODE(repo().save_opening_balance(imported, month("2025-02"), 1, 0),
                "opening_balance_requires_clean_history");
}

// Everything the refused writes act on is created before close_month, since these setup steps
// themselves write to 2025-03 and would be refused afterwards.
TEST_F(LedgerStoreTest, AClosedMonthRefusesEveryWriteThatTouchesIt)
{
    const std::int64_t id = add_instructor("가", "900101-1234567");
    // Has no bookings, so the refusal of its balance can only be due to the closed month and not
    // to an existing history.
    const std::int64_t clean = add_instructor("나", "800202-1111111");
    const std::int64_t balanced_in_march = add_instructor("다", "700303-2222222");
    repo().save_opening_balance(balanced_in_march, month("2025-03"), 1, 0);
    const auto line = repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 100)}).at(0);
    const std::int64_t entry = manual_entry(id, "2025-03");
    const std::int64_t rate = repo().add_expense_rate(domain::ExpenseRate::parse("0.3"), month("2025-01"));
    close_month("2025-03");

    // Each write is valid apart from the closed month. Moving a balance to the open month 2025-02
    // is still refused, because the month it leaves is closed as well. The lambdas capture locals
    // by reference and must run within this test.
    const std::vector<std::pair<std::string, std::function<void()>>> writes = {
        {"save lines", [&] { repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 1)}); }},
        {"cancel a line", [&] { repo().delete_monthly_payment(line); }},
        {"save a manual entry", [&] { manual_entry(id, "2025-03"); }},
        {"cancel a manual entry", [&] { repo().delete_manual_insurance_payment(entry); }},
        {"balance as of the month", [&] { repo().save_opening_balance(clean, month("2025-03"), 1, 0); }},
        {"move a balance out of the month",
         [&] { repo().save_opening_balance(balanced_in_march, month("2025-02"), 1, 0); }},
        {"delete a balance of the month", [&] { repo().delete_opening_balance(balanced_in_march); }},
        {"record the report", [&] { record_report("2025-03", rate); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        EXPECT_CODE(write(), "month_is_closed");
    }

    // The closing covers one month only: the same kinds of write go through for 2025-04.
    repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-04", 1)});
    manual_entry(id, "2025-04");
    record_report("2025-04", rate);
}

} // namespace
} // namespace orvane::storage::testing
