#pragma once

// The two insurances the school withholds, as stored in every table that
// distinguishes them.

#include <array>
#include <string_view>

namespace orvane::workflows {

enum class InsuranceType { EMPLOYMENT, INDUSTRIAL };

// Employment first: every list and every check runs in this order.
inline constexpr std::array<InsuranceType, 2> INSURANCE_TYPES = {InsuranceType::EMPLOYMENT, InsuranceType::INDUSTRIAL};

// "employment", "industrial".
std::string_view insurance_type_text(InsuranceType type);
// "invalid_insurance_type" for any other text.
InsuranceType insurance_type_from_text(std::string_view text);

} // namespace orvane::workflows
