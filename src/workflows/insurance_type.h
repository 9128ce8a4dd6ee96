#pragma once

// The workflows speak of the two insurances by the domain's names.

#include "domain/insurance_type.h"

namespace orvane::workflows {

using domain::insurance_index;
using domain::insurance_type_from_text;
using domain::insurance_type_text;
using domain::INSURANCE_TYPES;
using domain::InsuranceType;

} // namespace orvane::workflows
