#pragma once

// The identifiers a notice file gives its rows. Each is bound to the file's
// own SHA-256 so that the same row number or ledger number in another file
// never collides, and no ledger number is stored in the clear.

#include "domain/instructor_record.h"
#include "platform/crypto.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::workflows {

// "row-" + the row number as at least six digits + "-" + 32 hex digits of
// SHA-256("source-row-v1" 0x00 file_fingerprint row_number as 8-byte big-endian).
std::string notice_source_row_key(const platform::Sha256Digest& file_fingerprint, std::uint64_t row_number);

// SHA-256("notice-ledger-v1" 0x00 file_fingerprint 0x00 ledger number in UTF-8).
platform::Sha256Digest notice_ledger_fingerprint(const platform::Sha256Digest& file_fingerprint,
                                                 std::string_view worker_ledger_no);

// SHA-256("instructor-identity-v1" 0x00 resident number in UTF-8): who an
// instructor id stands for, without keeping the number itself.
platform::Sha256Digest instructor_identity(const domain::InstructorRecord& instructor);

} // namespace orvane::workflows
