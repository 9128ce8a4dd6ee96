/*
 * Checks how spreadsheet cells of different kinds become text, identifiers, amounts and dates.
 * Small helpers build cells, and outcome() reduces a parser's result to one string: the value,
 * "absent" or the error code. That lets check_table() run the same kind of table for parsers that
 * return different types. The parsers treat blank cells according to a flag whose meaning differs
 * between them.
 */
#include "excel/common/cell_parsers.h"
#include "excel/common/cell_text.h"
#include "excel/common/excel_format_error.h"
#include "excel/xlsx/serial_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <variant>

namespace orvane::excel {
namespace {

using xlsx::CellKind;
using xlsx::CellValue;

CellValue text(std::string s)
{
    return CellValue::of_text(std::move(s));
}

CellValue real(double d)
{
    return CellValue::of_real(d);
}

CellValue integer(std::int64_t i)
{
    return CellValue::of_integer(i);
}

// The time of day is given in milliseconds and ends up as the fraction of the serial number.
CellValue date_time(int y, unsigned m, unsigned d, std::int64_t ms = 0)
{
    return CellValue::of_serial(CellKind::date_time, xlsx::date_time_to_serial(*make_date(y, m, d), ms));
}

// What a parser gave: its value in text form, "absent", or the error code.
template <typename Parse> std::string outcome(Parse parse, const CellValue& value)
{
    try {
        const auto result = parse(value);
        // An empty optional means a blank cell that the parser was told to allow, as opposed to an
        // error, which throws.
        if (!result)
            return "absent";
        // The branch must be chosen at compile time, because std::to_string does not compile for a
        // string result. Exceptions other than ExcelFormatError pass through and fail the test.
        if constexpr (std::is_same_v<std::decay_t<decltype(*result)>, std::int64_t>)
            return std::to_string(*result);
        else
            return *result;
    } catch (const ExcelFormatError& error) {
        return "error:" + error.code();
    }
}

struct Case {
    CellValue value;
    std::string expected;
};

// The failure message includes the kind because cells of different kinds can share a text form,
// such as the text "7" and the integer 7.
template <typename Parse> void check_table(Parse parse, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(outcome(parse, c.value), c.expected)
            << text_form(c.value) << " (kind " << static_cast<int>(c.value.kind) << ")";
}

TEST(TextForm, WritesEachKindAsTheReadersExpect)
{
    // Reals keep a ".0" even when whole, and switch to an exponent at 1e16 and at 1.5e-7 but not
    // at 0.0001. 37,230,000 ms is 10:20:30, and a duration of 1.25 is one day and six hours.
    const std::vector<std::pair<CellValue, std::string>> cases{
        {text(" a "), " a "},
        {integer(-12), "-12"},
        {real(12.0), "12.0"},
        {real(1.5), "1.5"},
        {real(0.1), "0.1"},
        {real(1e16), "1e+16"},
        {real(123456789012345.0), "123456789012345.0"},
        {real(1.5e-7), "1.5e-07"},
        {real(0.0001), "0.0001"},
        {real(-0.5), "-0.5"},
        {real(std::numeric_limits<double>::infinity()), "inf"},
        {CellValue::of_boolean(true), "True"},
        {CellValue::of_boolean(false), "False"},
        {date_time(2024, 1, 5, 37'230'000), "2024-01-05 10:20:30"},
        {CellValue::of_serial(CellKind::date, 45292), "2024-01-01"},
        {CellValue::of_serial(CellKind::time, 0.5), "12:00:00"},
        {CellValue::of_serial(CellKind::duration, 1.25), "1 day, 6:00:00"},
        {CellValue::of_error("#N/A"), "#N/A"},
        {CellValue{}, ""},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(text_form(value), expected);
}

// Text is trimmed, and a cell of only white space, U+3000 included, counts as blank. The second
// argument asks whether a value is required: by default blank is an error, with false it is
// absent. The limit is 500 characters.
TEST(CellParsers, ParseText)
{
    const auto required = [](const CellValue& v) { return parse_text(v); };
    const auto optional = [](const CellValue& v) { return parse_text(v, false); };
    check_table(required, {
                              {text("  홍길동 "), "홍길동"},
                              {integer(7), "7"},
                              {real(12.0), "12.0"},
                              {CellValue::of_boolean(true), "True"},
                              {text(" \u3000"), "error:required_value_missing"},
                              {CellValue{}, "error:required_value_missing"},
                              {text(std::string(500, 'a')), std::string(500, 'a')},
                              {text(std::string(501, 'a')), "error:text_value_too_long"},
                          });
    check_table(optional, {{CellValue{}, "absent"}, {text("   "), "absent"}});
}

TEST(CellParsers, ParseIdentifier)
{
    const auto required = [](const CellValue& v) { return parse_identifier(v); };
    // A whole real loses its ".0" here, unlike in parse_text, so a number that Excel stored as a
    // real still matches its digits. 1e20 exceeds 64 bits and must still print in full. Text keeps
    // its leading zeros and hyphens.
    check_table(required, {
                              {integer(12345678901), "12345678901"},
                              {integer(-5), "-5"},
                              {real(123456789.0), "123456789"},
                              {real(1e20), "100000000000000000000"},
                              {real(1.5), "error:invalid_identifier"},
                              {real(std::nan("")), "error:invalid_identifier"},
                              {CellValue::of_boolean(false), "error:invalid_identifier"},
                              {text(" 0012-34 "), "0012-34"},
                              {text(std::string(129, '1')), "error:invalid_identifier"},
                              {CellValue{}, "error:required_identifier_missing"},
                          });
    EXPECT_EQ(outcome([](const CellValue& v) { return parse_identifier(v, false); }, text(" ")), "absent");
}

TEST(CellParsers, ParseInteger)
{
    // The flag works the other way round from parse_text: here blank is allowed by default, and
    // false makes it an error.
    const auto blank_allowed = [](const CellValue& v) { return parse_integer(v); };
    // Text and numeric cells follow different rules. The text "12.0" is invalid while the real
    // 12.0 is 12, and the text "-5" is an invalid amount while the number -5 is a negative one.
    // Numbers must be whole and fit 64 bits, which 1e19 does not. Commas, inner spaces and a plus
    // sign are accepted in text.
    check_table(blank_allowed, {
                                   {text("1,234"), "1234"},
                                   {text("1,234,000"), "1234000"},
                                   {text("+700"), "700"},
                                   {text("50 000"), "50000"},
                                   {text("１２"), "12"},
                                   {text("12.0"), "error:invalid_amount"},
                                   {text("-5"), "error:invalid_amount"},
                                   {text("12원"), "error:invalid_amount"},
                                   {text("99999999999999999999"), "error:invalid_amount"},
                                   {real(12.0), "12"},
                                   {real(12.5), "error:invalid_amount"},
                                   {real(std::numeric_limits<double>::infinity()), "error:invalid_amount"},
                                   {real(1e19), "error:invalid_amount"},
                                   {integer(-5), "error:negative_amount"},
                                   {real(-5.0), "error:negative_amount"},
                                   {*make_decimal("12.00"), "12"},
                                   {*make_decimal("12.50"), "error:invalid_amount"},
                                   {*make_decimal("-3"), "error:negative_amount"},
                                   {CellValue::of_boolean(true), "error:invalid_amount"},
                                   {date_time(2024, 1, 1), "error:invalid_amount"},
                                   {CellValue{}, "absent"},
                                   {text("  "), "absent"},
                               });
    EXPECT_EQ(outcome([](const CellValue& v) { return parse_integer(v, false); }, CellValue{}), "error:amount_missing");
}

TEST(CellParsers, ParseIsoDate)
{
    const auto optional = [](const CellValue& v) { return parse_iso_date(v); };
    // Month and day may have one digit, but both separators must be the same and the year needs
    // four digits. Numbers are read as Excel serials, and a time of day is dropped. A pure time
    // cell has no day, so it is refused although it also holds a serial.
    check_table(optional, {
                              {text("2024.3.5"), "2024-03-05"},
                              {text(" 2024-03-05 "), "2024-03-05"},
                              {text("2024/12/31"), "2024-12-31"},
                              {text("20240105"), "2024-01-05"},
                              {text("2024-02-30"), "error:invalid_date"},
                              {text("2024-03.05"), "error:invalid_date"},
                              {text("24-03-05"), "error:invalid_date"},
                              {integer(45292), "2024-01-01"},
                              {date_time(2024, 3, 5, 1000), "2024-03-05"},
                              {CellValue::of_serial(CellKind::date, 45292), "2024-01-01"},
                              {CellValue::of_serial(CellKind::time, 0.5), "error:invalid_date"},
                              {CellValue::of_boolean(true), "error:invalid_date"},
                              {real(std::nan("")), "error:invalid_date"},
                              {real(1e12), "error:invalid_date"},
                              {CellValue{}, "absent"},
                          });
    // Here true means that a value is required, so the blank cell becomes an error.
    EXPECT_EQ(outcome([](const CellValue& v) { return parse_iso_date(v, true); }, text(" ")), "error:date_missing");
}

TEST(CellParsers, ReadsExcelSerialsOfTheLeapYearBugAndRoundedFractions)
{
    const auto parse = [](const CellValue& v) { return parse_iso_date(v); };
    // Excel counts a 29 February 1900 that never existed, as serial 60. Serials 0 to 59 therefore
    // count from 1899-12-31, while negative ones and those from 60 on count from 1899-12-30, which
    // puts 59 and 60 both on 28 February. A fraction within a hair of midnight rounds up to the
    // next day: 45292.9999999999 is 2 January. 59.99999999999 becomes 1 March, not the 28 February
    // of an exact 60, as the value before rounding is still below 60.
    check_table(parse, {
                           {integer(1), "1900-01-01"},
                           {integer(59), "1900-02-28"},
                           {integer(60), "1900-02-28"},
                           {integer(61), "1900-03-01"},
                           {integer(0), "1899-12-31"},
                           {integer(-1), "1899-12-29"},
                           {real(59.5), "1900-02-28"},
                           {real(45292.9999999999), "2024-01-02"},
                           {real(59.99999999999), "1900-03-01"},
                           {real(45292.49), "2024-01-01"},
                       });
}

TEST(CellParsers, ParseBirthDate)
{
    const auto parse = [](const CellValue& v) { return parse_birth_date(v); };
    // Two-digit years up to 30 belong to the 2000s and those from 31 to the 1900s, so "30.1.1" is
    // 2030 and "31.1.1" is 1931. Separators may be mixed, unlike in parse_iso_date, but they
    // cannot be left out: the text "850307" is refused. Numeric cells are again serials, and 31107
    // is 1 March 1985.
    check_table(parse, {
                           {text("85.03.07"), "1985-03-07"},
                           {text("85.3.7"), "1985-03-07"},
                           {text("05-11-02"), "2005-11-02"},
                           {text(" 30.1.1 "), "2030-01-01"},
                           {text("31.1.1"), "1931-01-01"},
                           {text("85/3-7"), "1985-03-07"},
                           {text("85.02.30"), "error:invalid_date"},
                           {text("1985.03.07"), "1985-03-07"},
                           {integer(31107), "1985-03-01"},
                           {text("850307"), "error:invalid_date"},
                           {CellValue{}, "absent"},
                       });
}

} // namespace
} // namespace orvane::excel
