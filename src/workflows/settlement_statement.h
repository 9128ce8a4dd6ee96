#pragma once

// Settlement statements: for one instructor the opening position and every
// month's deductions and payments per insurance, ending in the balances the
// office returns or collects. Read-only.

#include "domain/values.h"
#include "workflows/balances.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::workflows {

struct SettlementStatementRow {
    std::optional<domain::YearMonth> year_month;  // absent for the opening row
    std::int64_t employment_deducted = 0;
    std::int64_t employment_paid = 0;
    std::int64_t industrial_deducted = 0;
    std::int64_t industrial_paid = 0;

    std::int64_t employment_difference() const { return employment_deducted - employment_paid; }
    std::int64_t industrial_difference() const { return industrial_deducted - industrial_paid; }
};

// The row differences add up to the two balances.
struct SettlementStatement {
    std::int64_t instructor_id = 0;
    std::string name;
    std::string birth_date;  // "YYYY-MM-DD"
    std::string course;
    std::string status;      // the status label
    std::vector<SettlementStatementRow> rows;  // opening row first, then months oldest first
    std::int64_t employment_balance = 0;
    std::int64_t industrial_balance = 0;
    std::optional<domain::YearMonth> opening_as_of_month;
};

// One statement per id, in the given order. "statement_instructor_required"
// for no ids; "instructor_not_found" when any id is unknown (then no
// statement is returned).
std::vector<SettlementStatement> build_settlement_statements(const storage::InsuranceRepository& repository,
                                                             std::span<const std::int64_t> instructor_ids);

// The ids whose employment or industrial balance is not zero, in order.
std::vector<std::int64_t> instructors_with_outstanding_balance(std::span<const InstructorBalance> balances);

}  // namespace orvane::workflows
