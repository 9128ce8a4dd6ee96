// The engine's small rules on their own: which number formats make a number
// a date, how serial day numbers map to dates and back, and A1 references.

#include "common/dates.h"
#include "excel/xlsx/cell_reference.h"
#include "excel/xlsx/number_format.h"
#include "excel/xlsx/serial_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::excel::xlsx {
namespace {

// Times of day are counted in milliseconds from midnight, so noon is 12 * HOUR_MS, or 43,200,000.
constexpr std::int64_t HOUR_MS = 3'600'000;

// Turns the class into text so that a failed check prints a name instead of a bare enum value. The
// switch has no default, which lets the compiler warn when an enumerator is added but not named
// here.
const char* class_name(NumberFormatClass value)
{
    switch (value) {
    case NumberFormatClass::number:
        return "number";
    case NumberFormatClass::date_time:
        return "date_time";
    case NumberFormatClass::duration:
        return "duration";
    }
    return "?";
}

TEST(NumberFormatRules, CustomCodesAreDatesOnlyByLettersOutsideLiteralsAndTags)
{
    // Brackets give a duration only when they hold a single repeated time letter: [h], [MM] and
    // [ss] do, while [hm] mixes two and is skipped like a colour. After the tag [$-412] is
    // skipped, the bare y, m and d still make a date. In 0_s the underscore takes the s with it,
    // which leaves only the digit.
    const struct {
        std::string_view code;
        NumberFormatClass expected;
    } cases[] = {
        {"General", NumberFormatClass::number},
        {"#,##0.00", NumberFormatClass::number},
        {"yyyy-mm-dd", NumberFormatClass::date_time},
        {"YYYY\"년\" M\"월\"", NumberFormatClass::date_time},
        {"[$-412]yyyy\"년\" m\"월\" d\"일\"", NumberFormatClass::date_time},
        {"h:mm AM/PM", NumberFormatClass::date_time},
        {"[h]:mm:ss", NumberFormatClass::duration},
        {"[MM]:ss", NumberFormatClass::duration},
        {"[ss]", NumberFormatClass::duration},
        // Letters inside quotes, after an escape, a padding or a fill mark, or
        // in a colour tag are literal.
        {"\"days\"0", NumberFormatClass::number},
        {"\\d0", NumberFormatClass::number},
        {"0_s", NumberFormatClass::number},
        {"*s0", NumberFormatClass::number},
        {"[Red]0.00", NumberFormatClass::number},
        {"[hm]0", NumberFormatClass::number},
        // Only the first section counts.
        {"0.00;yyyy", NumberFormatClass::number},
        {"yyyy;0.00", NumberFormatClass::date_time},
        // An unclosed quote or bracket ends the scan.
        {"\"yyyy", NumberFormatClass::number},
        {"0[yyyy", NumberFormatClass::number},
        {"", NumberFormatClass::number},
    };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char* values would compare
    // addresses.
    for (const auto& c : cases)
        EXPECT_STREQ(class_name(classify_number_format_code(c.code)), class_name(c.expected)) << c.code;
}

TEST(NumberFormatRules, BuiltInIdsByTheirFixedMeaning)
{
    // The class does not depend on a code being known: 27, 36, 50 and 58 are dates with no code,
    // while 23, 59 and 164 have none and are numbers. The code of id 13 is split into pieces
    // because two question marks followed by a slash form a trigraph, which a compiler may turn
    // into a backslash.
    const struct {
        std::uint32_t id;
        NumberFormatClass expected;
        std::optional<std::string_view> code;
    } cases[] = {
        {0, NumberFormatClass::number, "General"},
        {13, NumberFormatClass::number,
         "# ?"
         "?/?"
         "?"},
        {14, NumberFormatClass::date_time, "mm-dd-yy"},
        {22, NumberFormatClass::date_time, "m/d/yy h:mm"},
        {23, NumberFormatClass::number, std::nullopt},
        {27, NumberFormatClass::date_time, std::nullopt},
        {36, NumberFormatClass::date_time, std::nullopt},
        {37, NumberFormatClass::number, "#,##0_);(#,##0)"},
        {45, NumberFormatClass::date_time, "mm:ss"},
        {46, NumberFormatClass::duration, "[h]:mm:ss"},
        {47, NumberFormatClass::date_time, "mmss.0"},
        {49, NumberFormatClass::number, "@"},
        {50, NumberFormatClass::date_time, std::nullopt},
        {58, NumberFormatClass::date_time, std::nullopt},
        {59, NumberFormatClass::number, std::nullopt},
        {164, NumberFormatClass::number, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(class_name(classify_builtin_number_format(c.id)), class_name(c.expected)) << c.id;
        EXPECT_EQ(builtin_number_format(c.id), c.code) << c.id;
    }
}

TEST(SerialDateRules, SerialsMapToThe1900CalendarWithItsPhantomLeapDay)
{
    using std::chrono::year;
    // Serials 0 to 59 here count from 1899-12-31, the others from 1899-12-30. That is why 60 gives
    // February 28 again, 61 gives March 1, and -1 gives December 29, two days before serial 0. For
    // 45292.9999999999 the fraction is within 0.01 ms of a full day, so it rounds to 86,400,000 ms
    // and carries into the next date.
    const struct {
        double serial;
        Date date;
        std::int64_t milliseconds;
    } cases[] = {
        {0, year{1899} / 12 / 31, 0},
        {1, year{1900} / 1 / 1, 0},
        {59, year{1900} / 2 / 28, 0},
        {60, year{1900} / 2 / 28, 0}, // the phantom 1900-02-29
        {61, year{1900} / 3 / 1, 0},
        {-1, year{1899} / 12 / 29, 0},
        {45292, year{2024} / 1 / 1, 0},
        {45292.5, year{2024} / 1 / 1, 12 * HOUR_MS},
        {45292.75, year{2024} / 1 / 1, 18 * HOUR_MS},
        // A fraction that rounds to a whole day is the next midnight.
        {45292.9999999999, year{2024} / 1 / 2, 0},
        {2'958'465, year{9999} / 12 / 31, 0},
        {-693'593, year{1} / 1 / 1, 0},
    };
    for (const auto& c : cases) {
        const std::optional<DateTime> value = serial_to_date_time(c.serial);
        // The lines below dereference the optional, so the test has to stop here when it is empty.
        ASSERT_TRUE(value) << c.serial;
        EXPECT_EQ(format_date(value->date), format_date(c.date)) << c.serial;
        EXPECT_EQ(value->milliseconds, c.milliseconds) << c.serial;
    }
}

TEST(SerialDateRules, SerialsOutsideYearsOneTo9999OrNotFiniteHaveNoDate)
{
    // The first two values lie one day past the last and first serials that the test above
    // accepts. 1e300 and the infinity do not fit any integer type, and NaN compares false with
    // every bound, so the range has to be decided on the double before any conversion.
    for (const double serial : {2'958'466.0, -693'594.0, 1e300, -1e300, std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(serial_to_date_time(serial)) << serial;
}

TEST(SerialDateRules, DatesFromMarch1900OnGoBackToTheirSerial)
{
    // 61 is the first serial after the phantom day. The fractions are halves and quarters, which a
    // double holds exactly, so plain equality works: 43,200,000 of 86,400,000 ms is exactly 0.5.
    for (const double serial : {61.0, 366.0, 45292.0, 45292.5, 45657.25, 2'958'465.0}) {
        const DateTime value = *serial_to_date_time(serial);
        EXPECT_EQ(date_time_to_serial(value.date, value.milliseconds), serial) << serial;
    }
    EXPECT_EQ(date_time_to_serial(std::chrono::year{1900} / 1 / 1, 0), 1);
    // Serials 59 and 60 both read as February 28, so the way back has to choose one, and it is 59.
    EXPECT_EQ(date_time_to_serial(std::chrono::year{1900} / 2 / 28, 0), 59);
}

TEST(SerialDateRules, TimesAndDurationsReadAsTheirTexts)
{
    EXPECT_EQ(serial_time_of_day(0.75), 18 * HOUR_MS);
    // A negative serial counts forward from the midnight before it: -0.25 is a quarter day short
    // of midnight, hence 18:00 and not 06:00.
    EXPECT_EQ(serial_time_of_day(-0.25), 18 * HOUR_MS);
    // The 999 ms are cut off; rounding would give 01:02:04.
    EXPECT_EQ(format_time_of_day(HOUR_MS + 2 * 60'000 + 3'000 + 999), "01:02:03");
    EXPECT_EQ(format_date_time({std::chrono::year{2024} / 1 / 5, 10 * HOUR_MS}), "2024-01-05 10:00:00");

    // The days are rounded down and the rest is a positive time. -2.5 therefore becomes -3 days
    // plus 12 hours, and minus one hour becomes -1 day plus 23 hours.
    const struct {
        double days;
        std::string_view text;
    } durations[] = {
        {0, "0:00:00"},         {0.5 / 24, "0:30:00"},           {1.5, "1 day, 12:00:00"},
        {2, "2 days, 0:00:00"}, {-1.0 / 24, "-1 day, 23:00:00"}, {-2.5, "-3 days, 12:00:00"},
        {std::nan(""), "nan"},
    };
    for (const auto& d : durations)
        EXPECT_EQ(format_duration(d.days), d.text) << d.days;
}

TEST(CellReferenceRules, ReferencesWithinExcelsBoundsParse)
{
    // The pair holds the row first, although the text has the column first. Letters count in base
    // 26 with A as 1: AA is 26 + 1 = 27, and XFD is 24 * 676 + 6 * 26 + 4 = 16,384, the last
    // column, so XFE fails. One dollar sign is allowed before each half.
    const struct {
        std::string_view text;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> row_column;
    } cases[] = {
        {"A1", std::pair{1u, 1u}},
        {"b7", std::pair{7u, 2u}},
        {"$C$3", std::pair{3u, 3u}},
        {"AA10", std::pair{10u, 27u}},
        {"XFD1048576", std::pair{1'048'576u, 16'384u}},
        {"XFE1", std::nullopt},
        {"A1048577", std::nullopt},
        {"AAAA1", std::nullopt},
        {"A0", std::nullopt},
        {"A", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        {"A1 ", std::nullopt},
        {"$$A1", std::nullopt},
        {"A$$1", std::nullopt},
        {"A-1", std::nullopt},
        {"가1", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<CellReference> parsed = parse_cell_reference(c.text);
        // Once both sides agree on having a value, `parsed` alone decides whether the two may be
        // dereferenced below.
        ASSERT_EQ(parsed.has_value(), c.row_column.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->row, c.row_column->first) << c.text;
            EXPECT_EQ(parsed->column, c.row_column->second) << c.text;
        }
    }
}

TEST(CellReferenceRules, RangesAreOrderedAndWrittenBack)
{
    // The four numbers are first row, first column, last row and last column. Rows and columns are
    // put in order separately: B2:A9 already has its rows in order, so only the columns swap.
    EXPECT_EQ(parse_cell_range("A1:F1"), (CellRange{1, 1, 1, 6}));
    EXPECT_EQ(parse_cell_range("F9:B2"), (CellRange{2, 2, 9, 6}));
    EXPECT_EQ(parse_cell_range("B2:A9"), (CellRange{2, 1, 9, 2}));
    EXPECT_EQ(parse_cell_range("C3"), (CellRange{3, 3, 3, 3}));
    for (const std::string_view bad : {"A1:", ":A1", "A1:B2:C3", "A1-B2", ""})
        EXPECT_FALSE(parse_cell_range(bad)) << bad;

    // There is no letter for zero, so the widths change after 26 and after 26 * 26 + 26 = 702; the
    // values around both steps are listed.
    const struct {
        std::uint32_t column;
        std::string_view letters;
    } columns[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16'384, "XFD"}};
    for (const auto& c : columns) {
        EXPECT_EQ(column_letters(c.column), c.letters);
        // The letters alone are not a reference, so a row number is added before parsing them
        // back.
        EXPECT_EQ(parse_cell_reference(std::string(c.letters) + "1")->column, c.column);
    }
    EXPECT_EQ(format_cell_range({2, 2, 9, 6}), "B2:F9");
    EXPECT_EQ(format_cell_range({3, 3, 3, 3}), "C3");
}

} // namespace
} // namespace orvane::excel::xlsx
