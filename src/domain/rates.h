#pragma once

#include "domain/entities.h"

#include <span>

namespace orvane::domain {

// The one period that applies to `target`: "expense_rate_missing" when none
// does, "expense_rate_overlap" when several do.
ExpenseRatePeriod select_expense_rate(std::span<const ExpenseRatePeriod> periods, const YearMonth& target);

} // namespace orvane::domain
