#pragma once

// Which key protects a register's fields. A known text protected with that
// key is kept as a setting of the register, so that a protector holding
// another key (another user's, or a key file put in place of the lost one)
// is refused before it reads a field or writes one that no key of the
// register's would read again. A register written before the check existed
// is judged by one of its protected fields, and gains the check on the first
// read that proves the key right.

#include "storage/crypto.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

namespace orvane::storage {

class Connection;

// The settings key of the check.
inline constexpr std::string_view KEY_CHECK_SETTING = "field_protection_check";

// Whether `protector` holds the register's key, judged on `connection`: by
// the check when there is one, else by one protected field. A register with
// neither takes any key. A wrong key fails with "protected_data_unavailable",
// like a missing one.
void verify_register_key(Connection& connection, const DataProtector& protector);

// Stores the check under `protector`'s key when the register has none.
// Inside the caller's transaction, after the key was verified; `checked_at`
// is the stored time of the check.
void record_key_check(Connection& connection, const DataProtector& protector, std::string_view checked_at);

// Removes the check, from an image that is to be protected under another
// key or carried elsewhere.
void forget_key_check(Connection& connection);

// For a start-up: a register that holds protected fields but no check gains
// it when `protector` reads them. A missing or wrong key leaves the register
// as it is, for the reads to report.
void adopt_key_check(Connection& connection, const DataProtector& protector, std::string_view checked_at);

// The protector a register's own reads and writes go through: the first
// protect or unprotect verifies the key against the register at
// `database_path`, and none passes until it is verified.
class KeyCheckedProtector final : public DataProtector {
  public:
    KeyCheckedProtector(std::filesystem::path database_path, std::shared_ptr<const DataProtector> protector);

    int version() const override { return protector_->version(); }
    Bytes protect(std::string_view plaintext) const override;
    std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const override;
    void create_key_if_missing() const override { protector_->create_key_if_missing(); }

    // The protector itself, for a register that is to replace this one.
    const DataProtector& unchecked() const { return *protector_; }

    // The next protect or unprotect verifies the key again, against a
    // register that may have been put in place of the one verified.
    void forget_verification() const;

  private:
    void verify() const;

    std::filesystem::path database_path_;
    std::shared_ptr<const DataProtector> protector_;
    mutable std::mutex mutex_;
    mutable std::atomic<bool> verified_ = false;
};

} // namespace orvane::storage
