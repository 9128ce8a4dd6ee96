/*
 * Shared helpers for the store tests: builders for domain values with fixed defaults, and a
 * fixture with a fresh repository per test. SetUp() must have run before the other fixture
 * methods, since they reach the database through repo(). Helpers that write notice batches and
 * reports do all their work in one write session and commit at the end. The query helpers open a
 * connection of their own for each call, so they see only committed data.
 */
#include "store_fixture.h"

#include "storage/crypto.h"
#include "storage/notice_store.h"
#include "support/field_protector.h"
#include "support/register_rows.h"

#include <ostream>

namespace orvane::storage::testing {

// Lets a failed comparison print a row as readable text, with "-" for a missing entity id, as in
// "type/entity/-/code".
std::ostream& operator<<(std::ostream& out, const AuditRow& row)
{
    out << row.event_type << '/' << row.entity_type << '/';
    if (row.entity_id)
        out << *row.entity_id;
    else
        out << "-";
    return out << '/' << row.detail_code;
}

// Only the name, resident number and occupation vary. The birth date stays 1 January 1990 whatever
// resident number is passed, so the two need not agree.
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

// The three amounts are all plain integers in the order gross, employment, industrial, so the
// compiler will not notice if a caller swaps them.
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

void StoreTest::SetUp()
{
    // Database and key file lie in separate folders of the test's own directory, so each test
    // starts with an empty register.
    repository_.emplace(dir_ / "data" / "data.db", orvane::testing::field_protector(dir_ / "key" / "field.key"));
    repo().initialize();
}

std::int64_t StoreTest::add_instructor(const std::string& name, const std::string& resident)
{
    // The occupation is left to make_profile's default.
    return repo().create_instructor_profile(make_profile(name, resident));
}

void StoreTest::close_month(const std::string& year_month)
{
    Connection connection = repo().connect();
    // The full qualification is needed: inside this method the bare name would find the member,
    // which takes no connection.
    orvane::testing::close_month(connection, year_month);
}

// Writes a batch with one row for each entry of row_instructors, where an empty entry stands for a
// row matched to no instructor. For {7, nullopt, 9} the batch records 3 rows, 2 of them matched.
// Status and rows go into the same session as the batch and are committed together.
std::int64_t StoreTest::add_notice_batch(const std::string& insurance_type, const std::string& year_month,
                                         const std::vector<std::optional<std::int64_t>>& row_instructors,
                                         NoticeBatchStatus status)
{
    std::int64_t matched = 0;
    for (const auto& instructor : row_instructors)
        matched += instructor ? 1 : 0;
    const auto row_total = static_cast<std::int64_t>(row_instructors.size());
    const InsuranceType insurance = domain::insurance_type_from_text(insurance_type);
    // The counter gives each batch different bytes, so that two batches do not look like the same
    // file. Only its low 8 bits are used, so values repeat after 256 batches.
    const Bytes file_fingerprint(32, static_cast<std::uint8_t>(next_fingerprint_++));
    WriteSession session = repo().write_session();
    const std::int64_t batch_id = insert_notice_batch(session, {
                                                                   .insurance = insurance,
                                                                   .year_month = month(year_month),
                                                                   .file_fingerprint = file_fingerprint,
                                                                   .row_count = row_total,
                                                                   .matched_count = matched,
                                                               });
    // The insert takes no status, so one other than imported is set in a second step.
    if (status != NoticeBatchStatus::imported)
        set_notice_batch_status(session, batch_id, status);
    NoticeRowWriter writer(session, insurance, batch_id, month(year_month));
    // Employment rows carry 17 amounts and the other kind 5, in fixed positions. In the employment
    // list the two 9000s add up to the 18000 at the end. All rows of a batch share the same
    // amounts.
    const std::vector<std::int64_t> amounts =
        insurance == InsuranceType::EMPLOYMENT
            ? std::vector<std::int64_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9000, 9000, 0, 18000}
            : std::vector<std::int64_t>{0, 0, 0, 0, 14000};
    std::uint8_t row_key = 0;
    for (const auto& instructor : row_instructors) {
        // The key is raised before use, so rows get 1, 2, 3 and so on, distinct within a batch of
        // up to 256 rows. It starts again with each batch, so the first rows of two batches have
        // the same fingerprint.
        const Bytes ledger_fingerprint(32, ++row_key);
        writer.insert_row(
            {.instructor_id = instructor, .amounts = amounts, .worker_ledger_no_fingerprint = ledger_fingerprint});
    }
    session.commit();
    return batch_id;
}

// Records a report whose figures agree with each other: 30% of 1,000,000 is 300,000, which leaves
// 700,000. The rate stays 0.3 whatever expense_rate_id refers to.
std::int64_t StoreTest::record_report(const std::string& year_month, std::int64_t expense_rate_id)
{
    WriteSession session = repo().write_session();
    // Comes before the insert and in its session, so the month's rule and the report are committed
    // together.
    InsuranceRepository::ensure_business_rule_v1(session, month(year_month));
    const std::int64_t id =
        InsuranceRepository::insert_monthly_report(session, MonthlyReportInsert{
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
    session.commit();
    return id;
}

std::vector<AuditRow> StoreTest::audit_rows()
{
    return audit_rows_after(0);
}

// skip counts rows in id order and is not an id. With 5 rows and a skip of 2 the last three are
// returned, so a test can note the count before an action and then read only what it added. A skip
// past the end gives an empty list.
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

// The query must name its result column "value". Only the first row is read, and a query without
// rows throws, so that it cannot be mistaken for a zero.
std::int64_t StoreTest::query_value(const std::string& sql)
{
    Connection connection = repo().connect();
    auto statement = connection.prepare(sql);
    if (!statement.step())
        throw std::runtime_error("no_row");
    return statement.column_int("value");
}

std::int64_t StoreTest::row_count(const std::string& table)
{
    // SQL cannot bind a table name as a parameter, so it is joined into the text; pass only names
    // written in the test itself.
    return query_value("SELECT COUNT(*) AS value FROM " + table);
}

void StoreTest::execute(const std::string& sql)
{
    Connection connection = repo().connect();
    connection.execute(sql);
}

} // namespace orvane::storage::testing
