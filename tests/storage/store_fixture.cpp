/*
 * Sets up a repository on a new database file for each test and supplies the values and rows the
 * tests start from. SetUp() has to run first, because the other members reach the database through
 * repo(). The raw helpers open a connection of their own for each call and write plain SQL, so the
 * repository's checks do not apply to them. record_report() instead goes through the repository's
 * transaction. The readers return committed rows for the tests to compare.
 */
#include "store_fixture.h"

#include "storage/crypto.h"
#include "support/field_protector.h"

#include <ostream>

namespace orvane::storage::testing {

// GoogleTest prints rows with this operator when a comparison fails. A row without an entity id
// shows a dash, as in "a/b/-/c", which keeps it apart from a row with id 0.
std::ostream& operator<<(std::ostream& out, const AuditRow& row)
{
    out << row.event_type << '/' << row.entity_type << '/';
    if (row.entity_id)
        out << *row.entity_id;
    else
        out << "-";
    return out << '/' << row.detail_code;
}

// The birth date stays 1990-01-01 whatever resident number is passed, so a test that depends on
// the birth date sets it afterwards. The qualification date is filled in because a 951 profile
// without one is refused.
domain::InstructorProfile make_profile(std::string name, std::string resident_number, domain::OccupationCode occupation)
{
    using namespace std::chrono;
    return domain::InstructorProfile{
        .name = std::move(name),
        .resident_number = std::move(resident_number),
        .birth_date = 1990y / January / 1d,
        .course = "방과후 영어",
        .occupation_code = occupation,
        .qualification_date = 2020y / March / 2d,
        .contract_start = 2025y / March / 1d,
    };
}

domain::MonthlyPayment make_payment(std::int64_t instructor_id, const std::string& year_month, std::int64_t gross,
                                    std::int64_t employment, std::int64_t industrial)
{
    return domain::MonthlyPayment{
        .instructor_id = instructor_id,
        .year_month = month(year_month),
        .gross_payment = domain::WonAmount(gross),
        .employment_deduction = domain::WonAmount(employment),
        .industrial_deduction = domain::WonAmount(industrial),
    };
}

domain::YearMonth month(const std::string& text)
{
    return domain::YearMonth::parse(text);
}

// The database and the field key get separate directories under the temporary one. repo()
// dereferences the optional, so it must not be called before emplace() has run.
void StoreTest::SetUp()
{
    repository_.emplace(dir_ / "data" / "data.db", orvane::testing::field_protector(dir_ / "key" / "field.key"));
    repo().initialize();
}

std::int64_t StoreTest::add_instructor(const std::string& name, const std::string& resident)
{
    return repo().create_instructor_profile(make_profile(name, resident));
}

// The row alone closes the month; its counters and flags stay 0. Payments and manual entries a
// test wants in that month have to be saved before this call, since the repository refuses them
// afterwards with month_is_closed.
void StoreTest::close_month(const std::string& year_month)
{
    Connection connection = repo().connect();
    connection
        .prepare("INSERT INTO monthly_closings (year_month, closed_at, report_generated, employment_notice_imported,"
                 " industrial_notice_imported, unmatched_count, unsettled_count, backup_completed)"
                 " VALUES (?1, ?2, 0, 0, 0, 0, 0, 0)")
        .bind(1, year_month)
        .bind(2, utc_now_text())
        .run();
}

std::int64_t StoreTest::add_notice_batch(const std::string& insurance_type, const std::string& year_month,
                                         const std::vector<std::optional<std::int64_t>>& row_instructors,
                                         const std::string& status)
{
    // The batch counters are derived from the rows to be written, so that they agree with each
    // other. For {5, nullopt} the batch gets row_count 2, matched_count 1 and unmatched_count 1.
    std::int64_t matched = 0;
    for (const auto& instructor : row_instructors)
        matched += instructor ? 1 : 0;
    const auto row_total = static_cast<std::int64_t>(row_instructors.size());
    Connection connection = repo().connect();
    // The file fingerprint is one counter value repeated 32 times: bytes of 1 for a test's first
    // batch, bytes of 2 for the second. The cast keeps the low eight bits, so the values stay
    // distinct for 256 batches.
    connection
        .prepare("INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count,"
                 " unmatched_count, status, imported_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bind(1, insurance_type)
        .bind(2, year_month)
        .bind(3, Bytes(32, static_cast<std::uint8_t>(next_fingerprint_++)))
        .bind(4, row_total)
        .bind(5, matched)
        .bind(6, row_total - matched)
        .bind(7, status)
        .bind(8, utc_now_text())
        .run();
    // Read before the notice inserts below, which run on the same connection and would replace the
    // last rowid.
    const std::int64_t batch_id = connection.last_insert_rowid();
    // Any type other than "employment" selects the industrial table. Both statements take the same
    // five parameters in the same order, so one chain of binds serves either. The employment
    // amounts add up as 9000 + 9000 + 0 = 18000.
    const char* sql = insurance_type == "employment"
                          ? "INSERT INTO employment_notices (import_batch_id, instructor_id, year_month,"
                            " assessed_worker_unemployment, assessed_employer_unemployment,"
                            " assessed_employer_stability_training, assessed_total, reassessed_worker_unemployment,"
                            " reassessed_employer_unemployment, reassessed_employer_stability_training,"
                            " reassessed_total, settlement_remuneration_total, settlement_worker_unemployment,"
                            " settlement_employer_unemployment, settlement_employer_stability_training,"
                            " settlement_total, insurance_worker_unemployment, insurance_employer_unemployment,"
                            " insurance_employer_stability_training, insurance_total, worker_ledger_no_fingerprint,"
                            " created_at) VALUES (?1, ?2, ?3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9000, 9000, 0,"
                            " 18000, ?4, ?5)"
                          : "INSERT INTO industrial_notices (import_batch_id, instructor_id, year_month,"
                            " assessed_premium, reassessed_premium, settlement_remuneration_total, settlement_premium,"
                            " insurance_total, worker_ledger_no_fingerprint, created_at)"
                            " VALUES (?1, ?2, ?3, 0, 0, 0, 0, 14000, ?4, ?5)";
    // Incremented before use, so a batch's first row gets bytes of 1, the next bytes of 2. It
    // restarts with each batch, so rows of different batches can share a ledger fingerprint.
    std::uint8_t row_key = 0;
    for (const auto& instructor : row_instructors) {
        connection.prepare(sql)
            .bind(1, batch_id)
            .bind(2, instructor)
            .bind(3, year_month)
            .bind(4, Bytes(32, ++row_key))
            .bind(5, utc_now_text())
            .run();
    }
    return batch_id;
}

// The business rule and the report are written in one transaction, so a refused report takes the
// rule with it. The totals satisfy the store's check: 1,000,000 at 0.3 gives 300,000 of expense
// and leaves 700,000. The applied rate is fixed, so the id passed in should belong to a rate of
// 0.3.
std::int64_t StoreTest::record_report(const std::string& year_month, std::int64_t expense_rate_id)
{
    return repo().transaction([&](Connection& connection) {
        InsuranceRepository::ensure_business_rule_v1_in_transaction(connection, month(year_month));
        return InsuranceRepository::insert_monthly_report(connection,
                                                          MonthlyReportInsert{
                                                              .year_month = month(year_month),
                                                              .expense_rate_id = expense_rate_id,
                                                              .applied_rate = domain::ExpenseRate::parse("0.3"),
                                                              .instructor_count = 1,
                                                              .total_gross_amount = domain::WonAmount(1'000'000),
                                                              .total_expense_amount = domain::WonAmount(300'000),
                                                              .total_report_amount = domain::WonAmount(700'000),
                                                              .template_version = 1,
                                                              .output_fingerprint = Bytes(32, 0xab),
                                                          });
    });
}

std::vector<AuditRow> StoreTest::audit_rows()
{
    return audit_rows_after(0);
}

// Ordering by id puts the rows in the order they were inserted. A test can note how many rows
// exist before an action and pass that number: with 5 rows and a skip of 3, the last 2 come back.
// A skip past the end gives an empty list.
std::vector<AuditRow> StoreTest::audit_rows_after(std::size_t skip)
{
    Connection connection = repo().connect();
    auto statement =
        connection.prepare("SELECT event_type, entity_type, entity_id, detail_code FROM audit_events ORDER BY id");
    std::vector<AuditRow> rows;
    while (statement.step()) {
        if (skip > 0) {
            --skip;
            continue;
        }
        rows.push_back(AuditRow{
            .event_type = statement.column_text("event_type"),
            .entity_type = statement.column_text("entity_type"),
            .entity_id = statement.column_optional_int("entity_id"),
            .detail_code = statement.column_text("detail_code"),
        });
    }
    return rows;
}

// Reads the first row only, and the query must name its column "value". A query without rows
// throws instead of returning a number that could pass for a result.
std::int64_t StoreTest::query_value(const std::string& sql)
{
    Connection connection = repo().connect();
    auto statement = connection.prepare(sql);
    if (!statement.step())
        throw std::runtime_error("no_row");
    return statement.column_int("value");
}

// SQL parameters cannot stand for table names, so the name is joined into the text and has to be a
// constant of the test.
std::int64_t StoreTest::row_count(const std::string& table)
{
    return query_value("SELECT COUNT(*) AS value FROM " + table);
}

void StoreTest::execute(const std::string& sql)
{
    Connection connection = repo().connect();
    connection.execute(sql);
}

} // namespace orvane::storage::testing
