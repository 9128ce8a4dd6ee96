/*
 * Turns cell values into text by kind and tells blank cells from filled ones. Reals are taken
 * apart into digits and a decimal exponent and then laid out again, in positional or exponent form
 * depending on size.
 */
#include "excel/common/cell_text.h"

#include "common/text.h"
#include "excel/xlsx/serial_date.h"

#include <charconv>
#include <cmath>

namespace orvane::excel {

std::string real_text(double value)
{
    // NaN and infinity leave first, because the steps below rely on finding an "e" in the text.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    // Without a precision argument, to_chars writes the fewest digits that read back as the same
    // double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    // "-1.2345e+02": sign, digits without the point, decimal exponent.
    const bool negative = scientific.front() == '-';
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    const int exponent = std::stoi(scientific.substr(e + 1));
    std::string out = negative ? "-" : "";
    // Exponents from -4 to 15 are written positionally: 1e15 gives "1000000000000000.0" and 1e16
    // gives "1e+16".
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            out.push_back('0');
        out += std::to_string(magnitude);
        return out;
    }
    if (exponent < 0) {
        // 0.00015 has digits "15" and exponent -4, so three zeros go between the point and the
        // digits.
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        return out;
    }
    const auto whole_digits = static_cast<std::size_t>(exponent + 1);
    // 120 has digits "12" and exponent 2, so one zero fills the three whole places: "120.0".
    // 1234.5 has more digits than its four whole places and is split there.
    if (digits.size() <= whole_digits) {
        out += digits + std::string(whole_digits - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, whole_digits) + "." + digits.substr(whole_digits);
    }
    return out;
}

std::string text_form(const xlsx::CellValue& value)
{
    using xlsx::CellKind;
    switch (value.kind) {
    case CellKind::empty:
        return "";
    case CellKind::boolean:
        return value.boolean ? "True" : "False";
    case CellKind::integer:
        return std::to_string(value.integer);
    case CellKind::real:
        return real_text(value.number);
    case CellKind::decimal:
    case CellKind::text:
    case CellKind::error:
        return value.text;
    case CellKind::date_time:
    case CellKind::date:
        // A serial that has no date falls back to its number as text instead of failing.
        if (const auto date_time = xlsx::serial_to_date_time(value.number))
            return value.kind == CellKind::date ? format_date(date_time->date) : xlsx::format_date_time(*date_time);
        return real_text(value.number);
    case CellKind::time:
        return xlsx::format_time_of_day(xlsx::serial_time_of_day(value.number));
    case CellKind::duration:
        return xlsx::format_duration(value.number);
    }
    return "";
}

bool is_blank_value(const xlsx::CellValue& value)
{
    // Only text cells are tested for white space; an error or decimal cell is not blank even when
    // its text is empty.
    return value.kind == xlsx::CellKind::empty || (value.kind == xlsx::CellKind::text && text::is_blank(value.text));
}

} // namespace orvane::excel
