#pragma once

// The records the register stores take and give back. Dates and months are
// in their stored text forms ("YYYY-MM-DD", "YYYY-MM"); timestamps are the
// UTC texts in the form of utc_text().

#include "common/hex.h"
#include "domain/expense_rate.h"
#include "domain/instructor_record.h"
#include "domain/values.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::storage {

// An instructor in the form it is written: the five sensitive fields still in
// the clear (they are protected on the way to SQL), everything else as stored.
struct InstructorCreate {
    std::string name;
    std::string resident_number;
    std::string birth_date;
    std::string course;
    int occupation_code = 951;
    std::optional<std::string> qualification_date;
    std::string contract_start;
    std::optional<std::string> contract_end;
    std::string employment_worker_ledger_no; // "" while not yet known
    std::string industrial_worker_ledger_no; // "" while not yet known
    bool employment_insured = false;
    bool industrial_insured = true;
    bool employment_loss_reported = false;
    std::string status = "active";
};

// What deleting an instructor removes (ledger rows) or unlinks (notice rows).
struct InstructorDeleteImpact {
    std::int64_t payment_count = 0;
    std::int64_t manual_payment_count = 0;
    bool has_opening_balance = false;
    // Employment plus industrial notice rows, whatever their batch's status.
    std::int64_t linked_notice_count = 0;

    bool has_history() const
    {
        return payment_count > 0 || manual_payment_count > 0 || has_opening_balance || linked_notice_count > 0;
    }
};

// One ledger line, or (from get_monthly_payment) the sum of a month's lines.
struct MonthlyPaymentRecord {
    std::int64_t id = 0;
    std::int64_t instructor_id = 0;
    std::string year_month;
    std::int64_t gross_payment_amount = 0;
    std::int64_t employment_deduction = 0;
    std::int64_t industrial_deduction = 0;
};

// One instructor's gross payments of a month, summed over its lines.
struct MonthGrossPayment {
    std::int64_t instructor_id = 0;
    std::int64_t gross_payment = 0;
};

// A premium paid ("payment") or returned to the person ("personal_return")
// outside the payroll deduction.
struct ManualInsurancePaymentRecord {
    std::int64_t id = 0;
    std::int64_t instructor_id = 0;
    std::string year_month;
    std::string insurance_type; // "employment" or "industrial"
    std::string entry_type;     // "payment" or "personal_return"
    std::int64_t paid_amount = 0;
};

// The arguments of save_manual_insurance_payment, named at the call site.
struct ManualInsurancePaymentInput {
    std::int64_t instructor_id = 0;
    domain::YearMonth year_month;
    std::string insurance_type;
    std::string entry_type = "payment";
    domain::WonAmount paid_amount;
};

// A balance carried in from before the program was used. Ledger entries may
// only be booked for months after `as_of_month`.
struct OpeningBalanceRecord {
    std::int64_t id = 0;
    std::int64_t instructor_id = 0;
    std::string as_of_month;
    std::int64_t employment_balance = 0;
    std::int64_t industrial_balance = 0;
    std::string source; // "manual" or "excel"
    std::string created_at;
    std::string updated_at;
};

// One element of save_opening_balances_bulk.
struct OpeningBalanceEntry {
    std::int64_t instructor_id = 0;
    domain::YearMonth as_of_month;
    std::int64_t employment_balance = 0;
    std::int64_t industrial_balance = 0;
};

struct ExpenseRateRecord {
    std::int64_t id = 0;
    std::string rate; // canonical rate text
    std::string effective_from_month;
    std::optional<std::string> effective_to_month; // absent: open-ended
    std::string note;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> retired_at;
    bool used_in_report = false;
};

inline constexpr std::size_t MAX_EXPENSE_RATE_NOTE_LENGTH = 500;

// The arguments of insert_monthly_report, named at the call site.
struct MonthlyReportInsert {
    domain::YearMonth year_month;
    std::int64_t expense_rate_id = 0;
    domain::ExpenseRate applied_rate;
    std::int64_t instructor_count = 0;
    domain::WonAmount total_gross_amount;
    domain::WonAmount total_expense_amount;
    domain::WonAmount total_report_amount;
    std::int64_t template_version = 0;
    Bytes output_fingerprint;
};

// The only kind of work a user acknowledges.
inline constexpr std::string_view WORK_KIND_MONTHLY_REPORT = "monthly_report";

} // namespace orvane::storage
