#pragma once

// What was deducted and what counts as paid, per instructor or per month,
// read with a fixed handful of queries. Balances, histories and the
// monthly check all read their money through here, so "paid" means the same
// everywhere: the worker amounts of active linked notice rows plus every
// manual entry of either type.

#include "domain/insurance_type.h"
#include "domain/values.h"
#include "domain/won_sum.h"
#include "storage/sqlite.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::storage {

using domain::insurance_index;
using domain::InsuranceType;

struct LedgerFigures {
    std::int64_t gross = 0;                    // Σ gross payments of the payment rows
    std::array<std::int64_t, 2> deducted{};    // Σ deduction columns of the payment rows
    std::array<std::int64_t, 2> notice_paid{}; // Σ worker amounts of active linked notice rows
    std::array<std::int64_t, 2> manual_paid{}; // Σ manual entries, both entry types
    bool has_payment = false;
    std::array<bool, 2> has_notice{};
    std::array<bool, 2> has_manual{};

    // "amount_sum_overflow" when the two parts add up beyond 64 bits.
    std::int64_t paid(std::size_t index) const { return domain::won_sum(notice_paid[index], manual_paid[index]); }
};

// A month text "YYYY-MM" and an instructor id; ordered by month, then id.
using MonthAndInstructor = std::pair<std::string, std::int64_t>;
// Ascending by month, then id; one entry per pair that has any figure.
using MonthlyLedgerFigures = std::vector<std::pair<MonthAndInstructor, LedgerFigures>>;

// All months, per instructor.
std::map<std::int64_t, LedgerFigures> ledger_figures_by_instructor(Connection& connection);
// One month, per instructor.
std::map<std::int64_t, LedgerFigures> ledger_figures_by_instructor(Connection& connection,
                                                                   const domain::YearMonth& month);
// One instructor, per month text "YYYY-MM".
std::map<std::string, LedgerFigures> ledger_figures_by_month(Connection& connection, std::int64_t instructor_id);
// The months from `start` to `end` inclusive, per month and instructor.
MonthlyLedgerFigures ledger_figures_by_month_and_instructor(Connection& connection, const domain::YearMonth& start,
                                                            const domain::YearMonth& end);
// Every month, per month and instructor.
MonthlyLedgerFigures ledger_figures_by_month_and_instructor(Connection& connection);

// Instructor ids from `first` to `last` inclusive: a part of the register
// read through the instructor indexes, for work that goes through the
// register a part at a time so that its memory follows the part.
struct InstructorIdRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};
// Every month of the instructors in `range`, per month and instructor.
MonthlyLedgerFigures ledger_figures_by_month_and_instructor(Connection& connection, const InstructorIdRange& range);

// An instructor's carried-in position: the month it is as of and the two
// balances, indexed like INSURANCE_TYPES.
struct OpeningPosition {
    std::int64_t instructor_id = 0;
    domain::YearMonth as_of_month;
    std::array<std::int64_t, 2> balance{};
};

// Every opening balance, or those of the instructors in `range`, in no
// defined order.
std::vector<OpeningPosition> read_opening_positions(Connection& connection);
std::vector<OpeningPosition> read_opening_positions(Connection& connection, const InstructorIdRange& range);
std::optional<OpeningPosition> read_opening_position(Connection& connection, std::int64_t instructor_id);
// The instructors whose opening balance is as of `month` or later.
std::vector<std::int64_t> instructors_opened_at_or_after(Connection& connection, const domain::YearMonth& month);

} // namespace orvane::storage
