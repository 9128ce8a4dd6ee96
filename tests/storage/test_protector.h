/*
 * XORs every byte with one fixed value behind a one-byte marker, so protected fields round-trip
 * without a key. unprotect checks the version first, then the marker, and decodes last; a
 * different error code tells which of the two checks failed.
 */
#pragma once

// A reversible stand-in protector for repository tests: not secret, but it
// keeps the DataProtector contract (non-empty bytes, version checked).

#include "storage/crypto.h"

#include <memory>

namespace orvane::storage::testing {

class ReversibleProtector final : public DataProtector {
  public:
    int version() const override { return 1; }

    Bytes protect(std::string_view plaintext) const override
    {
        // The marker keeps the result non-empty for empty text: "" gives the single byte 7f, and
        // "A" (41) gives 7f 1b.
        Bytes bytes{0x7f};
        for (const char c : plaintext) {
            bytes.push_back(static_cast<std::uint8_t>(c) ^ 0x5a);
        }
        return bytes;
    }

    std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const override
    {
        if (version != 1) {
            throw DataProtectionError("unsupported_protection_version");
        }
        if (ciphertext.empty() || ciphertext.front() != 0x7f) {
            throw DataProtectionError("invalid_protected_data");
        }
        std::string text;
        for (const auto byte : ciphertext.subspan(1)) {
            text.push_back(static_cast<char>(byte ^ 0x5a));
        }
        return text;
    }
};

inline std::shared_ptr<const DataProtector> reversible_protector()
{
    return std::make_shared<ReversibleProtector>();
}

} // namespace orvane::storage::testing
