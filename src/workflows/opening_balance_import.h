#pragma once

// Opening balances for many instructors at once from the filled opening-
// balance form: a preview that checks every row against the register and
// counts what it would create and replace, and an apply that stores all rows
// in one transaction after the user has confirmed.

#include "common/progress.h"
#include "storage/models.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::workflows {

struct OpeningBalanceImportPreview {
    std::vector<storage::OpeningBalanceEntry> values; // one per form row, in sheet order
    std::int64_t create_count = 0;                    // instructors without an opening balance yet
    std::int64_t update_count = 0;                    // opening balances that will be replaced
};

// Stores nothing. `progress` counts the rows checked; asked to stop, the
// preview stops (WorkStopped) at the next step or row.
OpeningBalanceImportPreview preview_opening_balance_import(const storage::InsuranceRepository& repository,
                                                           const std::filesystem::path& source_path,
                                                           Progress* progress = nullptr);

// Every check runs again inside the one write transaction, so a change made
// since the preview makes the apply fail rather than store stale balances.
// Returns the saved ids in the order of the preview's values.
std::vector<std::int64_t> apply_opening_balance_import(const storage::InsuranceRepository& repository,
                                                       const OpeningBalanceImportPreview& preview);

} // namespace orvane::workflows
