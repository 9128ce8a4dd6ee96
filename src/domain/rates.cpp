/*
 * Picks the single period covering a month by checking the whole list, whatever its order.
 */
#include "domain/rates.h"

#include "domain/errors.h"

namespace orvane::domain {

ExpenseRatePeriod select_expense_rate(std::span<const ExpenseRatePeriod> periods, const YearMonth& target)
{
    const ExpenseRatePeriod* found = nullptr;
    for (const auto& period : periods) {
        if (!period.applies_to(target))
            continue;
        // The scan goes on after a match, so a second one is noticed instead of the first silently
        // winning.
        if (found)
            throw DomainError("expense_rate_overlap");
        found = &period;
    }
    if (!found)
        throw DomainError("expense_rate_missing");
    return *found;
}

} // namespace orvane::domain
