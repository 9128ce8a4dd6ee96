#pragma once

// Settlement statements: for one instructor the opening position and every
// month's deductions and payments per insurance, ending in the balances the
// office returns or collects. Read-only.

#include "domain/values.h"
#include "workflows/balances.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
class ReadSession;
} // namespace orvane::storage

namespace orvane::workflows {

using domain::SettlementStatement;
using domain::SettlementStatementRow;

// One statement per id, in the given order. "statement_instructor_required"
// for no ids; "instructor_not_found" when any id is unknown (then no
// statement is returned).
std::vector<SettlementStatement> build_settlement_statements(const storage::InsuranceRepository& repository,
                                                             std::span<const std::int64_t> instructor_ids);
// The same on a read session the caller holds.
std::vector<SettlementStatement> build_settlement_statements(const storage::InsuranceRepository& repository,
                                                             storage::ReadSession& session,
                                                             std::span<const std::int64_t> instructor_ids);

// The ids whose employment or industrial balance is not zero, in order.
std::vector<std::int64_t> instructors_with_outstanding_balance(std::span<const InstructorBalance> balances);

} // namespace orvane::workflows
