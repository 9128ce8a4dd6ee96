#pragma once

// The password-sealed backup container:
//
//   offset  size  field
//        0     8  magic "KSTRASBK"
//        8     1  format version (1)
//        9     1  key-derivation id (1 = PBKDF2-HMAC-SHA256)
//       10     1  cipher id (1 = AES-256-GCM)
//       11     1  reserved (0)
//       12     4  iterations, big-endian
//       16    16  salt
//       32    12  nonce
//       44     8  plaintext length, big-endian
//       52    16  GCM tag
//       68     n  ciphertext
//
// The 52 header bytes are the GCM additional data, so any change to the file
// and a wrong password fail in the same way.

#include "backup/backup_error.h"
#include "common/hex.h"
#include "platform/crypto.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace orvane::backup {

inline constexpr std::array<std::uint8_t, 8> BACKUP_MAGIC = {'K', 'S', 'T', 'R', 'A', 'S', 'B', 'K'};
inline constexpr std::uint8_t BACKUP_FORMAT_VERSION = 1;
inline constexpr std::uint8_t BACKUP_KDF_PBKDF2_SHA256 = 1;
inline constexpr std::uint8_t BACKUP_CIPHER_AES256_GCM = 1;
inline constexpr std::int64_t PBKDF2_ITERATIONS = 600000;
inline constexpr std::int64_t MIN_PBKDF2_ITERATIONS = 10000;
inline constexpr std::int64_t MAX_PBKDF2_ITERATIONS = 10000000;
inline constexpr std::size_t SALT_SIZE = 16;
inline constexpr std::size_t NONCE_SIZE = 12;
inline constexpr std::size_t TAG_SIZE = 16;
inline constexpr std::size_t KEY_SIZE = 32;
inline constexpr std::size_t MAX_BACKUP_SIZE = 536870912;
inline constexpr std::size_t BACKUP_HEADER_SIZE = 52;
inline constexpr std::size_t BACKUP_OVERHEAD = BACKUP_HEADER_SIZE + TAG_SIZE;
inline constexpr std::size_t MIN_BACKUP_PASSWORD_CHARACTERS = 8;
inline constexpr std::size_t MAX_BACKUP_PASSWORD_BYTES = 1024;

// A fresh salt and the key derived from it: the costly half of a seal, which
// needs nothing of the plaintext.
struct SealingKey {
    std::int64_t iterations = 0;
    std::array<std::uint8_t, SALT_SIZE> salt{};
    platform::SecretBytes key{KEY_SIZE};
};

// The key for sealing under `password` (UTF-8, at least 8 code points, at
// most 1024 bytes) with `iterations` of PBKDF2.
std::unique_ptr<const SealingKey> derive_sealing_key(std::string_view password,
                                                     std::int64_t iterations = PBKDF2_ITERATIONS);

// Seals `plaintext` (1 byte to MAX_BACKUP_SIZE) under `key` with a fresh nonce.
Bytes seal_backup(std::span<const std::uint8_t> plaintext, const SealingKey& key);

// The same where the plaintext lies: `container` is BACKUP_OVERHEAD bytes
// followed by the plaintext, which is encrypted in place behind the header
// written in front of it, so that a seal holds one copy.
void seal_backup_in_place(std::span<std::uint8_t> container, const SealingKey& key);
// Both in one: a fresh salt and nonce.
Bytes seal_backup(std::span<const std::uint8_t> plaintext, std::string_view password,
                  std::int64_t iterations = PBKDF2_ITERATIONS);

// Checks the container and returns its plaintext; a wrong password and an
// altered byte both give "backup_authentication_failed" unless a header field
// with its own check already fails ("invalid_backup").
Bytes open_backup(std::span<const std::uint8_t> container, std::string_view password);
// The same with the ciphertext decrypted where it lies, so that an open
// holds the container alone: the plaintext returned is the container's
// bytes past its header and tag. On a failure they are zeroed.
std::span<const std::uint8_t> open_backup_in_place(std::span<std::uint8_t> container, std::string_view password);

} // namespace orvane::backup
