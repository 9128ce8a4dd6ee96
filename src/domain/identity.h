#pragma once

#include "common/dates.h"

#include <string_view>

namespace orvane::domain {

// The birth date a Korean resident registration number encodes: digits 1-6
// are YYMMDD and the 7th gives the century. Surrounding white space and
// every "-" are ignored; the rest must be 13 decimal digits naming a real
// day, else "invalid_resident_number". No check digit is verified.
Date birth_date_from_resident_number(std::string_view resident_number);

} // namespace orvane::domain
