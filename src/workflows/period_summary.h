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

using domain::PeriodSummary;
using domain::PeriodSummaryRow;

// "invalid_period_range" when `start` is after `end`.
PeriodSummary summarize_period(const storage::InsuranceRepository& repository, const domain::YearMonth& start,
                               const domain::YearMonth& end);

} // namespace orvane::workflows
