/*
 * Checks how a birth date is read from a 13-digit resident number. The first six digits give year,
 * month and day, and the seventh selects the century. Outer spaces, hyphens and full-width digits
 * are tolerated, and whatever else is not a valid number throws a single code.
 */
#include "domain/identity.h"

#include "domain/errors.h"
#include "support/coded_errors.h"

using orvane::make_date;
using orvane::domain::birth_date_from_resident_number;

namespace {

TEST(ResidentNumber, BirthDateAndCentury)
{
    // Seventh digits 1 and 6 mean the 1900s, 3 and 8 the 2000s, 9 and 0 the 1800s: "990101-9" is
    // 1899. The last six digits stay the same while the rest varies, so no check digit is
    // enforced.
    EXPECT_EQ(birth_date_from_resident_number("900101-1234567"), make_date(1990, 1, 1));
    EXPECT_EQ(birth_date_from_resident_number("0001013234567"), make_date(2000, 1, 1));
    EXPECT_EQ(birth_date_from_resident_number("850307-6234567"), make_date(1985, 3, 7));
    EXPECT_EQ(birth_date_from_resident_number("150307-8234567"), make_date(2015, 3, 7));
    EXPECT_EQ(birth_date_from_resident_number("990101-9234567"), make_date(1899, 1, 1));
    EXPECT_EQ(birth_date_from_resident_number("990101-0234567"), make_date(1899, 1, 1));
    EXPECT_EQ(birth_date_from_resident_number("  900101-1234567 "), make_date(1990, 1, 1));
    EXPECT_EQ(birth_date_from_resident_number("９００１０１-１２３４５６７"), make_date(1990, 1, 1));
    EXPECT_EQ(birth_date_from_resident_number("9-0-0-1-0-1-1234567"), make_date(1990, 1, 1));
    EXPECT_EQ(birth_date_from_resident_number("000229-3234567"), make_date(2000, 2, 29));
}

TEST(ResidentNumber, Refusals)
{
    // "010229-3…" falls in 2001, which is not a leap year. An inner space is refused although
    // hyphens may stand anywhere.
    for (const char* bad : {"900230-1234567", "900101-123456", "90010112345678", "", "900101 1234567", "9001011234567x",
                            "010229-3234567", "901301-1234567", "900100-1234567"})
        EXPECT_ERROR_CODE(::orvane::domain::DomainError, birth_date_from_resident_number(bad),
                          "invalid_resident_number");
}

} // namespace
