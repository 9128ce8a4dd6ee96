#pragma once

// The two insurances the school withholds, as stored in every table that
// distinguishes them.

#include <array>
#include <cstddef>
#include <string_view>

namespace orvane::domain {

enum class InsuranceType { EMPLOYMENT, INDUSTRIAL };

// Employment first: every list and every check runs in this order.
inline constexpr std::array<InsuranceType, 2> INSURANCE_TYPES = {InsuranceType::EMPLOYMENT, InsuranceType::INDUSTRIAL};

// The position of an insurance in INSURANCE_TYPES, for arrays kept per insurance.
constexpr std::size_t insurance_index(InsuranceType insurance)
{
    return insurance == InsuranceType::EMPLOYMENT ? 0 : 1;
}

// "employment", "industrial".
std::string_view insurance_type_text(InsuranceType type);
// "invalid_insurance_type" for any other text.
InsuranceType insurance_type_from_text(std::string_view text);

} // namespace orvane::domain
