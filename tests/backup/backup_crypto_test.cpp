/*
 * Pins the sealed backup container from the outside: payloads are sealed, bytes are read or
 * altered at fixed offsets, and the result is opened again or must fail with a given code. As the
 * offsets here show, the iteration count stands at 12, the salt at 16, the nonce at 32, the
 * payload length at 44, the tag at 52 and the ciphertext at 68. Structural faults give
 * invalid_backup, and what only authentication can reveal gives backup_authentication_failed.
 */
#include "backup/backup_crypto.h"
#include "support/coded_errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace orvane::backup {
namespace {

using orvane::testing::code_of;

// Iteration counts are not the point of most cases here; the floor keeps them fast.
constexpr std::int64_t FAST = MIN_PBKDF2_ITERATIONS;
const std::string PASSWORD = "correct horse";

// Neighbouring bytes differ by 7 and the pattern repeats only after 256 bytes, so a shifted or
// lost byte shows; it starts 3, 10, 17.
Bytes payload(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

// The most significant byte comes first: 00 09 27 C0 reads as 600000. The caller must keep offset
// plus size within the buffer.
std::uint64_t big_endian(const Bytes& bytes, std::size_t offset, std::size_t size)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = (value << 8) | bytes[offset + i];
    return value;
}

TEST(BackupContainer, RoundTripWritesTheDocumentedHeader)
{
    const Bytes plaintext = payload(1000);
    const Bytes container = seal_backup(plaintext, PASSWORD);

    // A wrong length has to stop the test here, since the lines after it index into the container.
    ASSERT_EQ(container.size(), BACKUP_OVERHEAD + plaintext.size());
    EXPECT_EQ(std::string(container.begin(), container.begin() + 8), "KSTRASBK");
    EXPECT_EQ(container[8], 1);
    EXPECT_EQ(container[9], 1);
    EXPECT_EQ(container[10], 1);
    EXPECT_EQ(container[11], 0);
    EXPECT_EQ(big_endian(container, 12, 4), 600000u);
    EXPECT_EQ(big_endian(container, 44, 8), plaintext.size());
    EXPECT_EQ(open_backup(container, PASSWORD), plaintext);
}

TEST(BackupContainer, TwoSealsShareNoRandomOrDerivedBytes)
{
    const Bytes plaintext = payload(64);
    const Bytes a = seal_backup(plaintext, PASSWORD, FAST);
    const Bytes b = seal_backup(plaintext, PASSWORD, FAST);
    auto field = [](const Bytes& c, std::size_t offset, std::size_t size) {
        return Bytes(c.begin() + static_cast<std::ptrdiff_t>(offset),
                     c.begin() + static_cast<std::ptrdiff_t>(offset + size));
    };
    EXPECT_NE(field(a, 16, SALT_SIZE), field(b, 16, SALT_SIZE));
    EXPECT_NE(field(a, 32, NONCE_SIZE), field(b, 32, NONCE_SIZE));
    EXPECT_NE(field(a, 52, TAG_SIZE), field(b, 52, TAG_SIZE));
    EXPECT_NE(field(a, 68, plaintext.size()), field(b, 68, plaintext.size()));
    EXPECT_EQ(open_backup(a, PASSWORD), open_backup(b, PASSWORD));

    // One derived key used twice keeps its salt but never its nonce.
    const std::unique_ptr<const SealingKey> key = derive_sealing_key(PASSWORD, FAST);
    // With the key and salt fixed, the nonce is what keeps two seals of the same bytes apart, so
    // it must be drawn for each seal and not once per key.
    const Bytes c = seal_backup(plaintext, *key);
    const Bytes d = seal_backup(plaintext, *key);
    // The salt travels in the container because opening gets nothing but the password to derive
    // the key from.
    EXPECT_EQ(field(c, 16, SALT_SIZE), Bytes(key->salt.begin(), key->salt.end()));
    EXPECT_EQ(field(c, 16, SALT_SIZE), field(d, 16, SALT_SIZE));
    EXPECT_NE(field(c, 32, NONCE_SIZE), field(d, 32, NONCE_SIZE));
    EXPECT_EQ(open_backup(c, PASSWORD), plaintext);
    EXPECT_EQ(open_backup(d, PASSWORD), plaintext);
}

TEST(BackupContainer, EverySingleByteChangeIsRefused)
{
    const Bytes good = seal_backup(payload(24), PASSWORD, FAST);
    for (std::size_t offset = 0; offset < good.size(); ++offset) {
        Bytes altered = good;
        altered[offset] ^= 0x5A;
        // FAST is 10000, or 00 00 27 10. Altering its first byte gives about 1.5 billion, which is
        // out of range. The second gives 5908240, the third 32016 and the fourth 10058, which are
        // in range, so those derive a wrong key and fail on authentication instead.
        const std::uint64_t iterations = big_endian(altered, 12, 4);
        // The magic, version, ids, reserved byte and length field have checks of
        // their own, as has an iteration count pushed out of range.
        const bool header_check = offset < 12 || (offset >= 44 && offset < 52) ||
                                  (offset >= 12 && offset < 16 && (iterations < 10000 || iterations > 10000000));
        const std::string expected = header_check ? "invalid_backup" : "backup_authentication_failed";
        EXPECT_EQ(code_of<BackupError>([&] { open_backup(altered, PASSWORD); }), expected) << "offset " << offset;
    }
}

TEST(BackupContainer, WrongPasswordAndWrongLengthsAreRefused)
{
    const Bytes good = seal_backup(payload(24), PASSWORD, FAST);
    EXPECT_EQ(code_of<BackupError>([&] { open_backup(good, "correct horsf"); }), "backup_authentication_failed");

    // The first two lengths disagree with the one in the header, and 67 bytes end just before the
    // ciphertext would start, so these are refused as malformed rather than as unauthentic.
    Bytes shorter(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);
    Bytes header_only(good.begin(), good.begin() + 67);
    EXPECT_EQ(code_of<BackupError>([&] { open_backup(shorter, PASSWORD); }), "invalid_backup");
    EXPECT_EQ(code_of<BackupError>([&] { open_backup(longer, PASSWORD); }), "invalid_backup");
    EXPECT_EQ(code_of<BackupError>([&] { open_backup(header_only, PASSWORD); }), "invalid_backup");
    EXPECT_EQ(code_of<BackupError>([&] { open_backup({}, PASSWORD); }), "invalid_backup");
}

TEST(BackupContainer, PasswordRuleHoldsForSealingAndOpening)
{
    const Bytes plaintext = payload(16);
    struct Case {
        std::string password;
        std::string code;
    };
    const Case cases[] = {
        {"1234567", "backup_password_too_short"},
        {"", "backup_password_too_short"},
        {"가나다라마바사", "backup_password_too_short"}, // 7 characters, 21 bytes
        {std::string(1025, 'a'), "backup_password_too_long"},
    };
    for (const auto& c : cases) {
        // The payload and the count are valid here, which leaves the password as the sole reason
        // for refusal.
        EXPECT_EQ(code_of<BackupError>([&] { seal_backup(plaintext, c.password, FAST); }), c.code);
        // Opening checks the password before it looks at the container at all.
        EXPECT_EQ(code_of<BackupError>([&] { open_backup({}, c.password); }), c.code);
    }

    for (const std::string& password :
         {std::string("가나다라마바사아"), std::string("12345678"), std::string(1024, 'a')}) {
        EXPECT_EQ(open_backup(seal_backup(plaintext, password, FAST), password), plaintext) << password.size();
    }
}

TEST(BackupContainer, SealRefusesIterationsOutOfRangeAndAnEmptyPayload)
{
    const Bytes plaintext = payload(16);
    // A negative count must not reach the unsigned four-byte header field, where -600000 would
    // read as 4294367296.
    EXPECT_EQ(code_of<BackupError>([&] { seal_backup(plaintext, PASSWORD, 9999); }), "backup_kdf_invalid");
    EXPECT_EQ(code_of<BackupError>([&] { seal_backup(plaintext, PASSWORD, 10000001); }), "backup_kdf_invalid");
    EXPECT_EQ(code_of<BackupError>([&] { seal_backup(plaintext, PASSWORD, -600000); }), "backup_kdf_invalid");
    const Bytes floor = seal_backup(plaintext, PASSWORD, 10000);
    EXPECT_EQ(big_endian(floor, 12, 4), 10000u);
    EXPECT_EQ(open_backup(floor, PASSWORD), plaintext);

    EXPECT_EQ(code_of<BackupError>([&] { seal_backup({}, PASSWORD, FAST); }), "backup_payload_size_invalid");
}

} // namespace
} // namespace orvane::backup
