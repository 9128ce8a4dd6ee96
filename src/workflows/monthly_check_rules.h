#pragma once

// The findings of the monthly check computed from what the database holds
// for the month, kept apart from the reading so the rules stand on their own.

#include "storage/models.h"
#include "workflows/monthly_check.h"

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace orvane::workflows {

struct MonthlyInsuranceFacts {
    std::int64_t active_batch_count = 0;
    std::int64_t unmatched_count = 0;  // summed over the active batches
    // Σ worker amounts of the active notice rows linked to each instructor;
    // an instructor with a linked row is present even when the sum is 0.
    std::map<std::int64_t, std::int64_t> notice_worker_amounts;
    // Σ manual entries of both entry types per instructor.
    std::map<std::int64_t, std::int64_t> manual_amounts;
};

struct MonthlyCheckFacts {
    domain::YearMonth target;
    std::vector<storage::InstructorRecord> instructors;
    // Instructors with a payment row in the month → Σ deduction per insurance
    // (indexed like INSURANCE_TYPES).
    std::map<std::int64_t, std::array<std::int64_t, 2>> deductions;
    // Instructors whose opening balance is as of the month or later.
    std::set<std::int64_t> opened_at_or_after_target;
    bool report_recorded = false;
    std::array<MonthlyInsuranceFacts, 2> insurances;  // indexed like INSURANCE_TYPES
    bool expense_rate_missing = false;
};

MonthlyCheckResult evaluate_monthly_check(const MonthlyCheckFacts& facts, std::int64_t difference_threshold);

}  // namespace orvane::workflows
