#pragma once

// The share of a gross payment treated as necessary expenses: an exact
// decimal between 0 and 1 with at most 18 digits after the point. It is held
// as an integer count of 10^-18 so that no rate ever passes through floating
// point.

#include "domain/values.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvane::domain {

class ExpenseRate {
  public:
    static constexpr std::uint64_t SCALE = 1'000'000'000'000'000'000ULL; // 10^18 = the rate 1
    static constexpr std::size_t MAX_TEXT_LENGTH = 20;

    // The rate 0.
    constexpr ExpenseRate() = default;

    // Reads a decimal number: optional sign, digits with an optional point
    // and fraction, an optional exponent; the words NaN and Infinity (any
    // letter case, with "inf" and "snan") are recognised and out of range.
    // Refusals, in order: "invalid_expense_rate" (empty, surrounded by white
    // space, or not a number), "expense_rate_out_of_range" (not finite, below
    // 0 or above 1), "expense_rate_precision_exceeded" (canonical text longer
    // than 20 characters).
    static ExpenseRate parse(std::string_view text);
    // Rates never come from floating point.
    template <typename T>
    requires std::is_floating_point_v<T> || std::is_same_v<T, bool>
    static ExpenseRate parse(T) = delete;

    // "0", "1", or "0." followed by the fraction without trailing zeros.
    std::string storage_text() const;

    // The rate in units of 10^-18.
    std::uint64_t units() const { return units_; }

    // floor(amount × rate), exact for every amount.
    std::int64_t floor_times(std::int64_t amount) const;

    friend bool operator==(const ExpenseRate&, const ExpenseRate&) = default;

  private:
    explicit ExpenseRate(std::uint64_t units) : units_(units) {}

    std::uint64_t units_ = 0;
};

} // namespace orvane::domain
