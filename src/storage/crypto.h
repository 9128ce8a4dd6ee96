#pragma once

// Protection of sensitive instructor fields before they reach SQL.

#include "common/coded_error.h"
#include "common/hex.h"
#include "storage/paths.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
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
    // Both calls are made from several threads at once where thousands of
    // fields are shared out (for_each_index: long lists, backups and
    // restores): they must be safe to.
    virtual Bytes protect(std::string_view plaintext) const = 0;
    virtual std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const = 0;

    // Makes sure `protect` has a key, creating one when the protector keeps
    // its own and none exists yet; an existing key is never replaced. Only
    // for a register that holds no protected data: a key that went missing
    // while protected rows exist must stay missing, or those rows would be
    // lost for good behind a new key.
    virtual void create_key_if_missing() const {}
};

inline constexpr int DPAPI_FORMAT_VERSION = 1;

// Windows DPAPI in the current user's scope: only the same Windows user can
// unprotect. Anywhere else the constructor fails with "dpapi_unavailable".
// It holds no key and no state: crypt32 is linked, not loaded.
class WindowsDpapiProtector final : public DataProtector {
  public:
    WindowsDpapiProtector();

    int version() const override { return DPAPI_FORMAT_VERSION; }
    Bytes protect(std::string_view plaintext) const override;
    std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const override;
};

#ifndef _WIN32

inline constexpr int USER_KEY_FORMAT_VERSION = 1;

// The stand-in for DPAPI on other systems: AES-256-GCM under a random key in
// a file only the current user can read. The key is read once, on first use,
// and kept for the protector's lifetime. Only `create_key_if_missing` makes a
// key file (never overwriting one); without a usable key (the file missing,
// unreadable, not the user's or readable by group or others) both `protect`
// and `unprotect` fail with "protected_data_unavailable". Bytes: 0x01, a
// 12-byte nonce, the ciphertext of the UTF-8 text, the 16-byte tag;
// additional data "orvane-field-v1".
class UserKeyFileProtector final : public DataProtector {
  public:
    explicit UserKeyFileProtector(std::filesystem::path key_file);
    ~UserKeyFileProtector() override;

    int version() const override { return USER_KEY_FORMAT_VERSION; }
    Bytes protect(std::string_view plaintext) const override;
    std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const override;
    void create_key_if_missing() const override;

    const std::filesystem::path& key_file() const { return key_file_; }

  private:
    struct LoadedKey;
    // The key, loaded from the file the first time; "protected_data_unavailable" without one.
    const LoadedKey& key() const;

    std::filesystem::path key_file_;
    mutable std::mutex mutex_;
    mutable std::unique_ptr<LoadedKey> key_;
};

// `$XDG_CONFIG_HOME`, else `~/.config`, then Kestrine/Orvane/field-protection.key.
// Fails with "protected_data_unavailable" when neither is known.
std::filesystem::path default_user_key_file(const Environment& environment = process_environment);

#endif

// DPAPI on Windows, the user key file elsewhere.
std::shared_ptr<const DataProtector> create_default_protector();

} // namespace orvane::storage
