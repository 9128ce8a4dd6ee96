/*
 * Ties a register to the key that protects it, by storing a known text under that key and
 * unprotecting it again to test a protector. verify_register_key judges a key, record_key_check
 * stores the text, and adopt_key_check runs both in one transaction. KeyCheckedProtector puts the
 * verification in front of protect and unprotect and remembers success in an atomic flag, with a
 * mutex around the slow path.
 */
#include "storage/key_check.h"

#include "storage/repository.h"
#include "storage/sqlite.h"

#include <charconv>
#include <optional>
#include <string>
#include <system_error>

namespace orvane::storage {

namespace {

constexpr std::string_view KNOWN_TEXT = "orvane-field-protection-check";

// The stored check: the protector's format version, a colon and the
// protected known text in hex.
struct StoredCheck {
    int version = 0;
    Bytes ciphertext;
};

std::optional<std::string> stored_check_text(Connection& connection)
{
    return InsuranceRepository::get_setting(connection, KEY_CHECK_SETTING);
}

StoredCheck parse_check(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        throw DataProtectionError("invalid_protected_data");
    const std::string_view digits = text.substr(0, colon);
    StoredCheck check;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), check.version);
    std::optional<Bytes> ciphertext = from_hex(text.substr(colon + 1));
    // The number must fill everything before the colon: "2:" with valid hex after it gives version
    // 2, while "2x:" stops short of the colon and is refused. An empty number or empty ciphertext
    // is refused too.
    if (error != std::errc() || end != digits.data() + digits.size() || !ciphertext || ciphertext->empty())
        throw DataProtectionError("invalid_protected_data");
    check.ciphertext = std::move(*ciphertext);
    return check;
}

} // namespace

void verify_register_key(Connection& connection, const DataProtector& protector)
{
    if (const std::optional<std::string> text = stored_check_text(connection)) {
        const StoredCheck check = parse_check(*text);
        // A wrong key may make unprotect throw, or yield another text, which the comparison
        // catches.
        if (protector.unprotect(check.ciphertext, check.version) != KNOWN_TEXT)
            throw DataProtectionError("protected_data_unavailable");
        return;
    }
    auto field = connection.prepare("SELECT name_encrypted, encryption_version FROM instructors ORDER BY id LIMIT 1");
    // The result is dropped because only a throw matters here. With no instructor there is nothing
    // to judge by, and the key is accepted.
    if (field.step())
        protector.unprotect(field.column_blob("name_encrypted"),
                            static_cast<int>(field.column_int("encryption_version")));
}

void record_key_check(Connection& connection, const DataProtector& protector, std::string_view checked_at)
{
    // An existing check is left as it is, so callers may repeat the call.
    if (stored_check_text(connection))
        return;
    const Bytes sealed = protector.protect(KNOWN_TEXT);
    connection.prepare("INSERT INTO settings (key, value, updated_at) VALUES (?1, ?2, ?3)")
        .bind(1, KEY_CHECK_SETTING)
        .bind(2, std::to_string(protector.version()) + ":" + to_hex(sealed))
        .bind(3, checked_at)
        .run();
}

void forget_key_check(Connection& connection)
{
    connection.prepare("DELETE FROM settings WHERE key = ?1").bind(1, KEY_CHECK_SETTING).run();
}

void adopt_key_check(Connection& connection, const DataProtector& protector, std::string_view checked_at)
{
    // An empty register gains its check with its first protected field.
    if (stored_check_text(connection) || !connection.prepare("SELECT 1 AS present FROM instructors LIMIT 1").step())
        return;
    try {
        TransactionScope scope(connection);
        // Verification comes first, so a key that cannot read the stored field throws before a
        // check is written under it.
        verify_register_key(connection, protector);
        record_key_check(connection, protector, checked_at);
        scope.commit();
    } catch (const DataProtectionError&) {
        // Reported by the first read that needs the key.
    }
}

KeyCheckedProtector::KeyCheckedProtector(std::filesystem::path database_path,
                                         std::shared_ptr<const DataProtector> protector)
    : database_path_(std::move(database_path)), protector_(std::move(protector))
{
}

void KeyCheckedProtector::verify() const
{
    if (verified_.load(std::memory_order_acquire))
        return;
    const std::lock_guard lock(mutex_);
    // Another thread may have finished verifying while this one waited for the lock.
    if (verified_.load(std::memory_order_relaxed))
        return;
    // Only a register that exists has a key to check against; opening one
    // that does not would create it.
    std::error_code error;
    // verified_ stays false on this return, so a register created later is still verified on a
    // subsequent call.
    if (!std::filesystem::exists(database_path_, error))
        return;
    Connection connection = Connection::open(database_path_, BUSY_TIMEOUT_MS);
    verify_register_key(connection, *protector_);
    // Reached only if verification did not throw, so a failed attempt is repeated by the next
    // call.
    verified_.store(true, std::memory_order_release);
}

void KeyCheckedProtector::forget_verification() const
{
    // Waits for a verification in progress, which could otherwise set the flag again just after it
    // was cleared.
    const std::lock_guard lock(mutex_);
    verified_.store(false, std::memory_order_release);
}

Bytes KeyCheckedProtector::protect(std::string_view plaintext) const
{
    verify();
    return protector_->protect(plaintext);
}

std::string KeyCheckedProtector::unprotect(std::span<const std::uint8_t> ciphertext, int version) const
{
    verify();
    return protector_->unprotect(ciphertext, version);
}

} // namespace orvane::storage
