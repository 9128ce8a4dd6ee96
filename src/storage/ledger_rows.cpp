/*
 * Turns payments, manual entries and opening balances into table rows, keeping one statement for
 * each of the three kinds. An insert gets its statement from prepared(), binds the values in
 * placeholder order, runs it and reads the new rowid. The connection is held by reference and has
 * to outlive the writer, while the time is copied once and stamps all rows alike.
 */
#include "storage/ledger_rows.h"

namespace orvane::storage {

LedgerRowWriter::LedgerRowWriter(WriteSession& session) : connection_(session), now_(session.now()) {}

// The SQL text matters only on the first call for a slot: later calls reset the kept statement and
// ignore `sql`, so one slot must stay with one text.
Statement& LedgerRowWriter::prepared(std::optional<Statement>& statement, std::string_view sql)
{
    if (statement)
        statement->reset();
    else
        statement.emplace(connection_.prepare(sql));
    return *statement;
}

std::int64_t LedgerRowWriter::insert_payment(const domain::MonthlyPayment& payment)
{
    // ?6 appears twice, so one bind fills both timestamps and seven columns need six binds.
    prepared(payment_, "INSERT INTO monthly_payments (instructor_id, year_month, gross_payment_amount,"
                       " employment_deduction, industrial_deduction, created_at, updated_at)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)")
        .bind(1, payment.instructor_id)
        .bind(2, payment.year_month.text())
        .bind(3, payment.gross_payment.value())
        .bind(4, payment.employment_deduction.value())
        .bind(5, payment.industrial_deduction.value())
        .bind(6, now_)
        .run();
    return connection_.last_insert_rowid();
}

std::int64_t LedgerRowWriter::insert_manual_entry(const ManualInsurancePaymentInput& entry)
{
    prepared(manual_entry_, "INSERT INTO manual_insurance_payments (instructor_id, year_month, insurance_type,"
                            " entry_type, paid_amount, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)")
        .bind(1, entry.instructor_id)
        .bind(2, entry.year_month.text())
        .bind(3, entry.insurance_type)
        .bind(4, entry.entry_type)
        .bind(5, entry.paid_amount.value())
        .bind(6, now_)
        .run();
    return connection_.last_insert_rowid();
}

std::int64_t LedgerRowWriter::insert_opening_balance(const OpeningBalanceEntry& entry, std::string_view source)
{
    prepared(opening_balance_, "INSERT INTO opening_balances (instructor_id, as_of_month, employment_balance,"
                               " industrial_balance, source, created_at, updated_at)"
                               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)")
        .bind(1, entry.instructor_id)
        .bind(2, entry.as_of_month.text())
        .bind(3, entry.employment_balance)
        .bind(4, entry.industrial_balance)
        .bind(5, source)
        .bind(6, now_)
        .run();
    // Read straight after the INSERT, as another insert on this connection would change the value.
    return connection_.last_insert_rowid();
}

} // namespace orvane::storage
