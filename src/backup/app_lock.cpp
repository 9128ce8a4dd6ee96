/*
 * Turns a launch password into a salted, iterated digest, stores it as a JSON record, and later
 * checks a typed password against that record. Setting and checking derive the digest through the
 * same function, so equal password, salt and iteration count give equal digests. The record read
 * back passes through one strict parser, and its iteration count must lie in the same range that
 * is enforced when it is written. No state is held between calls except the path, so the file
 * alone decides whether the lock is on.
 */
#include "backup/app_lock.h"

#include "common/base64.h"
#include "common/internal_error.h"
#include "common/json.h"
#include "common/text.h"
#include "domain/errors.h"
#include "platform/crypto.h"
#include "platform/files.h"

#include <optional>
#include <system_error>

namespace orvane::backup {
namespace {

using domain::DomainError;

constexpr std::string_view ALGORITHM = "pbkdf2-sha256";
constexpr std::size_t MIN_PASSWORD_CHARACTERS = 4;
constexpr std::size_t MAX_PASSWORD_CHARACTERS = 8;
// Far above what a settable password needs: 8 code points take at most 32 bytes in UTF-8.
constexpr std::size_t MAX_VERIFIED_PASSWORD_BYTES = 1024;
// A lock file holds about two hundred bytes; anything past this bound is not
// one, and is refused before it is read into memory.
constexpr std::size_t MAX_LOCK_FILE_BYTES = 64 * 1024;

struct LockRecord {
    std::int64_t iterations = 0;
    Bytes salt;
    Bytes digest;
};

// Callers must have checked the range of `iterations` first, since the cast to unsigned would turn
// a negative count into a huge one.
Bytes verifier(std::string_view password, std::span<const std::uint8_t> salt, std::int64_t iterations)
{
    platform::SecretBytes password_bytes(password);
    Bytes digest(AppLockStore::DIGEST_BYTES);
    platform::pbkdf2_hmac_sha256(password_bytes.span(), salt, static_cast<std::uint64_t>(iterations), digest);
    return digest;
}

bool iterations_in_range(std::int64_t iterations)
{
    return iterations >= AppLockStore::MINIMUM_PBKDF2_ITERATIONS &&
           iterations <= AppLockStore::MAXIMUM_PBKDF2_ITERATIONS;
}

// Absent for anything but a complete, supported record, which verify reports as
// "app_lock_data_invalid". Members are looked up by name, and the pointers found point into
// `document`, which must stay alive until the return.
std::optional<LockRecord> parse_lock(std::string_view text)
{
    const std::optional<json::Value> document = json::parse(text);
    const json::Object* object = document ? document->as_object() : nullptr;
    if (object == nullptr)
        return std::nullopt;
    const json::Value* version = json::find(*object, "version");
    const json::Value* algorithm = json::find(*object, "algorithm");
    const json::Value* iterations = json::find(*object, "iterations");
    const json::Value* salt = json::find(*object, "salt");
    const json::Value* digest = json::find(*object, "digest");
    // The integer and string accessors are dereferenced further down, so a missing member or a
    // wrong type has to end here.
    if (!version || !algorithm || !iterations || !salt || !digest || !iterations->as_integer() || !salt->as_string() ||
        !digest->as_string()) {
        return std::nullopt;
    }
    std::optional<Bytes> salt_bytes = from_base64(*salt->as_string());
    std::optional<Bytes> digest_bytes = from_base64(*digest->as_string());
    if (!salt_bytes || !digest_bytes)
        return std::nullopt;
    // The types of version and algorithm are tested within this chain, each just before its value
    // is read, so the order of the operands matters.
    const bool valid = version->as_integer() && *version->as_integer() == AppLockStore::APP_LOCK_FORMAT_VERSION &&
                       algorithm->as_string() && *algorithm->as_string() == ALGORITHM &&
                       iterations_in_range(*iterations->as_integer()) &&
                       salt_bytes->size() == AppLockStore::SALT_BYTES &&
                       digest_bytes->size() == AppLockStore::DIGEST_BYTES;
    if (!valid)
        return std::nullopt;
    return LockRecord{*iterations->as_integer(), std::move(*salt_bytes), std::move(*digest_bytes)};
}

std::string lock_text(const LockRecord& record)
{
    return json::serialize(json::Value{json::Object{
        {"version", json::Value{AppLockStore::APP_LOCK_FORMAT_VERSION}},
        {"algorithm", json::Value{std::string(ALGORITHM)}},
        {"iterations", json::Value{record.iterations}},
        {"salt", json::Value{to_base64(record.salt)}},
        {"digest", json::Value{to_base64(record.digest)}},
    }});
}

} // namespace

// The error_code overload does not throw: a path that cannot be queried reads as no lock, as does
// a folder of that name.
bool AppLockStore::is_enabled() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(path_, error);
}

void AppLockStore::set_password(std::string_view password, std::int64_t iterations) const
{
    // Counts code points, not bytes: four precomposed Hangul syllables are 12 bytes but 4
    // characters, and pass.
    const std::size_t characters = text::code_point_length(password);
    if (characters < MIN_PASSWORD_CHARACTERS)
        throw DomainError("app_password_too_short");
    if (characters > MAX_PASSWORD_CHARACTERS)
        throw DomainError("app_password_too_long");
    if (!iterations_in_range(iterations))
        throw DomainError("app_lock_data_invalid");

    // The digest is filled in second because it is derived from the salt the record already holds.
    LockRecord record{iterations, platform::random_bytes(SALT_BYTES), {}};
    record.digest = verifier(password, record.salt, iterations);
    const std::string text = lock_text(record);

    // std::exception: a failed allocation on the way leaves the lock unwritten too.
    as_coded_error<DomainError, std::exception>("app_lock_write_failed", [&] {
        platform::create_private_folders(path_.parent_path());
        // A completed move is the new lock even when its folder sync failed.
        platform::write_file_atomically(path_,
                                        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                        platform::Placement::replace_existing);
    });
}

bool AppLockStore::verify(std::string_view password) const
{
    // The 4 to 8 character rule is not applied here; a password outside it simply fails to match.
    if (password.size() > MAX_VERIFIED_PASSWORD_BYTES || !text::is_valid_utf8(password))
        return false;
    const Bytes contents = as_coded_error<DomainError>("app_lock_data_invalid",
                                                       [&] { return platform::read_file(path_, MAX_LOCK_FILE_BYTES); });
    const std::optional<LockRecord> record =
        parse_lock(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
    if (!record)
        throw DomainError("app_lock_data_invalid");
    // The comparison's duration does not depend on where the digests differ.
    return platform::constant_time_equal(verifier(password, record->salt, record->iterations), record->digest);
}

void AppLockStore::disable() const
{
    std::error_code error;
    // Removing an absent file returns false without setting `error`, so only a real failure
    // throws.
    std::filesystem::remove(path_, error);
    if (error)
        throw DomainError("app_lock_write_failed");
}

} // namespace orvane::backup
