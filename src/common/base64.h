#pragma once

#include "common/hex.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// Standard Base64 (RFC 4648 alphabet) with "=" padding.
std::string to_base64(std::span<const std::uint8_t> bytes);
// Strict: only the standard alphabet, correct padding, length a multiple of
// four, no white space, and zero bits in the unused tail; nullopt otherwise.
std::optional<Bytes> from_base64(std::string_view text);

} // namespace orvane
