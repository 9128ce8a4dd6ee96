/*
 * Adds and subtracts through compiler builtins that report whether the exact result fits. Testing
 * a plain sum afterwards would be too late, as signed overflow is undefined.
 */
#include "domain/won_sum.h"

#include "domain/errors.h"

namespace orvane::domain {

std::int64_t won_sum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        throw DomainError("amount_sum_overflow");
    return sum;
}

std::int64_t won_difference(std::int64_t a, std::int64_t b)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        throw DomainError("amount_sum_overflow");
    return difference;
}

} // namespace orvane::domain
