/*
 * Pins date formatting and parsing to the YYYY-MM-DD form, with padded years and real calendar
 * days only.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

namespace {

TEST(Dates, FormatAndParse)
{
    const auto d = orvane::make_date(25, 3, 7);
    ASSERT_TRUE(d);
    EXPECT_EQ(orvane::format_date(*d), "0025-03-07");
    EXPECT_EQ(orvane::format_date(*orvane::make_date(2024, 12, 31)), "2024-12-31");
    EXPECT_EQ(orvane::format_date(*orvane::make_date(1, 10, 1)), "0001-10-01");
    // A year past four digits keeps all of them.
    using namespace std::chrono;
    EXPECT_EQ(orvane::format_date(year{12345} / 1 / 2), "12345-01-02");
    EXPECT_EQ(orvane::parse_date("2024-02-29"), orvane::make_date(2024, 2, 29));
    // Among the refused are a day that does not exist, a month without its zero, year 0000 and
    // full-width digits.
    for (const char* bad :
         {"2023-02-29", "2024-2-29", "2024/02/29", "0000-01-01", " 2024-02-29", "2024-13-01", "２０２４-01-01"})
        EXPECT_EQ(orvane::parse_date(bad), std::nullopt) << bad;
}

} // namespace
