#pragma once

// What the reconciliation reports, as plain records: each instructor's
// balances per insurance, the period summary and the settlement statement.
// The workflows build them and the workbook writers write them out.

#include "domain/values.h"
#include "domain/won_sum.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvane::domain {

// Positive means the school holds more than is owed; negative, less was
// deducted than required.
struct InstructorBalance {
    std::int64_t instructor_id = 0;
    std::string name;
    std::string course;
    std::string status;
    bool employment_insured = false;
    bool industrial_insured = false;
    std::int64_t employment_deducted = 0;
    std::int64_t employment_paid = 0;
    std::int64_t industrial_deducted = 0;
    std::int64_t industrial_paid = 0;
    std::optional<YearMonth> opening_as_of_month;
    std::int64_t opening_employment_balance = 0;
    std::int64_t opening_industrial_balance = 0;

    // "amount_sum_overflow" for a figure beyond 64 bits.
    std::int64_t total_deducted() const { return won_sum(employment_deducted, industrial_deducted); }
    std::int64_t total_paid() const { return won_sum(employment_paid, industrial_paid); }
    std::int64_t employment_balance() const { return won_difference(employment_deducted, employment_paid); }
    std::int64_t industrial_balance() const { return won_difference(industrial_deducted, industrial_paid); }
    std::int64_t total_balance() const { return won_difference(total_deducted(), total_paid()); }
};

struct PeriodSummaryRow {
    YearMonth year_month;
    std::int64_t instructor_id = 0;
    std::string name;
    std::string course;
    std::int64_t gross_payment = 0;
    std::int64_t employment_deducted = 0;
    std::int64_t employment_paid = 0;
    std::int64_t employment_difference = 0;
    std::int64_t industrial_deducted = 0;
    std::int64_t industrial_paid = 0;
    std::int64_t industrial_difference = 0;
};

struct PeriodSummary {
    YearMonth start;
    YearMonth end;
    std::vector<PeriodSummaryRow> rows;               // month ascending, then instructor id
    std::vector<InstructorBalance> instructor_totals; // all time, ascending instructor id
    std::map<std::int64_t, std::string> birth_dates;  // "YYYY-MM-DD" per instructor id
};

struct SettlementStatementRow {
    std::optional<YearMonth> year_month; // absent for the opening row
    std::int64_t employment_deducted = 0;
    std::int64_t employment_paid = 0;
    std::int64_t industrial_deducted = 0;
    std::int64_t industrial_paid = 0;

    std::int64_t employment_difference() const { return won_difference(employment_deducted, employment_paid); }
    std::int64_t industrial_difference() const { return won_difference(industrial_deducted, industrial_paid); }

    friend bool operator==(const SettlementStatementRow&, const SettlementStatementRow&) = default;
};

// The row differences add up to the two balances.
struct SettlementStatement {
    std::int64_t instructor_id = 0;
    std::string name;
    std::string birth_date; // "YYYY-MM-DD"
    std::string course;
    std::string status;                       // the status label
    std::vector<SettlementStatementRow> rows; // opening row first, then months oldest first
    std::int64_t employment_balance = 0;
    std::int64_t industrial_balance = 0;
    std::optional<YearMonth> opening_as_of_month;

    friend bool operator==(const SettlementStatement&, const SettlementStatement&) = default;
};

} // namespace orvane::domain
