/*
 * Maps each insurance to its stored text and back. Reading compares the whole text exactly, so
 * "Employment" or a padded "industrial " is refused, not defaulted.
 */
#include "domain/insurance_type.h"

#include "domain/errors.h"

namespace orvane::domain {

std::string_view insurance_type_text(InsuranceType type)
{
    return type == InsuranceType::EMPLOYMENT ? "employment" : "industrial";
}

InsuranceType insurance_type_from_text(std::string_view text)
{
    if (text == "employment") {
        return InsuranceType::EMPLOYMENT;
    }
    if (text == "industrial") {
        return InsuranceType::INDUSTRIAL;
    }
    throw DomainError("invalid_insurance_type");
}

} // namespace orvane::domain
