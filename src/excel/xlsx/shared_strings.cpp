#include "excel/xlsx/shared_strings.h"

#include <limits>
#include <stdexcept>

namespace orvane::excel::xlsx {

std::uint32_t SharedStrings::add(std::string text)
{
    if (texts_.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many strings");
    texts_.push_back(std::move(text));
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

} // namespace orvane::excel::xlsx
