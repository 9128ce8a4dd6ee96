#pragma once

// The quantities the whole program works in: a calendar month and an amount
// of whole won. Both validate on construction, so a value that exists is valid.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace orvane::domain {

class YearMonth {
  public:
    // 0001-01.
    constexpr YearMonth() = default;
    // "invalid_year_month" unless 1 <= year <= 9999 and 1 <= month <= 12.
    YearMonth(int year, int month);

    // Exactly "YYYY-MM" where the digits may be any Unicode decimal digits;
    // no trimming. Anything else is "invalid_year_month".
    static YearMonth parse(std::string_view text);

    int year() const { return year_; }
    int month() const { return month_; }

    // "year_month_underflow" before 0001-01, "year_month_overflow" after 9999-12.
    YearMonth previous() const;
    YearMonth next() const;

    // "YYYY-MM" with ASCII digits; text order is month order.
    std::string text() const;

    friend bool operator==(const YearMonth&, const YearMonth&) = default;
    friend auto operator<=>(const YearMonth&, const YearMonth&) = default;

  private:
    int year_ = 1;
    int month_ = 1;
};

// A non-negative amount in whole won. Fractions and booleans cannot become
// one: those constructors do not exist.
class WonAmount {
  public:
    constexpr WonAmount() = default;
    // "amount_must_be_nonnegative" below zero.
    explicit WonAmount(std::int64_t value);
    template <typename T>
    requires std::is_floating_point_v<T> || std::is_same_v<T, bool> WonAmount(T)
    = delete;

    std::int64_t value() const { return value_; }
    explicit operator std::int64_t() const { return value_; }

    friend bool operator==(const WonAmount&, const WonAmount&) = default;
    friend auto operator<=>(const WonAmount&, const WonAmount&) = default;

  private:
    std::int64_t value_ = 0;
};

} // namespace orvane::domain

template <> struct std::hash<orvane::domain::YearMonth> {
    std::size_t operator()(const orvane::domain::YearMonth& ym) const noexcept
    {
        return std::hash<int>{}(ym.year() * 12 + ym.month());
    }
};
