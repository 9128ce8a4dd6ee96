#pragma once

// Each instructor's position per insurance: what was deducted against what
// the notices and manual entries say was owed. Positive means the school
// holds more than is owed; negative, less was deducted than required.

#include "domain/settlement.h"
#include "domain/values.h"
#include "domain/won_sum.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
class ReadSession;
} // namespace orvane::storage

namespace orvane::workflows {

using domain::InstructorBalance;

// One month of an instructor's history, or the opening balance as its own
// last row. The figures are the month's own, not running totals.
struct InstructorInsuranceHistoryRow {
    domain::YearMonth year_month;
    std::int64_t employment_deducted = 0;
    std::int64_t employment_paid = 0;
    std::int64_t industrial_deducted = 0;
    std::int64_t industrial_paid = 0;
    bool is_opening = false;

    // "amount_sum_overflow" for a figure beyond 64 bits.
    std::int64_t employment_balance() const { return domain::won_difference(employment_deducted, employment_paid); }
    std::int64_t industrial_balance() const { return domain::won_difference(industrial_deducted, industrial_paid); }
    std::int64_t total_balance() const { return domain::won_sum(employment_balance(), industrial_balance()); }

    friend bool operator==(const InstructorInsuranceHistoryRow&, const InstructorInsuranceHistoryRow&) = default;
};

// Every instructor of every status, ascending id.
std::vector<InstructorBalance> summarize_instructor_balances(const storage::InsuranceRepository& repository);
// The same on a read session the caller holds.
std::vector<InstructorBalance> summarize_instructor_balances(const storage::InsuranceRepository& repository,
                                                             storage::ReadSession& session);

// Newest month first, the opening row last. "instructor_not_found" for an
// unknown id.
std::vector<InstructorInsuranceHistoryRow>
list_instructor_insurance_history(const storage::InsuranceRepository& repository, std::int64_t instructor_id);
std::vector<InstructorInsuranceHistoryRow> list_instructor_insurance_history(storage::ReadSession& session,
                                                                             std::int64_t instructor_id);

// The histories of several instructors at once, each as the one above gives
// it, read with the same few grouped queries however many are asked for.
// "instructor_not_found" when any id is unknown.
std::map<std::int64_t, std::vector<InstructorInsuranceHistoryRow>>
list_instructor_insurance_histories(storage::ReadSession& session, std::span<const std::int64_t> instructor_ids);

// The same for a part of the register, for registered ids: read through
// the instructor indexes over the ids from the least to the greatest asked
// for, so it costs what that stretch of the register holds, whatever the
// rest holds.
std::map<std::int64_t, std::vector<InstructorInsuranceHistoryRow>>
list_instructor_insurance_histories_in_id_range(storage::ReadSession& session,
                                                std::span<const std::int64_t> instructor_ids);

} // namespace orvane::workflows
