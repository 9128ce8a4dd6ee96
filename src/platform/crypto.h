#pragma once

// Cryptographic primitives. Two back ends implement this header: Windows CNG
// (crypto_cng.cpp) and OpenSSL (crypto_openssl.cpp, every other system).
// Both give identical bytes for identical inputs.

#include "common/hex.h"
#include "common/internal_error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane::platform {

inline constexpr std::size_t SHA256_SIZE = 32;
inline constexpr std::size_t AES256_KEY_SIZE = 32;
inline constexpr std::size_t GCM_NONCE_SIZE = 12;
inline constexpr std::size_t GCM_TAG_SIZE = 16;

using Sha256Digest = std::array<std::uint8_t, SHA256_SIZE>;

// Why a primitive failed. Callers map it onto their own error codes.
enum class CryptoFailure {
    unavailable,    // a provider, property or key import could not be had
    key_derivation, // PBKDF2 itself failed
    cipher,         // encryption failed, or decryption failed for another reason than the tag
    authentication, // the tag did not verify
};

class CryptoError : public InternalError {
  public:
    explicit CryptoError(CryptoFailure failure);
    CryptoFailure failure() const noexcept { return failure_; }

  private:
    CryptoFailure failure_;
};

// Fills `out` from the operating system's cryptographic random source.
void random_bytes(std::span<std::uint8_t> out);
Bytes random_bytes(std::size_t count);

Sha256Digest sha256(std::span<const std::uint8_t> data);

// Incremental SHA-256 for data that arrives in pieces (files).
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::uint8_t> data);
    Sha256Digest finish();

  private:
    struct State;
    State* state_;
};

// PBKDF2 with HMAC-SHA256; writes out.size() bytes.
void pbkdf2_hmac_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint64_t iterations, std::span<std::uint8_t> out);

// AES-256-GCM over the whole message in one call. `ciphertext` has the
// plaintext's length and may be the very bytes of `plaintext` (both back
// ends encrypt in place); `tag` receives the 16-byte tag. Returns the number
// of bytes the cipher wrote, which callers check against the plaintext
// length.
std::size_t aes256_gcm_seal(std::span<const std::uint8_t, AES256_KEY_SIZE> key,
                            std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce, std::span<const std::uint8_t> aad,
                            std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> ciphertext,
                            std::span<std::uint8_t, GCM_TAG_SIZE> tag);

// Decrypts into `plaintext` (the ciphertext's length) and returns the number
// of bytes written. `plaintext` may be the very bytes of `ciphertext`: both
// back ends decrypt in place (EVP_CipherUpdate and BCryptDecrypt take the
// same buffer for input and output). Throws CryptoError(authentication) when the tag does not
// verify; `plaintext` is zeroed then.
std::size_t aes256_gcm_open(std::span<const std::uint8_t, AES256_KEY_SIZE> key,
                            std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce, std::span<const std::uint8_t> aad,
                            std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t, GCM_TAG_SIZE> tag,
                            std::span<std::uint8_t> plaintext);

// Compares in time that depends only on the lengths.
bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Overwrites memory with zeros in a way the compiler cannot drop.
void secure_zero(void* data, std::size_t size) noexcept;
void secure_zero(std::span<std::uint8_t> data) noexcept;

// A buffer for passwords and keys: fixed size once made, zeroed when it goes
// away, never copied.
class SecretBytes {
  public:
    explicit SecretBytes(std::size_t size) : bytes_(size) {}
    explicit SecretBytes(std::string_view text) : bytes_(text.begin(), text.end()) {}
    ~SecretBytes() { secure_zero(bytes_); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    std::span<std::uint8_t> span() noexcept { return bytes_; }
    std::span<const std::uint8_t> span() const noexcept { return bytes_; }
    std::uint8_t* data() noexcept { return bytes_.data(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    // Zeroes now rather than at the end of the scope (the bytes stay allocated).
    void wipe() noexcept { secure_zero(bytes_); }

  private:
    Bytes bytes_;
};

} // namespace orvane::platform
