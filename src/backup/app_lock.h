#pragma once

// The launch lock: a salted PBKDF2-HMAC-SHA256 verifier of a short launch
// password, kept in its own small JSON file beside the database. The lock is
// on exactly when that file exists. It guards opening the program, not the
// data; the password never goes anywhere else.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace orvane::backup {

class AppLockStore {
  public:
    static constexpr std::int64_t APP_LOCK_FORMAT_VERSION = 1;
    static constexpr std::int64_t DEFAULT_PBKDF2_ITERATIONS = 600000;
    static constexpr std::int64_t MINIMUM_PBKDF2_ITERATIONS = 10000;
    static constexpr std::int64_t MAXIMUM_PBKDF2_ITERATIONS = 2000000;
    static constexpr std::size_t SALT_BYTES = 16;
    static constexpr std::size_t DIGEST_BYTES = 32;

    // Touches nothing.
    explicit AppLockStore(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const noexcept { return path_; }

    bool is_enabled() const;

    // Replaces the lock with a new salt and verifier of `password` (4 to 8
    // characters). Written through a temporary sibling, so a failure leaves
    // the former lock as it was. Errors are domain::DomainError.
    void set_password(std::string_view password, std::int64_t iterations = DEFAULT_PBKDF2_ITERATIONS) const;

    // Whether `password` matches the stored verifier. A password that is not
    // well-formed UTF-8 or longer than 1024 bytes is false without reading
    // the file; an unreadable or malformed file is "app_lock_data_invalid".
    bool verify(std::string_view password) const;

    // Removes the lock; no lock is no error.
    void disable() const;

  private:
    std::filesystem::path path_;
};

} // namespace orvane::backup
