/*
 * Fills a register with figures computed from the instructor and month indexes alone, so that
 * equal sizes give equal data from run to run. Instructors go in first, since the opening
 * balances, payments, notices and manual entries refer to them by id. Each month then opens its
 * two notice batches before one pass over the instructors writes their payment, notice and manual
 * rows together. Everything goes through a single write session, committed at the end.
 */
#include "support/register_builder.h"

#include "domain/values.h"
#include "storage/instructor_rows.h"
#include "storage/ledger_rows.h"
#include "storage/notice_store.h"

#include <optional>
#include <string>

namespace orvane::bench {

namespace {

// Counts months from January 2023: index 0 is 2023-01 and index 13 is 2024-02.
domain::YearMonth month_at(int index)
{
    return domain::YearMonth(2023 + index / 12, 1 + index % 12);
}

} // namespace

void fill_register(const storage::InsuranceRepository& repository, RegisterSize size)
{
    storage::WriteSession session = repository.write_session();
    storage::InsuranceRepository::add_expense_rate(session, domain::ExpenseRate::parse("0.3"),
                                                   domain::YearMonth(2022, 1));
    storage::InstructorRowWriter instructors(session, repository.protector());
    // Later rows name instructor i by the id i + 1, which relies on an empty table and on
    // inserting in this order.
    for (int i = 0; i < size.instructors; ++i) {
        instructors.insert({
            .name = "강사" + std::to_string(i),
            .resident_number = "900101-" + std::to_string(1'000'000 + i),
            .birth_date = "1990-01-01",
            .course = "방과후 영어",
            .occupation_code = 951,
            .qualification_date = "2020-03-02",
            .contract_start = "2022-03-01",
            .employment_worker_ledger_no = "E" + std::to_string(i),
            .industrial_worker_ledger_no = "I" + std::to_string(i),
            .employment_insured = true,
            .industrial_insured = true,
        });
    }

    storage::LedgerRowWriter ledger(session);
    for (int i = 0; i < size.instructors; i += 5) {
        // The balances are dated the month before the first payment. The employment one falls
        // below zero for later instructors (i = 1005 gives -5), and the industrial one is 0 for
        // every third of those chosen, so negative and zero balances both occur.
        ledger.insert_opening_balance({.instructor_id = i + 1,
                                       .as_of_month = domain::YearMonth(2022, 12),
                                       .employment_balance = 1000 - i,
                                       .industrial_balance = i % 3 == 0 ? 0 : 250},
                                      "excel");
    }

    for (int m = 0; m < size.months; ++m) {
        const domain::YearMonth year_month = month_at(m);
        // Optional, because a writer needs its batch's id and so can be made only after that batch
        // is inserted. Both stay open through the instructor loop, which writes to them in turn.
        std::optional<storage::NoticeRowWriter> writers[2];
        for (int kind = 0; kind < 2; ++kind) {
            const storage::InsuranceType insurance =
                kind == 0 ? storage::InsuranceType::EMPLOYMENT : storage::InsuranceType::INDUSTRIAL;
            // Gives each batch a fingerprint of its own: month 1's industrial file is filled with
            // 3. The byte wraps at 256, so the values stay distinct for up to 128 months.
            const Bytes file_fingerprint(32, static_cast<std::uint8_t>(m * 2 + kind));
            const std::int64_t batch_id =
                storage::insert_notice_batch(session, {
                                                          .insurance = insurance,
                                                          .year_month = year_month,
                                                          .file_fingerprint = file_fingerprint,
                                                          .row_count = size.instructors,
                                                          .matched_count = size.instructors,
                                                      });
            writers[kind].emplace(session, insurance, batch_id, year_month);
        }
        for (int i = 0; i < size.instructors; ++i) {
            const std::int64_t id = i + 1;
            // Spreads pay over 50 steps from 1,000,000 to 1,049,000: i = 3 in month 2 gives
            // 1,023,000. As a multiple of 1,000 it makes both deductions exact, here 8,184 and
            // 7,161.
            const std::int64_t gross = 1'000'000 + 1000 * ((i * 7 + m) % 50);
            const std::int64_t employment_deduction = gross * 8 / 1000;
            const std::int64_t industrial_deduction = gross * 7 / 1000;
            ledger.insert_payment({.instructor_id = id,
                                   .year_month = year_month,
                                   .gross_payment = domain::WonAmount(gross),
                                   .employment_deduction = domain::WonAmount(employment_deduction),
                                   .industrial_deduction = domain::WonAmount(industrial_deduction)});

            Bytes fingerprint(32, 0);
            // The low and high bytes of i keep the fingerprints distinct for up to 65,536
            // instructors: 300 gives 44 and 1. It depends on i alone, so an instructor has the
            // same one in each month and in both insurances.
            fingerprint[0] = static_cast<std::uint8_t>(i & 0xFF);
            fingerprint[1] = static_cast<std::uint8_t>(i >> 8);
            const std::int64_t employment_amounts[] = {
                employment_deduction, employment_deduction, 0, 2 * employment_deduction, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                employment_deduction, employment_deduction, 0, 2 * employment_deduction};
            // Every 97th instructor, starting with the first, gets an adjusted amount 10 above the
            // deduction, so that their balance does not simply cancel out; the others leave it
            // empty.
            writers[0]->insert_row({
                .instructor_id = id,
                .amounts = employment_amounts,
                .adjusted_worker_paid_amount = i % 97 == 0 ? std::optional<std::int64_t>(employment_deduction + 10)
                                                           : std::optional<std::int64_t>(),
                .worker_ledger_no_fingerprint = fingerprint,
            });
            // Odd on purpose of the halving: 7,161 gives 14,323, and half of that in integers is
            // 7,161 again, equal to the deduction.
            const std::int64_t industrial_total = 2 * industrial_deduction + 1;
            const std::int64_t industrial_amounts[] = {industrial_total, 0, 0, 0, industrial_total};
            writers[1]->insert_row(
                {.instructor_id = id, .amounts = industrial_amounts, .worker_ledger_no_fingerprint = fingerprint});

            // An instructor's turn comes every sixth month, alternating between the insurances: i
            // = 6 in month 0 is industrial, and in month 6 the sum is 12, which makes it
            // employment. The entry type follows the month's parity instead.
            if ((i + m) % 6 == 0) {
                ledger.insert_manual_entry({.instructor_id = id,
                                            .year_month = year_month,
                                            .insurance_type = (i + m) % 12 == 0 ? "employment" : "industrial",
                                            .entry_type = m % 2 == 0 ? "payment" : "personal_return",
                                            .paid_amount = domain::WonAmount(500 + i % 300)});
            }
        }
    }
    // Must come after the last row, as the whole fill is one transaction.
    session.commit();
}

} // namespace orvane::bench
