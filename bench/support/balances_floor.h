#pragma once

// The floor of reading everyone's balances: every ledger table scanned once,
// without an index or a join, and each instructor's two balances (deductions
// less what was paid, plus the carried-in balance) added up in C as the
// rows come. A GROUP BY's sort costs more than the code it bounds.

#include "storage/sqlite.h"

#include <cstdint>
#include <vector>

namespace orvane::bench {

struct BalanceSums {
    std::int64_t employment = 0;
    std::int64_t industrial = 0;
    std::int64_t lines = 0; // payment lines
};

// Indexed by instructor id; ids without rows hold zeros. The instructors
// themselves are read too, as the code that is bounded lists them all.
std::vector<BalanceSums> balance_sums(storage::Connection& connection);

} // namespace orvane::bench
