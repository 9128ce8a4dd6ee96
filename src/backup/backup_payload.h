#pragma once

// The plaintext inside a backup container:
//
//   offset  size  field
//        0     8  magic "KSTRDBP1"
//        8     4  metadata length N, big-endian, 1 to 4096
//       12     N  metadata: compact ASCII JSON with sorted keys
//   12 + N  rest  database image (at least one byte)

#include "common/hex.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace orvane::backup {

inline constexpr std::array<std::uint8_t, 8> PAYLOAD_MAGIC = {'K', 'S', 'T', 'R', 'D', 'B', 'P', '1'};
inline constexpr std::size_t MAX_METADATA_SIZE = 4096;
inline constexpr std::size_t BACKUP_ID_SIZE = 16;

// What a payload says about itself; `image` points into the payload's bytes.
struct DecodedPayload {
    std::string backup_id; // the metadata's hex text, as written
    int source_schema_version = 0;
    std::span<const std::uint8_t> image;
};

// The payload's bytes before its image: the magic, the metadata's length
// and the metadata.
Bytes payload_prefix(std::span<const std::uint8_t, BACKUP_ID_SIZE> backup_id, const std::string& created_at,
                     int source_schema_version);
Bytes encode_payload(std::span<const std::uint8_t, BACKUP_ID_SIZE> backup_id, const std::string& created_at,
                     int source_schema_version, std::span<const std::uint8_t> image);

// Any malformed part: BackupError "backup_payload_invalid".
DecodedPayload decode_payload(std::span<const std::uint8_t> payload);

} // namespace orvane::backup
