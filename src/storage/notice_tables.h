#pragma once

// Where each insurance's notices and deductions are stored, and the one rule
// for what a stored notice row says the worker owes. Every reader of stored
// notice rows (the ledger scans behind balances, histories, the monthly
// check and the summaries) builds its SQL from these fragments, so the rule
// exists exactly once.

#include "domain/insurance_type.h"

#include <string_view>

namespace orvane::storage {

using domain::InsuranceType;

struct NoticeTable {
    InsuranceType insurance;
    std::string_view notices;          // the table of notice rows
    std::string_view deduction_column; // the column of monthly_payments
    // SQL expression over one row of `notices` (aliased n): the adjusted amount when the
    // user set one, else the employment worker premium or half the industrial
    // total. The halving is per row and integer division rounds it down
    // because stored amounts are never negative.
    std::string_view worker_amount;
};

const NoticeTable& notice_table(InsuranceType insurance);

} // namespace orvane::storage
