/*
 * Gets a month's expenses from ExpenseRate::floor_times, which throws on a negative amount, and
 * the reported amount by subtraction: 1,001 at a rate of 0.3 gives 300 and 701.
 */
#include "domain/calculation.h"

namespace orvane::domain {

MonthlyReportCalculation calculate_monthly_report(WonAmount gross_payment, const ExpenseRate& expense_rate)
{
    const std::int64_t expenses = expense_rate.floor_times(gross_payment.value());
    return MonthlyReportCalculation{
        .gross_payment = gross_payment,
        .expense_rate = expense_rate,
        .expense_amount = WonAmount(expenses),
        .report_amount = WonAmount(gross_payment.value() - expenses),
        .rule_version = std::string(BUSINESS_RULE_VERSION),
    };
}

} // namespace orvane::domain
