#pragma once

#include "domain/expense_rate.h"
#include "domain/values.h"

#include <string>
#include <string_view>

namespace orvane::domain {

// The name of the rounding rule set stored with every monthly report.
inline constexpr std::string_view BUSINESS_RULE_VERSION = "bramblecote_v1";

struct MonthlyReportCalculation {
    WonAmount gross_payment;
    ExpenseRate expense_rate;
    WonAmount expense_amount; // floor(gross × rate)
    WonAmount report_amount;  // gross − expenses
    std::string rule_version;
};

// Expenses are the gross payment times the rate rounded down to whole won;
// the reported amount is the rest, so the two always add up to the gross.
MonthlyReportCalculation calculate_monthly_report(WonAmount gross_payment, const ExpenseRate& expense_rate);

} // namespace orvane::domain
