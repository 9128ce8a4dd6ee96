#pragma once

// The findings of the monthly check computed from what the database holds
// for the month, kept apart from the reading so the rules stand on their own.

#include "storage/instructor_listing.h"
#include "storage/ledger_queries.h"
#include "storage/notice_store.h"
#include "workflows/insurance_type.h"
#include "workflows/monthly_check.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane::workflows {

// The instructor's name, asked only for instructors that have a finding:
// names are protected, and unprotecting every one of a large register would
// cost more than the whole check.
using InstructorNameLookup = std::function<std::string(std::int64_t instructor_id)>;

using MonthlyBatchFacts = storage::CountingBatchTotals;

struct MonthlyCheckFacts {
    domain::YearMonth target;
    std::vector<storage::InstructorListing> instructors; // ascending id
    // The month's money per instructor who has any of it.
    std::map<std::int64_t, storage::LedgerFigures> figures;
    // Instructors whose opening balance is as of the month or later.
    std::set<std::int64_t> opened_at_or_after_target;
    bool report_recorded = false;
    std::array<MonthlyBatchFacts, 2> batches; // indexed like INSURANCE_TYPES
    bool expense_rate_missing = false;
};

MonthlyCheckResult evaluate_monthly_check(const MonthlyCheckFacts& facts, std::int64_t difference_threshold,
                                          const InstructorNameLookup& name_of);

} // namespace orvane::workflows
