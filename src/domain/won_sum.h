#pragma once

// Every figure the program adds up is whole won in 64 bits. A total beyond
// that range is refused with "amount_sum_overflow", never shown wrapped
// around as a large figure of the other sign.

#include <cstdint>

namespace orvane::domain {

std::int64_t won_sum(std::int64_t a, std::int64_t b);
std::int64_t won_difference(std::int64_t a, std::int64_t b);

// Adds `amount` to `total` in place.
inline void add_won(std::int64_t& total, std::int64_t amount)
{
    total = won_sum(total, amount);
}

} // namespace orvane::domain
