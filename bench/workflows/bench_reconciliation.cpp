// The reconciliation reads against the bare SQL they need (the floor): a
// register of 5,000 instructors with 36 months of payment lines, one
// employment and one industrial batch per month linked by ledger number,
// manual entries and opening balances. Balances for everyone, one
// instructor's history and one month's check each run beside the same
// instructor SELECT and grouped queries stepped to the end without anything
// built from them. Rounds alternate the two sides so that machine noise falls
// on both; ratios are of the medians.

#include "storage/crypto.h"
#include "storage/repository.h"
#include "support/measure.h"
#include "workflows/balances.h"
#include "workflows/monthly_check.h"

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

constexpr int INSTRUCTORS = 5000;
constexpr int MONTHS = 36;
constexpr int ROUNDS = 7;

std::string month_text(int index)
{
    return domain::YearMonth(2023 + index / 12, 1 + index % 12).text();
}

void fill_register(const storage::InsuranceRepository& repository)
{
    repository.transaction([&](storage::Connection& connection) {
        const auto& protector = repository.protector();
        auto instructor = connection.prepare(
            "INSERT INTO instructors (name_encrypted, resident_number_encrypted, birth_date_encrypted,"
            " employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version,"
            " course, occupation_code, qualification_date, contract_start, employment_insured, industrial_insured,"
            " status, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '방과후 영어', 951, '2020-03-02',"
            " '2022-03-01', 1, 1, 'active', ?7, ?7)");
        const std::string now = storage::utc_now_text();
        for (int i = 0; i < INSTRUCTORS; ++i) {
            instructor.reset();
            instructor.bind(1, protector.protect("강사" + std::to_string(i)))
                .bind(2, protector.protect("900101-" + std::to_string(1'000'000 + i)))
                .bind(3, protector.protect("1990-01-01"))
                .bind(4, protector.protect("E" + std::to_string(i)))
                .bind(5, protector.protect("I" + std::to_string(i)))
                .bind(6, protector.version())
                .bind(7, now)
                .run();
        }

        auto payment = connection.prepare(
            "INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount, employment_deduction,"
            " industrial_deduction, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");
        auto batch = connection.prepare(
            "INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count,"
            " unmatched_count, status, imported_at) VALUES (?1, ?2, ?3, ?4, ?4, 0, 'imported', ?5)");
        auto employment = connection.prepare(
            "INSERT INTO employment_notices (import_batch_id, instructor_id, year_month, assessed_worker_unemployment,"
            " assessed_employer_unemployment, assessed_employer_stability_training, assessed_total,"
            " reassessed_worker_unemployment, reassessed_employer_unemployment, reassessed_employer_stability_training,"
            " reassessed_total, settlement_remuneration_total, settlement_worker_unemployment,"
            " settlement_employer_unemployment, settlement_employer_stability_training, settlement_total,"
            " insurance_worker_unemployment, insurance_employer_unemployment, insurance_employer_stability_training,"
            " insurance_total, worker_ledger_no_fingerprint, created_at, adjusted_worker_paid_amount)"
            " VALUES (?1, ?2, ?3, ?4, ?4, 0, ?5, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?4, ?4, 0, ?5, ?6, ?7, ?8)");
        auto industrial = connection.prepare(
            "INSERT INTO industrial_notices (import_batch_id, instructor_id, year_month, assessed_premium,"
            " reassessed_premium, settlement_remuneration_total, settlement_premium, insurance_total,"
            " worker_ledger_no_fingerprint, created_at) VALUES (?1, ?2, ?3, ?4, 0, 0, 0, ?4, ?5, ?6)");
        auto manual = connection.prepare(
            "INSERT INTO manual_insurance_payments (instructor_id, year_month, insurance_type, entry_type, paid_amount,"
            " created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");

        for (int m = 0; m < MONTHS; ++m) {
            const std::string month = month_text(m);
            std::int64_t batch_ids[2] = {};
            for (int kind = 0; kind < 2; ++kind) {
                batch.reset();
                batch.bind(1, kind == 0 ? "employment" : "industrial")
                    .bind(2, month)
                    .bind(3, Bytes(32, static_cast<std::uint8_t>(m * 2 + kind)))
                    .bind(4, INSTRUCTORS)
                    .bind(5, now)
                    .run();
                batch_ids[kind] = connection.last_insert_rowid();
            }
            for (int i = 0; i < INSTRUCTORS; ++i) {
                const std::int64_t id = i + 1;
                const std::int64_t gross = 1'000'000 + 1000 * ((i * 7 + m) % 50);
                const std::int64_t employment_deduction = gross * 8 / 1000;
                const std::int64_t industrial_deduction = gross * 7 / 1000;
                payment.reset();
                payment.bind(1, id)
                    .bind(2, month)
                    .bind(3, gross)
                    .bind(4, employment_deduction)
                    .bind(5, industrial_deduction)
                    .bind(6, now)
                    .run();

                Bytes fingerprint(32, 0);
                fingerprint[0] = static_cast<std::uint8_t>(i & 0xFF);
                fingerprint[1] = static_cast<std::uint8_t>(i >> 8);
                employment.reset();
                employment.bind(1, batch_ids[0])
                    .bind(2, id)
                    .bind(3, month)
                    .bind(4, employment_deduction)
                    .bind(5, 2 * employment_deduction)
                    .bind(6, fingerprint)
                    .bind(7, now)
                    .bind(8, i % 97 == 0 ? std::optional<std::int64_t>(employment_deduction + 10)
                                         : std::optional<std::int64_t>());
                employment.run();
                industrial.reset();
                industrial.bind(1, batch_ids[1])
                    .bind(2, id)
                    .bind(3, month)
                    .bind(4, 2 * industrial_deduction + 1)
                    .bind(5, fingerprint)
                    .bind(6, now)
                    .run();

                if ((i + m) % 6 == 0) {
                    manual.reset();
                    manual.bind(1, id)
                        .bind(2, month)
                        .bind(3, (i + m) % 12 == 0 ? "employment" : "industrial")
                        .bind(4, m % 2 == 0 ? "payment" : "personal_return")
                        .bind(5, 500 + i % 300)
                        .bind(6, now)
                        .run();
                }
            }
        }

        auto opening = connection.prepare(
            "INSERT INTO opening_balances (instructor_id, as_of_month, employment_balance, industrial_balance, source,"
            " created_at, updated_at) VALUES (?1, '2022-12', ?2, ?3, 'excel', ?4, ?4)");
        for (int i = 0; i < INSTRUCTORS; i += 5) {
            opening.reset();
            opening.bind(1, i + 1).bind(2, 1000 - i).bind(3, i % 3 == 0 ? 0 : 250).bind(4, now).run();
        }
        auto rate =
            connection.prepare("INSERT INTO expense_rates (rate, effective_from_month, note, created_at, updated_at)"
                               " VALUES ('0.3', '2022-01', '', ?1, ?1)");
        rate.bind(1, now).run();
    });
}

// Steps every row of a query; the sum keeps the reads from being skipped.
std::int64_t drain(storage::Connection& connection, const std::string& sql,
                   const std::function<void(storage::Statement&)>& bind = {})
{
    auto statement = connection.prepare(sql);
    if (bind) {
        bind(statement);
    }
    std::int64_t rows = 0;
    while (statement.step()) {
        ++rows;
    }
    return rows;
}

const char* const INSTRUCTOR_SELECT =
    "SELECT id, name_encrypted, resident_number_encrypted, birth_date_encrypted,"
    " employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, course,"
    " occupation_code, qualification_date, contract_start, contract_end, employment_insured, industrial_insured,"
    " employment_loss_reported, status, created_at, updated_at FROM instructors ORDER BY id";

// The grouped reads: payments, worker amounts of both notice tables, manual
// entries, each grouped by `group` and filtered by `filter`.
std::int64_t drain_aggregates(storage::Connection& connection, const std::string& group, const std::string& filter,
                              const std::function<void(storage::Statement&)>& bind)
{
    const std::string where = filter.empty() ? "" : " WHERE " + filter;
    const std::string and_filter = filter.empty() ? "" : " AND " + filter;
    std::int64_t rows = drain(connection,
                              "SELECT " + group +
                                  ", SUM(n.employment_deduction), SUM(n.industrial_deduction)"
                                  " FROM monthly_payments n" +
                                  where + " GROUP BY " + group,
                              bind);
    rows += drain(connection,
                  "SELECT " + group +
                      ", SUM(COALESCE(n.adjusted_worker_paid_amount, n.insurance_worker_unemployment))"
                      " FROM employment_notices n JOIN import_batches b ON b.id = n.import_batch_id"
                      " AND b.status = 'imported' WHERE n.instructor_id IS NOT NULL" +
                      and_filter + " GROUP BY " + group,
                  bind);
    rows += drain(connection,
                  "SELECT " + group +
                      ", SUM(COALESCE(n.adjusted_worker_paid_amount, n.insurance_total / 2))"
                      " FROM industrial_notices n JOIN import_batches b ON b.id = n.import_batch_id"
                      " AND b.status = 'imported' WHERE n.instructor_id IS NOT NULL" +
                      and_filter + " GROUP BY " + group,
                  bind);
    rows += drain(connection,
                  "SELECT " + group + ", n.insurance_type, SUM(n.paid_amount) FROM manual_insurance_payments n" +
                      where + " GROUP BY " + group + ", n.insurance_type",
                  bind);
    return rows;
}

struct Comparison {
    double ours = 0;
    double floor = 0;
    double ratio() const { return ours / floor; }
};

Comparison compare(const std::function<void()>& ours, const std::function<void()>& floor)
{
    ours();
    floor();
    std::vector<double> our_times;
    std::vector<double> floor_times;
    for (int round = 0; round < ROUNDS; ++round) {
        our_times.push_back(seconds_of(ours));
        floor_times.push_back(seconds_of(floor));
    }
    return {median(our_times), median(floor_times)};
}

} // namespace

int main()
{
    const ScratchFolder folder;
    const storage::InsuranceRepository repository(
        folder.path() / "data.db",
        std::make_shared<storage::UserKeyFileProtector>(folder.path() / "key" / "field.key"));
    repository.initialize();
    std::printf("generating %d instructors x %d months...\n", INSTRUCTORS, MONTHS);
    std::fflush(stdout);
    fill_register(repository);

    std::int64_t sink = 0;
    const Comparison balances =
        compare([&] { sink += static_cast<std::int64_t>(workflows::summarize_instructor_balances(repository).size()); },
                [&] {
                    storage::Connection connection = repository.connect();
                    sink += drain(connection, INSTRUCTOR_SELECT);
                    sink += drain_aggregates(connection, "n.instructor_id", "", {});
                    sink +=
                        drain(connection, "SELECT instructor_id, as_of_month, employment_balance, industrial_balance"
                                          " FROM opening_balances");
                });

    const std::int64_t one = INSTRUCTORS / 2 + 1;
    const auto bind_instructor = [&](storage::Statement& statement) { statement.bind(1, one); };
    const Comparison history = compare(
        [&] {
            sink += static_cast<std::int64_t>(workflows::list_instructor_insurance_history(repository, one).size());
        },
        [&] {
            storage::Connection connection = repository.connect();
            sink += drain(connection, "SELECT id FROM instructors WHERE id = ?1", bind_instructor);
            sink += drain_aggregates(connection, "n.year_month", "n.instructor_id = ?1", bind_instructor);
            sink +=
                drain(connection, "SELECT as_of_month FROM opening_balances WHERE instructor_id = ?1", bind_instructor);
        });

    const domain::YearMonth target(2024, 6);
    const auto bind_month = [&](storage::Statement& statement) { statement.bind(1, target.text()); };
    const Comparison check = compare(
        [&] { sink += static_cast<std::int64_t>(workflows::run_monthly_check(repository, target).findings.size()); },
        [&] {
            storage::Connection connection = repository.connect();
            sink += drain(connection, INSTRUCTOR_SELECT);
            sink += drain_aggregates(connection, "n.instructor_id", "n.year_month = ?1", bind_month);
            sink += drain(connection, "SELECT instructor_id FROM opening_balances WHERE as_of_month >= ?1", bind_month);
            sink += drain(connection, "SELECT id FROM monthly_reports WHERE year_month = ?1", bind_month);
            sink += drain(connection,
                          "SELECT insurance_type, COUNT(*), SUM(unmatched_count) FROM import_batches"
                          " WHERE year_month = ?1 AND status = 'imported' GROUP BY insurance_type",
                          bind_month);
            sink += drain(connection, "SELECT id, rate, effective_from_month, effective_to_month FROM expense_rates");
        });

    std::printf("balances: %.1f ms (floor %.1f ms)\n", balances.ours * 1e3, balances.floor * 1e3);
    std::printf("history: %.2f ms (floor %.2f ms)\n", history.ours * 1e3, history.floor * 1e3);
    std::printf("monthly check: %.1f ms (floor %.1f ms)\n", check.ours * 1e3, check.floor * 1e3);
    std::printf("(rows read %lld)\n", static_cast<long long>(sink));
    std::printf("RESULT reconciliation history_floor_ratio=%.2f\n", history.ratio());
    std::printf("RESULT reconciliation balances_floor_ratio=%.2f check_floor_ratio=%.2f\n", balances.ratio(),
                check.ratio());
    return 0;
}
