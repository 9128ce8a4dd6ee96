// The register stores against the bare SQLite work underneath them:
// listing 5,000 instructors (five unprotect calls each) against the same
// SELECT without unprotecting, and saving 5,000 payment lines against the
// same INSERTs in one transaction. Rounds alternate between the two sides so
// that machine noise falls on both; the ratios are of the medians.

#include "storage/crypto.h"
#include "storage/instructor_protection.h"
#include "storage/repository.h"
#include "support/measure.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using bench::median;
using bench::ScratchFolder;
using bench::seconds_of;
using namespace orvane::storage;

// Stays far below the point where 1'000'000 + i would need an eighth digit, so the generated
// numbers keep one length.
constexpr int INSTRUCTORS = 5000;
constexpr int LINES = 5000;
// Odd, like BULK_ROUNDS, so one measured round sits in the middle.
constexpr int LIST_ROUNDS = 7;
// Each round uses up two months, so nine rounds run from January 2025 to June 2026.
constexpr int BULK_ROUNDS = 9;

// Distinct people from a counter, the same on each run; the dates and the course are shared by
// all.
std::vector<domain::InstructorProfile> profiles()
{
    using namespace std::chrono;
    std::vector<domain::InstructorProfile> result;
    for (int i = 0; i < INSTRUCTORS; ++i) {
        char resident[16];
        // Gives 900101-1000000 for i = 0 and 900101-1004999 for the last: 14 characters and the
        // terminator, which fit in 16. The first six digits match birth_date below, so change the
        // two together.
        std::snprintf(resident, sizeof resident, "900101-%07d", 1'000'000 + i);
        result.push_back(domain::InstructorProfile{
            .name = "강사" + std::to_string(i),
            .resident_number = resident,
            .birth_date = 1990y / January / 1d,
            .course = "방과후 영어",
            .qualification_date = 2020y / March / 2d,
            .contract_start = 2025y / March / 1d,
            .employment_worker_ledger_no = "5550" + std::to_string(1'000'000 + i),
            .industrial_worker_ledger_no = "6660" + std::to_string(1'000'000 + i),
        });
    }
    return result;
}

// What list_instructors reads, without unprotecting anything.
struct RawInstructorRow {
    std::int64_t id;
    // Still protected, in the order of PROTECTED_INSTRUCTOR_COLUMNS.
    std::vector<Bytes> blobs;
    std::int64_t version;
    std::string course;
    std::int64_t occupation;
    std::optional<std::string> qualification, start, end;
    // Sum of three columns: it makes the loop read each of them, but no longer tells which one was
    // set.
    std::int64_t flags;
    std::string status, created, updated;
};

// Opens its connection and prepares the statement inside the timed call, then holds each row until
// the end, so the cost of building a full result counts too. The row count lets main check that
// nothing was left out.
std::size_t list_floor(const InsuranceRepository& repository)
{
    Connection connection = repository.connect();
    // Columns are fetched by name below, so each name used there has to be in this select list.
    auto statement = connection.prepare("SELECT " + instructor_select_list() + " FROM instructors ORDER BY id");
    std::vector<RawInstructorRow> rows;
    while (statement.step()) {
        RawInstructorRow row{.id = statement.column_int("id")};
        for (const auto column : PROTECTED_INSTRUCTOR_COLUMNS)
            row.blobs.push_back(statement.column_blob(column));
        row.version = statement.column_int("encryption_version");
        row.course = statement.column_text("course");
        row.occupation = statement.column_int("occupation_code");
        row.qualification = statement.column_optional_text("qualification_date");
        row.start = statement.column_text("contract_start");
        row.end = statement.column_optional_text("contract_end");
        row.flags = statement.column_int("employment_insured") + statement.column_int("industrial_insured") +
                    statement.column_int("employment_loss_reported");
        row.status = statement.column_text("status");
        row.created = statement.column_text("created_at");
        row.updated = statement.column_text("updated_at");
        rows.push_back(std::move(row));
    }
    return rows.size();
}

// One prepared INSERT serves all lines, and the commit falls inside the timed call.
void bulk_floor(const InsuranceRepository& repository, const std::vector<domain::MonthlyPayment>& payments)
{
    WriteSession session = repository.write_session();
    Connection& connection = session;
    // ?6 appears twice, so created_at and updated_at get the same time from one bind.
    auto insert = connection.prepare(
        "INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, employment_deduction,"
        " industrial_deduction, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
    for (const auto& payment : payments) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset; on the
        // first pass this changes nothing.
        insert.reset();
        insert.bind(1, payment.instructor_id)
            .bind(2, payment.year_month.text())
            .bind(3, payment.gross_payment.value())
            .bind(4, payment.employment_deduction.value())
            .bind(5, payment.industrial_deduction.value())
            .bind(6, session.now());
        insert.run();
    }
    session.commit();
}

std::vector<domain::MonthlyPayment> lines_for(const std::vector<std::int64_t>& ids, const domain::YearMonth& month)
{
    std::vector<domain::MonthlyPayment> payments;
    for (int i = 0; i < LINES; ++i) {
        payments.push_back(domain::MonthlyPayment{
            .instructor_id = ids[static_cast<std::size_t>(i) % ids.size()],
            .year_month = month,
            .gross_payment = domain::WonAmount(1'000'000 + i),
            .employment_deduction = domain::WonAmount(9'000),
            .industrial_deduction = domain::WonAmount(7'000),
        });
    }
    return payments;
}

} // namespace

int main()
{
    // Declared before the repository, so it is destroyed after it.
    ScratchFolder folder;
    const InsuranceRepository repository(folder.path() / "data" / "data.db",
                                         std::make_shared<UserKeyFileProtector>(folder.path() / "key" / "field.key"));
    repository.initialize();
    // Filling the table is left out of the timings.
    const auto ids = repository.create_instructor_profiles_bulk(profiles());

    std::vector<double> list_store, list_bare;
    for (int round = 0; round < LIST_ROUNDS; ++round) {
        std::size_t listed = 0;
        list_store.push_back(seconds_of([&] { listed = repository.list_instructors().size(); }));
        // Adds to the store's count, so a full round comes to 5,000 + 5,000 = 10,000.
        list_bare.push_back(seconds_of([&] { listed += list_floor(repository); }));
        // A short listing would look fast, so it ends the run before a RESULT line is printed.
        if (listed != 2 * ids.size())
            return EXIT_FAILURE;
    }

    std::vector<double> bulk_store, bulk_bare;
    domain::YearMonth month(2025, 1);
    for (int round = 0; round < BULK_ROUNDS; ++round) {
        // Each side gets a month of its own, so the bare INSERTs never meet lines the store has
        // just saved: round 0 takes January for the store and February for the other. Both sets
        // are built before the clock starts.
        const auto store_lines = lines_for(ids, month);
        month = month.next();
        const auto bare_lines = lines_for(ids, month);
        month = month.next();
        bulk_store.push_back(seconds_of([&] { repository.save_monthly_payments_bulk(store_lines); }));
        bulk_bare.push_back(seconds_of([&] { bulk_floor(repository, bare_lines); }));
    }

    // Store over bare: 1.00 means no added cost, 2.00 twice the time.
    const double list_ratio = median(list_store) / median(list_bare);
    const double bulk_ratio = median(bulk_store) / median(bulk_bare);
    std::printf("list_instructors %d rows: store %.1f ms, bare SELECT %.1f ms (medians of %d)\n", INSTRUCTORS,
                median(list_store) * 1e3, median(list_bare) * 1e3, LIST_ROUNDS);
    std::printf("save_monthly_payments_bulk %d lines: store %.1f ms, bare INSERTs %.1f ms (medians of %d)\n", LINES,
                median(bulk_store) * 1e3, median(bulk_bare) * 1e3, BULK_ROUNDS);
    std::printf("RESULT stores list_floor_ratio=%.2f bulk_floor_ratio=%.2f\n", list_ratio, bulk_ratio);
    return EXIT_SUCCESS;
}
