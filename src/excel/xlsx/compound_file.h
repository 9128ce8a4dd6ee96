#pragma once

// Excel saves a password-protected workbook not as a ZIP package but as an
// OLE compound file that holds the package encrypted, in the streams
// "EncryptionInfo" and "EncryptedPackage". This tells such a file apart from
// one that is no workbook at all (or a legacy .xls, which has neither
// stream), reading only the compound file's allocation table and directory.

#include <cstdint>
#include <span>

namespace orvane::excel::xlsx {

// Whether `bytes` are a compound file whose directory lists both streams of
// an encrypted package. A malformed compound file is none.
bool is_encrypted_package(std::span<const std::uint8_t> bytes);

} // namespace orvane::excel::xlsx
