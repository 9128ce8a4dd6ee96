/*
 * Checks ExpenseRate, an exact decimal between 0 and 1 with at most 18 decimal places. Parsing
 * accepts several spellings of a number, and storage_text() gives one canonical spelling for equal
 * values. Refusals follow a fixed order: bad syntax, then out of range, then too many decimals.
 * Multiplying by an amount rounds down and stays exact over the whole 64-bit range.
 */
#include "domain/expense_rate.h"

#include "domain/errors.h"
#include "support/coded_errors.h"

#include <string>
#include <type_traits>

using orvane::domain::ExpenseRate;

namespace {

TEST(ExpenseRate, CanonicalStorageText)
{
    // Canonical text has no exponent, no plus sign and no trailing zeros. Precision is judged
    // after those zeros are dropped, so "0.5000000000000000000000" is fine, and zero stays "0"
    // whatever its sign or exponent.
    const std::pair<const char*, const char*> cases[] = {
        {"0.50", "0.5"},
        {"1.000", "1"},
        {"5E-1", "0.5"},
        {"-0", "0"},
        {"0", "0"},
        {"1", "1"},
        {"0.075", "0.075"},
        {"5E-7", "0.0000005"},
        {"0.165", "0.165"},
        {".5", "0.5"},
        {"0.", "0"},
        {"+0.3", "0.3"},
        {"0e+999999999999999", "0"},
        {"-0.0E-30", "0"},
        {"10E-1", "1"},
        {"0.5000000000000000000000", "0.5"},
        {"０.２５", "0.25"},
        {"1.0000000000000000000", "1"},
        {"0.123456789012345678", "0.123456789012345678"},
        {"123456789012345678E-18", "0.123456789012345678"},
    };
    for (const auto& [text, canonical] : cases)
        EXPECT_EQ(ExpenseRate::parse(text).storage_text(), canonical) << text;
}

TEST(ExpenseRate, RefusalsInTheirOrder)
{
    // Unlike other parsers here that trim, surrounding white space is a syntax error. NaN and
    // infinity are recognized as numbers and so fail the range check instead. Exponents of 21
    // digits exceed a 64-bit integer yet must still land in the right class: huge ones are out of
    // range, tiny ones too precise.
    const std::pair<std::string, const char*> cases[] = {
        {"", "invalid_expense_rate"},
        {" 0.5", "invalid_expense_rate"},
        {"0.5 ", "invalid_expense_rate"},
        {"0.5\xE3\x80\x80", "invalid_expense_rate"},
        {"abc", "invalid_expense_rate"},
        {"0.5.1", "invalid_expense_rate"},
        {"1e", "invalid_expense_rate"},
        {".", "invalid_expense_rate"},
        {"+-1", "invalid_expense_rate"},
        {"0x1", "invalid_expense_rate"},
        {"1_0", "invalid_expense_rate"},
        {"1.5", "expense_rate_out_of_range"},
        {"-0.1", "expense_rate_out_of_range"},
        {"NaN", "expense_rate_out_of_range"},
        {"-nan", "expense_rate_out_of_range"},
        {"inf", "expense_rate_out_of_range"},
        {"-Infinity", "expense_rate_out_of_range"},
        {"sNaN12", "expense_rate_out_of_range"},
        {"1e999999999999999999999", "expense_rate_out_of_range"},
        {"0.5E1", "expense_rate_out_of_range"},
        {"1.0000000000000000001", "expense_rate_out_of_range"}, // above 1 wins over precision
        {"0.1234567890123456789", "expense_rate_precision_exceeded"},
        {"1E-19", "expense_rate_precision_exceeded"},
        {"1e-999999999999999999999", "expense_rate_precision_exceeded"},
    };
    for (const auto& [text, code] : cases)
        EXPECT_ERROR_CODE(::orvane::domain::DomainError, ExpenseRate::parse(text), code);
}

// True when the call to parse compiles for the type, which lets the test prove a refusal at
// compile time.
template <typename T>
concept ParsesAsRate = requires(T value)
{
    ExpenseRate::parse(value);
};

TEST(ExpenseRate, FloatingPointAndBooleansNeverBecomeRates)
{
    static_assert(!ParsesAsRate<double>);
    static_assert(!ParsesAsRate<float>);
    static_assert(!ParsesAsRate<bool>);
    // Shows that the concept can be true; otherwise the refusals above could hold for the wrong
    // reason.
    static_assert(ParsesAsRate<const char*>);
}

TEST(ExpenseRate, EqualityIsNumeric)
{
    EXPECT_EQ(ExpenseRate::parse("0.5"), ExpenseRate::parse("0.50"));
    EXPECT_EQ(ExpenseRate::parse("5E-1"), ExpenseRate::parse("0.500"));
    EXPECT_NE(ExpenseRate::parse("0.5"), ExpenseRate::parse("0.05"));
}

TEST(ExpenseRate, FloorTimesIsExactAtTheExtremes)
{
    constexpr std::int64_t MAX = 9'223'372'036'854'775'807;
    EXPECT_EQ(ExpenseRate::parse("1").floor_times(MAX), MAX);
    // MAX × (1 − 10^-18) = MAX − MAX/10^18 = MAX − 9.223…, floored.
    EXPECT_EQ(ExpenseRate::parse("0.999999999999999999").floor_times(MAX), MAX - 10);
    // MAX / 10^18 is 9.223…, floored to 9. The full product with an 18-decimal rate runs to 37
    // digits, far beyond 64 bits.
    EXPECT_EQ(ExpenseRate::parse("0.000000000000000001").floor_times(MAX), 9);
    EXPECT_EQ(ExpenseRate::parse("0").floor_times(MAX), 0);
}

} // namespace
