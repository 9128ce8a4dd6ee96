/*
 * Gathers the thirteen digits of a resident number into a fixed array, takes the century from the
 * seventh, and lets make_date decide whether the day exists; each refusal carries the same code.
 */
#include "domain/identity.h"

#include "common/text.h"
#include "domain/errors.h"

#include <array>

namespace orvane::domain {

Date birth_date_from_resident_number(std::string_view resident_number)
{
    const auto cps = text::decode_utf8(text::trim(resident_number));
    if (!cps)
        throw DomainError("invalid_resident_number");
    std::array<int, 13> digits{};
    std::size_t count = 0;
    for (char32_t c : *cps) {
        if (c == U'-')
            continue;
        const auto digit = text::decimal_digit_value(c);
        // The count test comes before the write, so a fourteenth digit is refused instead of
        // landing past the end of the array.
        if (!digit || count == digits.size())
            throw DomainError("invalid_resident_number");
        digits[count++] = *digit;
    }
    if (count != digits.size())
        throw DomainError("invalid_resident_number");

    // "850307-1..." has 1 in seventh place and gives 1985-03-07; "050307-3..." has 3 there and
    // gives 2005-03-07.
    int century = 0;
    switch (digits[6]) {
    case 1:
    case 2:
    case 5:
    case 6:
        century = 1900;
        break;
    case 3:
    case 4:
    case 7:
    case 8:
        century = 2000;
        break;
    default: // 9 and 0
        century = 1800;
        break;
    }
    const int year = century + digits[0] * 10 + digits[1];
    const auto month = static_cast<unsigned>(digits[2] * 10 + digits[3]);
    const auto day = static_cast<unsigned>(digits[4] * 10 + digits[5]);
    const auto date = make_date(year, month, day);
    if (!date)
        throw DomainError("invalid_resident_number");
    return *date;
}

} // namespace orvane::domain
