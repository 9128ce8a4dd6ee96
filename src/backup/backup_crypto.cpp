/*
 * Turns a password and a payload into a sealed container and back again. Sealing has two halves:
 * derive_sealing_key draws a salt and runs PBKDF2, then seal_backup_in_place writes the header and
 * encrypts, and both seal_backup forms end there. Opening goes through open_into, which refuses a
 * malformed header before it spends any time on deriving the key. A CryptoError from the platform
 * calls leaves as a BackupError with the code of the step that failed.
 */
#include "backup/backup_crypto.h"

#include "common/text.h"
#include "platform/crypto.h"

#include <algorithm>

namespace orvane::backup {
namespace {

using platform::CryptoError;
using platform::CryptoFailure;
using platform::SecretBytes;

// Each offset follows from the field before it: 16 + 16 salt bytes give 32, 32 + 12 nonce bytes
// give 44, and 44 + 8 length bytes end the header at 52.
constexpr std::size_t ITERATIONS_OFFSET = 12;
constexpr std::size_t SALT_OFFSET = 16;
constexpr std::size_t NONCE_OFFSET = 32;
constexpr std::size_t LENGTH_OFFSET = 44;

// The minimum counts code points and the maximum counts bytes, so eight two-byte characters pass
// as 16 bytes. Sealing and opening share these limits.
void check_password(std::string_view password)
{
    if (text::code_point_length(password) < MIN_BACKUP_PASSWORD_CHARACTERS) {
        throw BackupError("backup_password_too_short");
    }
    if (password.size() > MAX_BACKUP_PASSWORD_BYTES)
        throw BackupError("backup_password_too_long");
}

// Keeps only the lowest `size` bytes of the value, so it must fit them. 600000 in four bytes
// becomes 00 09 27 C0.
void put_big_endian(std::uint8_t* out, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

// Takes at most 8 bytes; with more, the first ones would be shifted out of the result.
std::uint64_t get_big_endian(const std::uint8_t* in, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | in[i];
    return value;
}

// Runs one crypto step of the container. Its failure becomes the step's
// `code`, or "backup_crypto_unavailable" when no working provider is there.
template <typename Step> auto as_container_error(const char* code, Step&& step) -> decltype(step())
{
    // Only CryptoError is translated; any other exception, such as a failed allocation, passes
    // through unchanged.
    try {
        return step();
    } catch (const CryptoError& error) {
        throw BackupError(error.failure() == CryptoFailure::unavailable ? "backup_crypto_unavailable" : code);
    }
}

// The password bytes live only in `password_bytes`, wiped as soon as PBKDF2
// returns; on a failure the unwinding wipes them just the same.
void derive_key(std::string_view password, std::span<const std::uint8_t> salt, std::uint64_t iterations,
                SecretBytes& key)
{
    SecretBytes password_bytes(password);
    as_container_error("backup_key_derivation_failed",
                       [&] { platform::pbkdf2_hmac_sha256(password_bytes.span(), salt, iterations, key.span()); });
    password_bytes.wipe();
}

// Gives the key the fixed extent that the cipher calls take. The view borrows the key's bytes and
// relies on the key having been made with KEY_SIZE.
std::span<const std::uint8_t, KEY_SIZE> key_span(const SecretBytes& key)
{
    return std::span<const std::uint8_t, KEY_SIZE>(key.span().data(), KEY_SIZE);
}

} // namespace

std::unique_ptr<const SealingKey> derive_sealing_key(std::string_view password, std::int64_t iterations)
{
    check_password(password);
    // This range also makes the later casts lossless: the count is positive, and ten million fits
    // the header's four bytes.
    if (iterations < MIN_PBKDF2_ITERATIONS || iterations > MAX_PBKDF2_ITERATIONS) {
        throw BackupError("backup_kdf_invalid");
    }
    auto sealing = std::make_unique<SealingKey>();
    sealing->iterations = iterations;
    // The salt must be drawn before the derivation that consumes it. It stays beside the key
    // because the header has to carry it for the opening.
    as_container_error("backup_crypto_unavailable", [&] { platform::random_bytes(sealing->salt); });
    derive_key(password, sealing->salt, static_cast<std::uint64_t>(iterations), sealing->key);
    return sealing;
}

void seal_backup_in_place(std::span<std::uint8_t> container, const SealingKey& key)
{
    // The first test refuses an empty plaintext and keeps the subtraction from wrapping: 68 bytes
    // are refused, 69 hold a plaintext of one byte.
    if (container.size() <= BACKUP_OVERHEAD || container.size() - BACKUP_OVERHEAD > MAX_BACKUP_SIZE)
        throw BackupError("backup_payload_size_invalid");
    const std::span<std::uint8_t> plaintext = container.subspan(BACKUP_OVERHEAD);

    std::uint8_t* header = container.data();
    std::copy(BACKUP_MAGIC.begin(), BACKUP_MAGIC.end(), header);
    header[8] = BACKUP_FORMAT_VERSION;
    header[9] = BACKUP_KDF_PBKDF2_SHA256;
    header[10] = BACKUP_CIPHER_AES256_GCM;
    header[11] = 0;
    put_big_endian(header + ITERATIONS_OFFSET, static_cast<std::uint64_t>(key.iterations), 4);
    std::copy(key.salt.begin(), key.salt.end(), header + SALT_OFFSET);
    // One SealingKey may seal several containers, and GCM must never see the same nonce twice
    // under one key, so the nonce is drawn here and not with the salt.
    as_container_error("backup_crypto_unavailable",
                       [&] { platform::random_bytes(std::span(header + NONCE_OFFSET, NONCE_SIZE)); });
    put_big_endian(header + LENGTH_OFFSET, plaintext.size(), 8);

    // The header must be complete by now, nonce and length included, since these bytes are
    // authenticated exactly as they stand.
    const std::span<const std::uint8_t> aad(header, BACKUP_HEADER_SIZE);
    const std::size_t written = as_container_error("backup_encryption_failed", [&] {
        // The plaintext is both input and output, and the tag goes into the gap left for it
        // between header and ciphertext, bytes 52 to 67.
        return platform::aes256_gcm_seal(
            key_span(key.key), std::span<const std::uint8_t, NONCE_SIZE>(header + NONCE_OFFSET, NONCE_SIZE), aad,
            plaintext, plaintext, std::span<std::uint8_t, TAG_SIZE>(header + BACKUP_HEADER_SIZE, TAG_SIZE));
    });
    if (written != plaintext.size())
        throw BackupError("invalid_backup");
}

Bytes seal_backup(std::span<const std::uint8_t> plaintext, const SealingKey& key)
{
    // Checked before the allocation, so an oversized plaintext is refused without reserving memory
    // for its copy.
    if (plaintext.empty() || plaintext.size() > MAX_BACKUP_SIZE)
        throw BackupError("backup_payload_size_invalid");
    Bytes container(BACKUP_OVERHEAD + plaintext.size());
    std::copy(plaintext.begin(), plaintext.end(), container.begin() + static_cast<std::ptrdiff_t>(BACKUP_OVERHEAD));
    seal_backup_in_place(container, key);
    return container;
}

Bytes seal_backup(std::span<const std::uint8_t> plaintext, std::string_view password, std::int64_t iterations)
{
    // Every call pays for a full key derivation; the temporary key lives until the inner call has
    // returned.
    return seal_backup(plaintext, *derive_sealing_key(password, iterations));
}

namespace {

// Checks the container and decrypts its ciphertext into `plaintext` (its
// length), which may be the ciphertext's own bytes; zeroed on a failure.
void open_into(std::span<const std::uint8_t> container, std::string_view password, std::span<std::uint8_t> plaintext)
{
    check_password(password);
    // The size comes first because the header reads below need these bytes to exist.
    if (container.size() < BACKUP_OVERHEAD || container.size() > MAX_BACKUP_SIZE + BACKUP_OVERHEAD) {
        throw BackupError("invalid_backup");
    }
    const std::uint8_t* header = container.data();
    const std::uint64_t iterations = get_big_endian(header + ITERATIONS_OFFSET, 4);
    const std::uint64_t length = get_big_endian(header + LENGTH_OFFSET, 8);
    // The tests run left to right: length is capped before it is added to BACKUP_OVERHEAD, so the
    // sum cannot overflow. The cap on iterations keeps a damaged header from demanding billions of
    // rounds.
    const bool header_valid = std::equal(BACKUP_MAGIC.begin(), BACKUP_MAGIC.end(), header) &&
                              header[8] == BACKUP_FORMAT_VERSION && header[9] == BACKUP_KDF_PBKDF2_SHA256 &&
                              header[10] == BACKUP_CIPHER_AES256_GCM && header[11] == 0 &&
                              iterations >= MIN_PBKDF2_ITERATIONS && iterations <= MAX_PBKDF2_ITERATIONS &&
                              length >= 1 && length <= MAX_BACKUP_SIZE && container.size() == BACKUP_OVERHEAD + length;
    if (!header_valid)
        throw BackupError("invalid_backup");

    SecretBytes key(KEY_SIZE);
    // Salt and iteration count come from the file, so a backup sealed with a count other than
    // today's default still opens.
    derive_key(password, container.subspan(SALT_OFFSET, SALT_SIZE), iterations, key);

    const std::span<const std::uint8_t> ciphertext = container.subspan(BACKUP_OVERHEAD);
    const std::size_t written = as_container_error("backup_authentication_failed", [&] {
        return platform::aes256_gcm_open(key_span(key), container.subspan<NONCE_OFFSET, NONCE_SIZE>(),
                                         container.first(BACKUP_HEADER_SIZE), ciphertext,
                                         container.subspan<BACKUP_HEADER_SIZE, TAG_SIZE>(), plaintext);
    });
    if (written != ciphertext.size()) {
        platform::secure_zero(plaintext);
        throw BackupError("invalid_backup");
    }
}

} // namespace

Bytes open_backup(std::span<const std::uint8_t> container, std::string_view password)
{
    // A container shorter than the overhead gets an empty buffer instead of a wrapped size;
    // open_into then refuses it.
    Bytes plaintext(container.size() >= BACKUP_OVERHEAD ? container.size() - BACKUP_OVERHEAD : 0);
    open_into(container, password, plaintext);
    return plaintext;
}

std::span<const std::uint8_t> open_backup_in_place(std::span<std::uint8_t> container, std::string_view password)
{
    // Success overwrites the ciphertext, so the same bytes cannot be opened twice, and the
    // returned view lasts only as long as the container's memory.
    const std::span<std::uint8_t> plaintext =
        container.size() >= BACKUP_OVERHEAD ? container.subspan(BACKUP_OVERHEAD) : std::span<std::uint8_t>();
    open_into(container, password, plaintext);
    return plaintext;
}

} // namespace orvane::backup
