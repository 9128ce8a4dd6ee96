/*
 * Implements month parsing, stepping and formatting, and the check on won amounts. Range checks
 * sit in the constructors, so parsing and stepping build their results through them and cannot
 * yield an invalid month.
 */
#include "domain/values.h"

#include "common/text.h"
#include "domain/errors.h"

#include <optional>

namespace orvane::domain {

namespace {

// Has no overflow check; parse passes four digits at most. An empty view would give 0.
std::optional<int> digits_value(std::u32string_view digits)
{
    int value = 0;
    for (char32_t c : digits) {
        const auto digit = text::decimal_digit_value(c);
        if (!digit)
            return std::nullopt;
        value = value * 10 + *digit;
    }
    return value;
}

// The width is a minimum: 7 at width 2 becomes "07", and longer numbers are kept whole.
void append_padded(std::string& out, int value, std::size_t width)
{
    const std::string digits = std::to_string(value);
    if (digits.size() < width)
        out.append(width - digits.size(), '0');
    out += digits;
}

} // namespace

YearMonth::YearMonth(int year, int month) : year_(year), month_(month)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        throw DomainError("invalid_year_month");
}

YearMonth YearMonth::parse(std::string_view text_form)
{
    const auto cps = text::decode_utf8(text_form);
    // The size counts code points, not bytes, so full-width digits pass. "2024-13" passes too and
    // is refused by the constructor.
    if (!cps || cps->size() != 7 || (*cps)[4] != U'-')
        throw DomainError("invalid_year_month");
    const std::u32string_view view(*cps);
    const auto year = digits_value(view.substr(0, 4));
    const auto month = digits_value(view.substr(5, 2));
    if (!year || !month)
        throw DomainError("invalid_year_month");
    return YearMonth(*year, *month);
}

YearMonth YearMonth::previous() const
{
    if (month_ > 1)
        return YearMonth(year_, month_ - 1);
    // Only January reaches this test, so 0001-02 still steps back to 0001-01.
    if (year_ == 1)
        throw DomainError("year_month_underflow");
    return YearMonth(year_ - 1, 12);
}

YearMonth YearMonth::next() const
{
    if (month_ < 12)
        return YearMonth(year_, month_ + 1);
    if (year_ == 9999)
        throw DomainError("year_month_overflow");
    return YearMonth(year_ + 1, 1);
}

std::string YearMonth::text() const
{
    std::string out;
    out.reserve(7);
    append_padded(out, year_, 4);
    out.push_back('-');
    append_padded(out, month_, 2);
    return out;
}

WonAmount::WonAmount(std::int64_t value) : value_(value)
{
    if (value < 0)
        throw DomainError("amount_must_be_nonnegative");
}

} // namespace orvane::domain
