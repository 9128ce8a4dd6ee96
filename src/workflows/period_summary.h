#pragma once

// The period summary: per instructor and month, what was deducted and what
// the notices and manual entries say was paid, with every instructor's
// all-time balances beside it. Read-only.

#include "domain/values.h"
#include "workflows/balances.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::workflows {

struct PeriodSummaryRow {
    domain::YearMonth year_month;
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
    domain::YearMonth start;
    domain::YearMonth end;
    std::vector<PeriodSummaryRow> rows;                  // month ascending, then instructor id
    std::vector<InstructorBalance> instructor_totals;    // all time, ascending instructor id
    std::map<std::int64_t, std::string> birth_dates;     // "YYYY-MM-DD" per instructor id
};

// "invalid_period_range" when `start` is after `end`.
PeriodSummary summarize_period(const storage::InsuranceRepository& repository, const domain::YearMonth& start,
                               const domain::YearMonth& end);

}  // namespace orvane::workflows
