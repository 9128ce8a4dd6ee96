#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

using Bytes = std::vector<std::uint8_t>;

// Lower-case hexadecimal, two digits a byte.
std::string to_hex(std::span<const std::uint8_t> bytes);
// Accepts either letter case; nullopt for an odd length or a non-hex digit.
std::optional<Bytes> from_hex(std::string_view text);

} // namespace orvane
