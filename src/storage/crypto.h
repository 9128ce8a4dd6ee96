#pragma once

// Protection of sensitive instructor fields before they reach SQL.

#include "common/coded_error.h"
#include "common/hex.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane::storage {

// Codes: "dpapi_unavailable", "protect_failed", "protected_data_unavailable",
// "unsupported_protection_version", "invalid_protected_data".
class DataProtectionError : public CodedError {
public:
    DataProtectionError() : CodedError("protected_data_unavailable") {}
    using CodedError::CodedError;
};

class DataProtector {
public:
    virtual ~DataProtector() = default;

    // The format `protect` writes, stored beside the protected columns.
    virtual int version() const = 0;
    // Never empty, not even for the empty text (the schema refuses empty blobs).
    virtual Bytes protect(std::string_view plaintext) const = 0;
    virtual std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const = 0;
};

}  // namespace orvane::storage
