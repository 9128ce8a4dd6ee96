#pragma once

// The business entities of the register as plain values. Whoever builds one
// from outside input calls its validate() before using it; the stores do so
// again before anything reaches the database.

#include "common/dates.h"
#include "domain/expense_rate.h"
#include "domain/values.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::domain {

enum class OccupationCode : int {
    AFTER_SCHOOL_INSTRUCTOR = 951,
    EARLY_CHILDHOOD_REGULAR_INSTRUCTOR = 981,
};

// "invalid_occupation_code" for anything but 951 and 981.
OccupationCode occupation_code_from_int(std::int64_t value);
bool is_known_occupation_code(OccupationCode code);
int occupation_code_value(OccupationCode code);

enum class InstructorStatus { ACTIVE, ENDED, INACTIVE };

// "active", "ended", "inactive".
std::string_view instructor_status_text(InstructorStatus status);
// "invalid_instructor_status" for any other text.
InstructorStatus instructor_status_from_text(std::string_view text);

struct InstructorProfile {
    std::string name;
    std::string resident_number;
    Date birth_date;
    std::string course;
    OccupationCode occupation_code = OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    std::optional<Date> qualification_date;
    Date contract_start;
    std::optional<Date> contract_end;
    std::string employment_worker_ledger_no;
    std::string industrial_worker_ledger_no;
    bool employment_insured = false;
    bool industrial_insured = true;
    bool employment_loss_reported = false;
    InstructorStatus status = InstructorStatus::ACTIVE;

    // Checks in a fixed order and throws the first failure's DomainError.
    void validate() const;
};

struct MonthlyPayment {
    std::int64_t instructor_id = 0;
    YearMonth year_month;
    WonAmount gross_payment;
    WonAmount employment_deduction;
    WonAmount industrial_deduction;

    // "invalid_instructor_id" unless the id is positive.
    void validate() const;
};

struct ExpenseRatePeriod {
    std::optional<std::int64_t> id;
    ExpenseRate rate;
    YearMonth effective_from;
    std::optional<YearMonth> effective_to;
    bool used_in_report = false;

    // "invalid_expense_rate_id", then "expense_rate_period_reversed".
    void validate() const;
    bool applies_to(const YearMonth& target) const;
};

} // namespace orvane::domain
