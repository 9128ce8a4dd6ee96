/*
 * Fills a fresh register for the workflow tests and reads single values back from it. SetUp must
 * run first, because the booking helpers and the raw SQL helpers all reach the database through
 * repo(). Instructors, payments, manual entries, opening balances and rates go in through the
 * repository's own methods. Month closings and notice batches are inserted by SQL on a connection
 * opened for that call, so they skip the workflows that would normally write them.
 */
#include "ledger_fixture.h"

#include "storage/test_protector.h"

namespace orvane::workflows::testing {

domain::YearMonth month(const std::string& text)
{
    return domain::YearMonth::parse(text);
}

void LedgerTest::SetUp()
{
    // The optional lets the repository be built here, once dir_ has a path to offer. dir_ is
    // declared before repository_, so the repository is destroyed first and the directory object
    // outlives it.
    repository_.emplace(dir_ / "data.db", storage::testing::reversible_protector());
    repository_->initialize();
}

// The birth date agrees with the first six digits of the resident number, so a test that changes
// one should change the other. Ledger numbers are left unset, which means that a notice row cannot
// match this instructor by number.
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
    // The bulk call takes a span, and this one covers just the local payment, which lives until
    // the call returns.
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

// Once this is booked, the monthly check for as_of_month no longer expects a payment line from the
// instructor.
void LedgerTest::opening(std::int64_t instructor_id, const std::string& as_of_month, std::int64_t employment,
                         std::int64_t industrial)
{
    repo().save_opening_balance(instructor_id, month(as_of_month), employment, industrial);
}

std::int64_t LedgerTest::add_rate(const std::string& rate, const std::string& from)
{
    return repo().add_expense_rate(domain::ExpenseRate::parse(rate), month(from));
}

// The month is bound as the text it came in, without passing through month(), so the caller must
// write it as in "2025-03". The flags and counts are all stored as 0.
void LedgerTest::close_month(const std::string& year_month)
{
    storage::Connection connection = repo().connect();
    connection
        .prepare("INSERT INTO monthly_closings (year_month, closed_at, report_generated, employment_notice_imported,"
                 " industrial_notice_imported, unmatched_count, unsettled_count, backup_completed)"
                 " VALUES (?1, ?2, 0, 0, 0, 0, 0, 0)")
        .bind(1, year_month)
        .bind(2, storage::utc_now_text())
        .run();
}

std::int64_t LedgerTest::add_batch(InsuranceType insurance, const std::string& year_month,
                                   const std::vector<StoredNoticeRow>& rows, const std::string& status,
                                   std::optional<std::int64_t> replaced_batch_id)
{
    std::int64_t matched = 0;
    for (const auto& row : rows) {
        // What counts is whether a link is present, not its value. Rows {nullopt, 100} and {7,
        // 10000} give matched 1, and the insert below derives unmatched as 2 - 1 = 1.
        matched += row.instructor_id ? 1 : 0;
    }
    const auto row_count = static_cast<std::int64_t>(rows.size());
    storage::Connection connection = repo().connect();
    // The file fingerprint is 32 copies of a counter that moves on with each batch, so batches in
    // one test look like different files. The counter is cut to one byte, so the pattern repeats
    // after 256 batches.
    connection
        .prepare(
            "INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count,"
            " unmatched_count, status, imported_at, replaced_batch_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bind(1, insurance_type_text(insurance))
        .bind(2, year_month)
        .bind(3, Bytes(32, static_cast<std::uint8_t>(next_fingerprint_++)))
        .bind(4, row_count)
        .bind(5, matched)
        .bind(6, row_count - matched)
        .bind(7, status)
        .bind(8, storage::utc_now_text())
        .bind(9, replaced_batch_id)
        .run();
    // Has to be read on the connection that did the insert and before the notice rows go in, since
    // SQLite keeps the last row id per connection and each later insert replaces it.
    const std::int64_t batch_id = connection.last_insert_rowid();
    // The other amount columns carry values the worker rule must not read.
    const char* sql = insurance == InsuranceType::EMPLOYMENT
                          ? "INSERT INTO employment_notices (import_batch_id, instructor_id, year_month,"
                            " assessed_worker_unemployment, assessed_employer_unemployment,"
                            " assessed_employer_stability_training, assessed_total, reassessed_worker_unemployment,"
                            " reassessed_employer_unemployment, reassessed_employer_stability_training,"
                            " reassessed_total, settlement_remuneration_total, settlement_worker_unemployment,"
                            " settlement_employer_unemployment, settlement_employer_stability_training,"
                            " settlement_total, insurance_worker_unemployment, insurance_employer_unemployment,"
                            " insurance_employer_stability_training, insurance_total, worker_ledger_no_fingerprint,"
                            " created_at, adjusted_worker_paid_amount) VALUES (?1, ?2, ?3, 7, 7, 7, 21, 5, 5, 5, 15,"
                            " 900000, 3, 3, 3, 9, ?4, 77, 55, 999, ?5, ?6, ?7)"
                          : "INSERT INTO industrial_notices (import_batch_id, instructor_id, year_month,"
                            " assessed_premium, reassessed_premium, settlement_remuneration_total, settlement_premium,"
                            " insurance_total, worker_ledger_no_fingerprint, created_at, adjusted_worker_paid_amount)"
                            " VALUES (?1, ?2, ?3, 7, 5, 900000, 3, ?4, ?5, ?6, ?7)";
    // Raised before use, so the first row gets 32 bytes of 1, the second 32 bytes of 2. It
    // restarts for every batch and distinguishes at most 256 rows.
    std::uint8_t row_key = 0;
    for (const auto& row : rows) {
        connection.prepare(sql)
            .bind(1, batch_id)
            .bind(2, row.instructor_id)
            .bind(3, year_month)
            .bind(4, row.amount)
            .bind(5, Bytes(32, ++row_key))
            .bind(6, storage::utc_now_text())
            .bind(7, row.adjusted)
            .run();
    }
    return batch_id;
}

// The query must name its result column "value" and give a row; only the first row is read.
// COUNT(*) and COALESCE(MAX(id), 0) fit, since an aggregate without GROUP BY gives a row even for
// an empty table.
std::int64_t LedgerTest::query_int(const std::string& sql)
{
    storage::Connection connection = repo().connect();
    auto statement = connection.prepare(sql);
    statement.step();
    return statement.column_int("value");
}

// Callers may pass several statements separated by semicolons.
void LedgerTest::execute(const std::string& sql)
{
    storage::Connection connection = repo().connect();
    connection.execute(sql);
}

} // namespace orvane::workflows::testing
