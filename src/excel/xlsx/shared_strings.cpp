/*
 * Appends texts to one buffer and finds each again by the end offset of the entry before it.
 */
#include "excel/xlsx/shared_strings.h"

#include <limits>
#include <stdexcept>

namespace orvane::excel::xlsx {

std::uint32_t SharedStrings::add(std::string_view text)
{
    constexpr std::size_t LIMIT = std::numeric_limits<std::uint32_t>::max();
    // Offsets have 32 bits. Comparing with the room left cannot wrap, since text_ never grows past
    // LIMIT.
    if (ends_.size() >= LIMIT || text.size() > LIMIT - text_.size())
        throw std::length_error("too many strings");
    text_.append(text);
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    return static_cast<std::uint32_t>(ends_.size() - 1);
}

std::string_view SharedStrings::at(std::uint32_t index) const
{
    if (index >= ends_.size())
        throw std::out_of_range("no such string");
    // With "ab" and "cde" stored, ends_ is 2, 5 and entry 1 spans 2 to 5.
    const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
}

} // namespace orvane::excel::xlsx
