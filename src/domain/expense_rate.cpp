/*
 * Reads an expense rate from decimal text into an exact integer count of 10^-18 units, writes it
 * back as text and applies it to amounts. No floating point is involved, so a rate such as 0.033
 * is held exactly. read_decimal only splits the text into sign, digits and exponent;
 * ExpenseRate::parse then enforces the range 0 to 1 and the precision. The other two methods rely
 * on those limits to keep their arithmetic in bounds.
 */
#include "domain/expense_rate.h"

#include "common/text.h"
#include "domain/errors.h"

#include <algorithm>
#include <optional>

namespace orvane::domain {

namespace {

constexpr int MAX_FRACTION_DIGITS = 18;

// GCC and Clang (MinGW included) provide 128-bit integers; the product of a
// 64-bit amount and a rate count of at most 10^18 always fits.
__extension__ typedef unsigned __int128 UInt128;

// A decimal number read from text: sign × digits × 10^exponent, with the
// digits free of leading and trailing zeros (empty for zero).
struct DecimalParts {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
};

enum class ReadResult { number, not_finite, malformed };

// Ignores case for ASCII letters in `text` only; `word` must already be lower case.
bool equals_word(std::u32string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char32_t c = text[i];
        if (c >= U'A' && c <= U'Z')
            c = c - U'A' + U'a';
        if (c != static_cast<char32_t>(word[i]))
            return false;
    }
    return true;
}

// Accepts an optional sign, digits of any script with an optional point, and an optional exponent,
// and must consume the whole text. "0.0330" collects "00330" with 4 fraction digits; stripping the
// zeros leaves digits "33" and exponent -3.
ReadResult read_decimal(std::u32string_view s, DecimalParts& out)
{
    std::size_t pos = 0;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) {
        out.negative = s[pos] == U'-';
        ++pos;
    }
    const std::u32string_view body = s.substr(pos);
    // These words are recognised before any digits are read; otherwise they would count as
    // malformed and parse would report an invalid rate instead of one out of range.
    for (std::string_view word : {"inf", "infinity", "nan", "snan"}) {
        if (equals_word(body, word))
            return ReadResult::not_finite;
    }
    // NaN may carry a payload of digits ("NaN123").
    for (std::string_view word : {"nan", "snan"}) {
        if (body.size() > word.size() && equals_word(body.substr(0, word.size()), word) &&
            std::all_of(body.begin() + static_cast<std::ptrdiff_t>(word.size()), body.end(),
                        [](char32_t c) { return text::decimal_digit_value(c).has_value(); }))
            return ReadResult::not_finite;
    }

    std::string mantissa;
    std::int64_t fraction_digits = 0;
    bool seen_digit = false;
    while (pos < s.size()) {
        const auto digit = text::decimal_digit_value(s[pos]);
        if (!digit)
            break;
        mantissa.push_back(static_cast<char>('0' + *digit));
        seen_digit = true;
        ++pos;
    }
    if (pos < s.size() && s[pos] == U'.') {
        ++pos;
        while (pos < s.size()) {
            const auto digit = text::decimal_digit_value(s[pos]);
            if (!digit)
                break;
            mantissa.push_back(static_cast<char>('0' + *digit));
            ++fraction_digits;
            seen_digit = true;
            ++pos;
        }
    }
    // One digit on either side of the point is enough, so ".5" and "5." are numbers but "." is
    // not.
    if (!seen_digit)
        return ReadResult::malformed;

    std::int64_t exponent = 0;
    if (pos < s.size() && (s[pos] == U'e' || s[pos] == U'E')) {
        ++pos;
        bool exponent_negative = false;
        if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) {
            exponent_negative = s[pos] == U'-';
            ++pos;
        }
        bool exponent_digit = false;
        // Saturate: any exponent beyond this puts the value far outside
        // [0, 1] or far beyond 18 fraction digits either way.
        constexpr std::int64_t EXPONENT_CAP = 1'000'000'000'000LL;
        while (pos < s.size()) {
            const auto digit = text::decimal_digit_value(s[pos]);
            if (!digit)
                break;
            exponent = std::min(EXPONENT_CAP, exponent * 10 + *digit);
            exponent_digit = true;
            ++pos;
        }
        if (!exponent_digit)
            return ReadResult::malformed;
        if (exponent_negative)
            exponent = -exponent;
    }
    if (pos != s.size())
        return ReadResult::malformed;

    exponent -= fraction_digits;
    const std::size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos) {
        out.digits.clear();
        out.exponent = 0;
        return ReadResult::number;
    }
    std::size_t last = mantissa.find_last_not_of('0');
    // Each trailing zero dropped from the digits raises the exponent by one, which keeps the value
    // the same.
    exponent += static_cast<std::int64_t>(mantissa.size() - 1 - last);
    out.digits = mantissa.substr(first, last - first + 1);
    out.exponent = exponent;
    return ReadResult::number;
}

} // namespace

ExpenseRate ExpenseRate::parse(std::string_view text_form)
{
    // Empty text decodes successfully to an empty string, so it has to be refused before front()
    // and back() are called on it.
    if (text_form.empty())
        throw DomainError("invalid_expense_rate");
    const auto cps = text::decode_utf8(text_form);
    if (!cps || text::is_white_space(cps->front()) || text::is_white_space(cps->back()))
        throw DomainError("invalid_expense_rate");

    DecimalParts parts;
    switch (read_decimal(*cps, parts)) {
    case ReadResult::malformed:
        throw DomainError("invalid_expense_rate");
    case ReadResult::not_finite:
        throw DomainError("expense_rate_out_of_range");
    case ReadResult::number:
        break;
    }
    // Zero is settled before the sign is looked at, so "-0" is accepted as 0.
    if (parts.digits.empty())
        return ExpenseRate(0); // zero of any sign or exponent
    if (parts.negative)
        throw DomainError("expense_rate_out_of_range");

    // The value is 0.d1d2... × 10^point where point counts the digits before
    // the decimal point.
    const std::int64_t point = static_cast<std::int64_t>(parts.digits.size()) + parts.exponent;
    // "1.5" has digits "15" and exponent -1, so point is 1 and it is refused; "10" has point 2.
    // With point 1 only the digits "1" can pass, which is exactly the value 1.
    if (point > 1 || (point == 1 && parts.digits != "1"))
        throw DomainError("expense_rate_out_of_range");
    if (point == 1)
        return ExpenseRate(SCALE);
    // Trailing zeros are already gone, so only significant places count: "0.5" followed by twenty
    // zeros passes.
    if (-parts.exponent > MAX_FRACTION_DIGITS)
        throw DomainError("expense_rate_precision_exceeded");

    // The value is below 1 with at most 18 places, so units stays under 10^18 and cannot overflow.
    // For 0.033 the digits give 33 and the second loop multiplies by ten 15 times.
    std::uint64_t units = 0;
    for (char d : parts.digits)
        units = units * 10 + static_cast<std::uint64_t>(d - '0');
    for (std::int64_t i = 0; i < MAX_FRACTION_DIGITS + parts.exponent; ++i)
        units *= 10;
    return ExpenseRate(units);
}

std::string ExpenseRate::storage_text() const
{
    if (units_ == 0)
        return "0";
    if (units_ == SCALE)
        return "1";
    std::string fraction = std::to_string(units_);
    // Here units_ lies strictly between 0 and SCALE, so it has at most 18 digits and the
    // subtraction cannot wrap. For 0.033 the 17-digit count gets one leading zero, and dropping
    // the trailing zeros leaves "033". Parsing the result gives the same rate again.
    fraction.insert(0, static_cast<std::size_t>(MAX_FRACTION_DIGITS) - fraction.size(), '0');
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return "0." + fraction;
}

std::int64_t ExpenseRate::floor_times(std::int64_t amount) const
{
    if (amount < 0)
        throw DomainError("amount_must_be_nonnegative");
    // The product can exceed 64 bits, so it is formed in 128. Division drops the remainder, which
    // is a floor because neither factor is negative: 999 at 0.033 is 32.967 and gives 32. A rate
    // of at most 1 keeps the result no larger than `amount`, so the cast back loses nothing.
    const UInt128 product = static_cast<UInt128>(amount) * units_;
    return static_cast<std::int64_t>(product / SCALE);
}

} // namespace orvane::domain
