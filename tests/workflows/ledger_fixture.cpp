/*
 * Builds the small worlds that the workflow tests run against: a new database file per test
 * object, then instructors, payments, manual entries, opening balances, rates, closed months and
 * notice batches booked into it. SetUp must run first, because each later helper reaches the
 * database through the repository it creates. Most helpers turn plain strings and integers into
 * domain types and hand them to the repository, so its own checks still apply. Notice batches take
 * another path and are written through the notice store in a single write session, which lets a
 * test choose a status or a replaced batch without running an approval.
 */
#include "ledger_fixture.h"

#include "storage/notice_store.h"
#include "storage/test_protector.h"
#include "support/register_rows.h"

namespace orvane::workflows::testing {

// Lets tests write months as "2025-03"; parsing is left to YearMonth, so the text has to be in the
// form that it accepts.
domain::YearMonth month(const std::string& text)
{
    return domain::YearMonth::parse(text);
}

void LedgerTest::SetUp()
{
    // The repository sits in an optional because its path depends on dir_, and repo() dereferences
    // it unchecked. A derived fixture that overrides SetUp has to call this one before it books
    // anything.
    repository_.emplace(dir_ / "data.db", storage::testing::reversible_protector());
    repository_->initialize();
}

// Both worker ledger numbers are left unset here, so a test that needs one edits the returned form
// before passing it to add_instructor.
storage::InstructorCreate LedgerTest::instructor_form(const std::string& name) const
{
    return storage::InstructorCreate{
        .name = name,
        .resident_number = "900101-1234567",
        .birth_date = "1990-01-01",
        .course = "방과후 코딩",
        .occupation_code = 951,
        .qualification_date = "2020-03-02",
        .contract_start = "2024-03-01",
    };
}

std::int64_t LedgerTest::add_instructor(const std::string& name)
{
    return add_instructor(instructor_form(name));
}

std::int64_t LedgerTest::add_instructor(const storage::InstructorCreate& form)
{
    return repo().create_instructor(form);
}

void LedgerTest::pay(std::int64_t instructor_id, const std::string& year_month, std::int64_t employment,
                     std::int64_t industrial, std::int64_t gross)
{
    const domain::MonthlyPayment payment{
        .instructor_id = instructor_id,
        .year_month = month(year_month),
        .gross_payment = domain::WonAmount(gross),
        .employment_deduction = domain::WonAmount(employment),
        .industrial_deduction = domain::WonAmount(industrial),
    };
    // The bulk save takes a span, so the single payment is passed as a span of length one over the
    // local, which outlives the call.
    repo().save_monthly_payments_bulk(std::span(&payment, 1));
}

void LedgerTest::manual(std::int64_t instructor_id, const std::string& year_month, InsuranceType insurance,
                        const std::string& entry_type, std::int64_t amount)
{
    repo().save_manual_insurance_payment({
        .instructor_id = instructor_id,
        .year_month = month(year_month),
        .insurance_type = std::string(insurance_type_text(insurance)),
        .entry_type = entry_type,
        .paid_amount = domain::WonAmount(amount),
    });
}

// Balances go in as plain integers, not WonAmount, and may be negative: the query plan test books
// -100 for industrial.
void LedgerTest::opening(std::int64_t instructor_id, const std::string& as_of_month, std::int64_t employment,
                         std::int64_t industrial)
{
    repo().save_opening_balance(instructor_id, month(as_of_month), employment, industrial);
}

std::int64_t LedgerTest::add_rate(const std::string& rate, const std::string& from)
{
    return repo().add_expense_rate(domain::ExpenseRate::parse(rate), month(from));
}

void LedgerTest::close_month(const std::string& year_month)
{
    storage::Connection connection = repo().connect();
    orvane::testing::close_month(connection, year_month);
}

std::int64_t LedgerTest::add_batch(InsuranceType insurance, const std::string& year_month,
                                   const std::vector<StoredNoticeRow>& rows, storage::NoticeBatchStatus status,
                                   std::optional<std::int64_t> replaced_batch_id)
{
    // The batch header stores how many rows are linked, so the count has to be known before the
    // header is inserted. Rows {nullopt, 100} and {id, 10000} give row_count 2 and matched 1.
    std::int64_t matched = 0;
    for (const auto& row : rows) {
        matched += row.instructor_id ? 1 : 0;
    }
    const auto row_count = static_cast<std::int64_t>(rows.size());
    // All 32 bytes repeat one counter value, so batches of a test get different fingerprints: the
    // first is filled with 1, the second with 2. The cast wraps, and the 257th batch would repeat
    // the first.
    const Bytes file_fingerprint(32, static_cast<std::uint8_t>(next_fingerprint_++));
    storage::WriteSession session = repo().write_session();
    const std::int64_t batch_id = storage::insert_notice_batch(session, {
                                                                            .insurance = insurance,
                                                                            .year_month = month(year_month),
                                                                            .file_fingerprint = file_fingerprint,
                                                                            .row_count = row_count,
                                                                            .matched_count = matched,
                                                                            .replaced_batch_id = replaced_batch_id,
                                                                        });
    // The insert takes no status, so any status other than imported is set as a second step in the
    // same session.
    if (status != storage::NoticeBatchStatus::imported) {
        storage::set_notice_batch_status(session, batch_id, status);
    }
    storage::NoticeRowWriter writer(session, insurance, batch_id, month(year_month));
    std::uint8_t row_key = 0;
    // Only row.amount should reach the worker's figure. It sits 14th of 17 employment columns, the
    // insurance worker premium, and last of 5 industrial columns, the insurance total. The order
    // has to follow the writer's column order, or a filler value would be read instead.
    for (const auto& row : rows) {
        // The other amount columns carry values the worker rule must not read.
        const std::vector<std::int64_t> amounts =
            insurance == InsuranceType::EMPLOYMENT
                ? std::vector<std::int64_t>{7, 7, 7, 21, 5, 5, 5, 15, 900000, 3, 3, 3, 9, row.amount, 77, 55, 999}
                : std::vector<std::int64_t>{7, 5, 900000, 3, row.amount};
        // The counter is raised before use, so the first row is filled with 1, and rows of one
        // batch differ up to 255 rows.
        const Bytes ledger_fingerprint(32, ++row_key);
        writer.insert_row({.instructor_id = row.instructor_id,
                           .amounts = amounts,
                           .adjusted_worker_paid_amount = row.adjusted,
                           .worker_ledger_no_fingerprint = ledger_fingerprint});
    }
    session.commit();
    return batch_id;
}

// The SQL must name its result column "value" and yield a row, since the outcome of step() is not
// looked at. Aggregates such as COUNT(*) without GROUP BY yield one even on an empty table.
std::int64_t LedgerTest::query_int(const std::string& sql)
{
    storage::Connection connection = repo().connect();
    auto statement = connection.prepare(sql);
    statement.step();
    return statement.column_int("value");
}

// Runs SQL directly on a connection, past the repository's methods, so tests can create states the
// program itself would not, such as dropped triggers.
void LedgerTest::execute(const std::string& sql)
{
    storage::Connection connection = repo().connect();
    connection.execute(sql);
}

} // namespace orvane::workflows::testing
