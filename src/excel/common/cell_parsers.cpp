/*
 * Turns one spreadsheet cell into the checked value its column needs: text, identifier,
 * non-negative amount or date. A blank cell gives nullopt or a "missing" error as the caller
 * chooses, and the cell's kind then decides how the content is read. The helpers for dates in text
 * return nullopt when the shape does not fit, so the next shape can be tried, but throw once the
 * shape fits and the date does not exist. Refusals are ExcelFormatError codes, except in
 * make_decimal, which builds the decimal cells that parse_integer later takes apart.
 */
#include "excel/common/cell_parsers.h"

#include "common/dates.h"
#include "common/text.h"
#include "excel/common/cell_text.h"
#include "excel/common/excel_format_error.h"
#include "excel/xlsx/serial_date.h"

#include <cmath>
#include <limits>

namespace orvane::excel {

namespace {

using xlsx::CellKind;
using xlsx::CellValue;

// 2^63 as a double: every whole double below it in magnitude fits an int64.
constexpr double INT64_BOUND = 9223372036854775808.0;

// The finiteness test is needed because an infinity equals its own truncation.
bool is_whole(double value)
{
    return std::isfinite(value) && std::trunc(value) == value;
}

// The exact decimal digits of a whole double of any size.
std::string whole_double_digits(double value)
{
    if (std::fabs(value) < INT64_BOUND)
        return std::to_string(static_cast<std::int64_t>(value));
    int exponent = 0;
    // The caller must pass a finite whole number. frexp gives a fraction in [0.5, 1), so scaling
    // by 2^53 yields an exact integer. For 2^63 the exponent is 64: `m` is 2^52 and is doubled 11
    // times.
    const double mantissa = std::frexp(std::fabs(value), &exponent);
    // value = m * 2^(exponent - 53) with m a 53-bit integer.
    auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    std::string digits = std::to_string(m); // little work: at most ~1000 doublings
    for (int i = 0; i < exponent - 53; ++i) {
        // Doubles the decimal text from its last digit. The carry is at most 1, as 9 * 2 + 1 = 19,
        // so one extra leading digit is enough.
        int carry = 0;
        for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
            const int d = (*it - '0') * 2 + carry;
            *it = static_cast<char>('0' + d % 10);
            carry = d / 10;
        }
        if (carry)
            digits.insert(digits.begin(), static_cast<char>('0' + carry));
    }
    return (value < 0 ? "-" : "") + digits;
}

// Accumulates ASCII digits into a non-negative int64; false on overflow.
bool accumulate_digits(std::string_view digits, std::int64_t& out)
{
    std::int64_t value = 0;
    for (const char c : digits) {
        const int d = c - '0';
        // Tested before multiplying, so the product never overflows. The maximum ends in 5807:
        // with 922337203685477580 so far, a 7 still fits and an 8 is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10)
            return false;
        value = value * 10 + d;
    }
    out = value;
    return true;
}

// Commas and white space are dropped wherever they stand and one leading plus is allowed, so
// "+1,200 000" reads as 1200000. A minus sign is no digit, so a negative text yields nullopt and
// not "negative_amount". Malformed UTF-8 is replaced by U+FFFD, which fails the digit test and
// refuses the whole text.
std::optional<std::int64_t> parse_amount_text(std::string_view text)
{
    std::string kept;
    for (const char32_t c : text::decode_utf8(text).value_or(U"\uFFFD")) {
        if (c == U',' || text::is_white_space(c))
            continue;
        text::append_utf8(kept, c);
    }
    std::string_view digits = kept;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || !text::is_decimal_digits(digits))
        return std::nullopt;
    std::int64_t value = 0;
    if (!accumulate_digits(text::to_ascii_digits(digits), value))
        return std::nullopt;
    return value;
}

std::int64_t checked_amount(std::int64_t value)
{
    if (value < 0)
        throw ExcelFormatError("negative_amount");
    return value;
}

// Only the day is kept; a time of day in the serial is dropped.
std::string date_of_serial(double serial)
{
    const auto date_time = xlsx::serial_to_date_time(serial);
    if (!date_time)
        throw ExcelFormatError("invalid_date");
    return format_date(date_time->date);
}

bool all_ascii_digits(std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Has no overflow check: callers pass at most four digits, already tested as ASCII.
int to_int(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string checked_date(int year, int month, int day)
{
    const auto date = make_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    if (!date)
        throw ExcelFormatError("invalid_date");
    return format_date(*date);
}

// "YYYY<sep>M<sep>D" with one separator used twice, month and day of one or
// two digits; nullopt when the text has another shape.
std::optional<std::string> separated_date(std::string_view text, char separator)
{
    const std::size_t first = text.find(separator);
    // Also covers a missing separator, since npos is not 4. In "2024-3-5" the second separator is
    // at 6, so the month is "3". A third separator would end up in the day and fail the digit
    // test.
    if (first != 4)
        return std::nullopt;
    const std::size_t second = text.find(separator, first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string_view year = text.substr(0, 4);
    const std::string_view month = text.substr(5, second - 5);
    const std::string_view day = text.substr(second + 1);
    if (!all_ascii_digits(year) || !all_ascii_digits(month) || !all_ascii_digits(day) || month.size() > 2 ||
        day.size() > 2)
        return std::nullopt;
    return checked_date(to_int(year), to_int(month), to_int(day));
}

// "YYYYMMDD", also with one-digit month or day as a greedy reading takes them.
std::optional<std::string> compact_date(std::string_view text)
{
    if (!all_ascii_digits(text) || text.size() < 6 || text.size() > 8)
        return std::nullopt;
    const std::size_t rest = text.size() - 4;
    // The month takes two digits unless that would leave none for the day. "202413" is month 1,
    // day 3, and "2024123" is month 12, day 3; "2024131" is read as month 13, with no second try
    // as 1 and 31.
    const std::size_t month_length = std::min<std::size_t>(2, rest - 1);
    return checked_date(to_int(text.substr(0, 4)), to_int(text.substr(4, month_length)),
                        to_int(text.substr(4 + month_length)));
}

bool is_ascii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The text trimmed, with any Unicode decimal digit as its ASCII digit.
std::string trimmed_ascii_digits(std::string_view raw)
{
    std::string trimmed = text::trim(raw);
    // ASCII text already has the wanted digits, so only other text goes through the conversion.
    return is_ascii(trimmed) ? trimmed : text::to_ascii_digits(trimmed);
}

// The trimmed text form; a text is trimmed in place of a copy.
std::string trimmed_text_form(const CellValue& value)
{
    return value.kind == CellKind::text ? text::trim(value.text) : text::trim(text_form(value));
}

// `text` is trimmed and has ASCII digits.
std::string date_of_text(std::string_view text)
{
    // At most one shape can fit a given text, so the order of the attempts does not affect the
    // result.
    for (const char separator : {'-', '.', '/'})
        if (auto date = separated_date(text, separator))
            return *date;
    if (auto date = compact_date(text))
        return *date;
    throw ExcelFormatError("invalid_date");
}

bool is_birth_separator(char c)
{
    return c == '-' || c == '.' || c == '/';
}

// "YY<sep>M<sep>D"; `text` is trimmed and has ASCII digits.
std::optional<std::string> two_digit_year_date(std::string_view text)
{
    // Six characters is the shortest form, as in "85-3-7", and the length test also guards the
    // read of text[2]. A four-digit year has a digit there and is left to date_of_text.
    if (text.size() < 6 || !is_birth_separator(text[2]) || !all_ascii_digits(text.substr(0, 2)))
        return std::nullopt;
    // Unlike separated_date, the two separators may differ, as in "85-3.7".
    const std::size_t second = text.find_first_of("-./", 3);
    if (second == std::string::npos)
        return std::nullopt;
    const std::string_view month = text.substr(3, second - 3);
    const std::string_view day = text.substr(second + 1);
    if (!all_ascii_digits(month) || !all_ascii_digits(day) || month.size() > 2 || day.size() > 2)
        return std::nullopt;
    const int year = to_int(text.substr(0, 2));
    // Years 00 to 30 fall in 2000 to 2030 and 31 to 99 in 1931 to 1999, so "85-3-7" is in 1985 and
    // "05.1.2" in 2005.
    return checked_date(year <= 30 ? 2000 + year : 1900 + year, to_int(month), to_int(day));
}

} // namespace

std::optional<std::string> parse_text(const CellValue& value, bool required)
{
    // An empty cell, a text of white space only: both trim to nothing.
    std::string text = trimmed_text_form(value);
    if (text.empty()) {
        if (required)
            throw ExcelFormatError("required_value_missing");
        return std::nullopt;
    }
    // No text has more code points than bytes: only a long one is counted.
    if (text.size() > MAX_TEXT_LENGTH && text::code_point_length(text) > MAX_TEXT_LENGTH)
        throw ExcelFormatError("text_value_too_long");
    return text;
}

std::optional<std::string> parse_identifier(const CellValue& value, bool required)
{
    if (is_blank_value(value)) {
        if (required)
            throw ExcelFormatError("required_identifier_missing");
        return std::nullopt;
    }
    switch (value.kind) {
    case CellKind::boolean:
        throw ExcelFormatError("invalid_identifier");
    case CellKind::integer:
        return std::to_string(value.integer);
    // A whole number stored as a double gives plain digits, 1234.0 becoming "1234", with no point
    // or exponent. The length limit below applies to the text form only.
    case CellKind::real:
        if (!is_whole(value.number))
            throw ExcelFormatError("invalid_identifier");
        return whole_double_digits(value.number);
    default:
        break;
    }
    std::string text = trimmed_text_form(value);
    if (text.empty() || (text.size() > MAX_IDENTIFIER_LENGTH && text::code_point_length(text) > MAX_IDENTIFIER_LENGTH))
        throw ExcelFormatError("invalid_identifier");
    return text;
}

std::optional<std::int64_t> parse_integer(const CellValue& value, bool allow_blank)
{
    if (is_blank_value(value)) {
        if (!allow_blank)
            throw ExcelFormatError("amount_missing");
        return std::nullopt;
    }
    switch (value.kind) {
    case CellKind::integer:
        return checked_amount(value.integer);
    case CellKind::real:
        // The range test must come before the cast, because converting a double outside the int64
        // range is undefined.
        if (!is_whole(value.number) || std::fabs(value.number) >= INT64_BOUND)
            throw ExcelFormatError("invalid_amount");
        return checked_amount(static_cast<std::int64_t>(value.number));
    // Works on the digits without a detour through floating point. "12.00" is 12, "12.50" is
    // "invalid_amount" and "-12.00" is "negative_amount", while "-0.00" passes as 0. The negation
    // cannot overflow, since accumulate_digits yields at most the int64 maximum.
    case CellKind::decimal: {
        std::string_view text = value.text;
        const bool negative = !text.empty() && text.front() == '-';
        if (negative)
            text.remove_prefix(1);
        const std::size_t point = text.find('.');
        const std::string_view whole = text.substr(0, point);
        const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
        if (fraction.find_first_not_of('0') != std::string_view::npos)
            throw ExcelFormatError("invalid_amount");
        std::int64_t amount = 0;
        if (!all_ascii_digits(whole) || !accumulate_digits(whole, amount))
            throw ExcelFormatError("invalid_amount");
        return checked_amount(negative ? -amount : amount);
    }
    case CellKind::text:
        if (const auto amount = parse_amount_text(value.text))
            return *amount;
        throw ExcelFormatError("invalid_amount");
    default:
        throw ExcelFormatError("invalid_amount");
    }
}

std::optional<std::string> parse_iso_date(const CellValue& value, bool required)
{
    if (is_blank_value(value)) {
        if (required)
            throw ExcelFormatError("date_missing");
        return std::nullopt;
    }
    // A numeric cell is always taken as a date serial, even 20240305; the compact form is
    // recognised only in text.
    switch (value.kind) {
    case CellKind::date_time:
    case CellKind::date:
    case CellKind::real:
        return date_of_serial(value.number);
    case CellKind::integer:
        return date_of_serial(static_cast<double>(value.integer));
    case CellKind::text:
        return date_of_text(trimmed_ascii_digits(value.text));
    default:
        throw ExcelFormatError("invalid_date");
    }
}

std::optional<std::string> parse_birth_date(const CellValue& value, bool required)
{
    if (value.kind != CellKind::text)
        return parse_iso_date(value, required);
    const std::string text = trimmed_ascii_digits(value.text);
    // Text that trims to nothing goes to parse_iso_date, so the blank rule stays in one place.
    if (text.empty())
        return parse_iso_date(value, required);
    // Has to run first, because date_of_text throws on a two-digit year instead of returning.
    if (auto date = two_digit_year_date(text))
        return date;
    return date_of_text(text);
}

std::optional<CellValue> make_decimal(std::string_view text)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    // Without a point the fraction is set to "1" only to pass the digit test. So "12" is accepted,
    // while "12." and ".5" are refused for an empty part. The cell keeps the original text, sign
    // and trailing zeros included.
    const std::string_view fraction = point == std::string_view::npos ? "1" : digits.substr(point + 1);
    if (!all_ascii_digits(whole) || !all_ascii_digits(fraction))
        return std::nullopt;
    return CellValue{CellKind::decimal, false, 0, 0, std::string(text)};
}

} // namespace orvane::excel
