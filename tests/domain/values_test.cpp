/*
 * Checks the two small value types, YearMonth and WonAmount. Both validate in their constructor
 * and throw a DomainError, so an existing object is within range. YearMonth runs from 0001-01 to
 * 9999-12, steps by month and sorts by time, while WonAmount holds a non-negative whole number.
 */
#include "domain/values.h"

#include "domain/errors.h"
#include "support/coded_errors.h"

#include <map>
#include <type_traits>

using orvane::domain::WonAmount;
using orvane::domain::YearMonth;

namespace {

TEST(YearMonth, ParsesAndPrintsTheTextForm)
{
    const auto ym = YearMonth::parse("2025-03");
    EXPECT_EQ(ym.year(), 2025);
    EXPECT_EQ(ym.month(), 3);
    EXPECT_EQ(ym.text(), "2025-03");
    EXPECT_EQ(YearMonth(1, 1).text(), "0001-01");
    // Full-width digits are accepted but not kept: text() prints ASCII.
    EXPECT_EQ(YearMonth::parse("２０２５-０３"), YearMonth(2025, 3));
    EXPECT_EQ(YearMonth::parse("２０２５-０３").text(), "2025-03");
}

TEST(YearMonth, RefusesEveryOtherForm)
{
    // Nothing is trimmed, and the separator must be the ASCII hyphen: "2025−03" contains a minus
    // sign, U+2212. "+025-03" has the right length but a sign where a digit belongs.
    for (const char* bad : {"2025-3", "2025/03", "25-03", "2025-00", "2025-13", "0000-01", " 2025-03", "2025-03 ", "",
                            "2025-031", "2025−03", "abcd-ef", "+025-03", "2025-0３x"})
        EXPECT_ERROR_CODE(::orvane::domain::DomainError, YearMonth::parse(bad), "invalid_year_month");
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, YearMonth(2025, 0), "invalid_year_month");
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, YearMonth(10000, 1), "invalid_year_month");
}

TEST(YearMonth, StepsAcrossYearsAndStopsAtTheEnds)
{
    EXPECT_EQ(YearMonth(2025, 1).previous(), YearMonth(2024, 12));
    EXPECT_EQ(YearMonth(2024, 12).next(), YearMonth(2025, 1));
    // Stepping past either end throws its own code instead of wrapping or reporting an invalid
    // month.
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, YearMonth(1, 1).previous(), "year_month_underflow");
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, YearMonth::parse("9999-12").next(), "year_month_overflow");
}

TEST(YearMonth, OrdersChronologicallyAndServesAsKey)
{
    EXPECT_LT(YearMonth(2024, 12), YearMonth(2025, 1));
    EXPECT_LT(YearMonth(2025, 2), YearMonth(2025, 10));
    // Zero padding makes text order match time order; unpadded, "2025-2" would sort after
    // "2025-10".
    EXPECT_LT(YearMonth(2025, 2).text(), YearMonth(2025, 10).text());
    std::map<YearMonth, int> by_month{{YearMonth(2025, 3), 1}, {YearMonth(2024, 3), 2}};
    EXPECT_EQ(by_month.begin()->second, 2);
}

TEST(WonAmount, AcceptsWholeNonNegativeWon)
{
    EXPECT_EQ(WonAmount(0).value(), 0);
    EXPECT_EQ(static_cast<std::int64_t>(WonAmount(1'200'000)), 1'200'000);
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, WonAmount(-1), "amount_must_be_nonnegative");
    // Fractions and booleans are refused by the type itself.
    static_assert(!std::is_constructible_v<WonAmount, double>);
    // Without this refusal a bool would convert silently to an amount of 0 or 1.
    static_assert(!std::is_constructible_v<WonAmount, bool>);
    EXPECT_LT(WonAmount(1), WonAmount(2));
}

} // namespace
