#include "support/register_builder.h"

#include "domain/values.h"
#include "storage/crypto.h"
#include "storage/notice_store.h"

#include <optional>
#include <string>

namespace orvane::bench {

namespace {

std::string month_text(int index)
{
    return domain::YearMonth(2023 + index / 12, 1 + index % 12).text();
}

} // namespace

void fill_register(const storage::InsuranceRepository& repository, RegisterSize size)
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
        for (int i = 0; i < size.instructors; ++i) {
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
        auto manual = connection.prepare(
            "INSERT INTO manual_insurance_payments (instructor_id, year_month, insurance_type, entry_type, paid_amount,"
            " created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)");

        for (int m = 0; m < size.months; ++m) {
            const std::string month = month_text(m);
            const domain::YearMonth year_month = domain::YearMonth::parse(month);
            std::optional<storage::NoticeRowWriter> writers[2];
            for (int kind = 0; kind < 2; ++kind) {
                const storage::InsuranceType insurance =
                    kind == 0 ? storage::InsuranceType::EMPLOYMENT : storage::InsuranceType::INDUSTRIAL;
                const Bytes file_fingerprint(32, static_cast<std::uint8_t>(m * 2 + kind));
                const std::int64_t batch_id =
                    storage::insert_notice_batch(connection, {
                                                                 .insurance = insurance,
                                                                 .year_month = year_month,
                                                                 .file_fingerprint = file_fingerprint,
                                                                 .row_count = size.instructors,
                                                                 .matched_count = size.instructors,
                                                                 .imported_at = now,
                                                             });
                writers[kind].emplace(connection, insurance, batch_id, year_month, now);
            }
            for (int i = 0; i < size.instructors; ++i) {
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
                const std::int64_t employment_amounts[] = {
                    employment_deduction, employment_deduction, 0, 2 * employment_deduction, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    employment_deduction, employment_deduction, 0, 2 * employment_deduction};
                writers[0]->insert_row({
                    .instructor_id = id,
                    .amounts = employment_amounts,
                    .adjusted_worker_paid_amount = i % 97 == 0 ? std::optional<std::int64_t>(employment_deduction + 10)
                                                               : std::optional<std::int64_t>(),
                    .worker_ledger_no_fingerprint = fingerprint,
                });
                const std::int64_t industrial_total = 2 * industrial_deduction + 1;
                const std::int64_t industrial_amounts[] = {industrial_total, 0, 0, 0, industrial_total};
                writers[1]->insert_row(
                    {.instructor_id = id, .amounts = industrial_amounts, .worker_ledger_no_fingerprint = fingerprint});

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
        for (int i = 0; i < size.instructors; i += 5) {
            opening.reset();
            opening.bind(1, i + 1).bind(2, 1000 - i).bind(3, i % 3 == 0 ? 0 : 250).bind(4, now).run();
        }
        auto rate =
            connection.prepare("INSERT INTO expense_rates (rate, effective_from_month, note, created_at, updated_at)"
                               " VALUES ('0.3', '2022-01', '', ?1, ?1)");
        rate.bind(1, now).run();
    });
}

} // namespace orvane::bench
