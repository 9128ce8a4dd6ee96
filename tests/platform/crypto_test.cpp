/*
 * Checks SHA-256, PBKDF2-HMAC-SHA256 and AES-256-GCM against known answers, then the handling of
 * altered GCM input, the constant-time comparison and the clearing of secrets. GCM vectors are
 * decoded from hex before use, while PBKDF2 passwords and salts are taken as raw bytes. Digests,
 * derived keys and sealed output are turned back into hex for comparison, so a mismatch prints
 * readably. The tests share the constant vector tables and no mutable state.
 */
#include "platform/crypto.h"

#include "crypto_vectors.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::platform {
namespace {

Bytes hex(std::string_view text)
{
    return from_hex(text).value();
}
Bytes ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

TEST(Sha256, KnownDigestsOneShotAndIncremental)
{
    EXPECT_EQ(to_hex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(to_hex(sha256(ascii("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // These 56 bytes fill one 64-byte block too far for the padding: 56 + 1 + 8 = 65, so a second
    // block is needed. Feeding 10 and then 46 bytes also makes the hash buffer a partial block
    // between updates.
    const Bytes text = ascii("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    Sha256 hash;
    hash.update(std::span(text).first(10));
    hash.update(std::span(text).subspan(10));
    EXPECT_EQ(to_hex(hash.finish()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A finished hash starts over.
    hash.update(ascii("abc"));
    EXPECT_EQ(hash.finish(), sha256(ascii("abc")));
}

TEST(Pbkdf2HmacSha256, PublishedVectors)
{
    for (const auto& vector : vectors::PBKDF2_VECTORS) {
        // The expected hex sets how much key is requested, from 16 to 64 bytes in the table. This
        // covers output cut short of one 32-byte HMAC block as well as output that spans two.
        Bytes out(vector.derived_hex.size() / 2);
        pbkdf2_hmac_sha256(ascii(vector.password), ascii(vector.salt), vector.iterations, out);
        EXPECT_EQ(to_hex(out), vector.derived_hex) << vector.password << " / " << vector.iterations;
    }
}

TEST(Aes256Gcm, SealsAndOpensPublishedVectors)
{
    for (const auto& vector : vectors::GCM_VECTORS) {
        const Bytes key = hex(vector.key), nonce = hex(vector.nonce), aad = hex(vector.aad);
        const Bytes plaintext = hex(vector.plaintext);
        Bytes ciphertext(plaintext.size());
        std::array<std::uint8_t, GCM_TAG_SIZE> tag{};
        // A fixed-extent span takes its length on trust from the caller, so the decoded key must
        // really hold AES256_KEY_SIZE bytes. The same goes for the nonce below.
        const auto key_span = std::span<const std::uint8_t, AES256_KEY_SIZE>(key.data(), AES256_KEY_SIZE);
        const auto nonce_span = std::span<const std::uint8_t, GCM_NONCE_SIZE>(nonce.data(), GCM_NONCE_SIZE);
        // GCM does not pad: the ciphertext is as long as the plaintext and the tag is kept apart,
        // so the returned count equals the input size, 0 included.
        EXPECT_EQ(aes256_gcm_seal(key_span, nonce_span, aad, plaintext, ciphertext, tag), plaintext.size());
        EXPECT_EQ(to_hex(ciphertext), vector.ciphertext);
        EXPECT_EQ(to_hex(tag), vector.tag);

        Bytes opened(ciphertext.size());
        EXPECT_EQ(aes256_gcm_open(key_span, nonce_span, aad, ciphertext, tag, opened), plaintext.size());
        EXPECT_EQ(opened, plaintext);
    }
}

TEST(Aes256Gcm, AnyAlteredByteFailsAuthenticationAndReleasesNoPlaintext)
{
    // The only vector with additional data, which the first loop needs. Its 60 bytes of ciphertext
    // also end in a partial 16-byte block.
    const vectors::GcmVector& vector = vectors::GCM_VECTORS[3];
    const Bytes key = hex(vector.key), nonce = hex(vector.nonce);
    const auto key_span = std::span<const std::uint8_t, AES256_KEY_SIZE>(key.data(), AES256_KEY_SIZE);
    const auto nonce_span = std::span<const std::uint8_t, GCM_NONCE_SIZE>(nonce.data(), GCM_NONCE_SIZE);
    const Bytes good_aad = hex(vector.aad), good_ciphertext = hex(vector.ciphertext), good_tag = hex(vector.tag);

    auto open_fails = [&](Bytes aad, Bytes ciphertext, Bytes tag) {
        // Filled with a non-zero pattern so that the zeros expected after a failure show the call
        // cleared the buffer, not that it was left untouched.
        Bytes opened(ciphertext.size(), 0xAA);
        try {
            aes256_gcm_open(key_span, nonce_span, aad, ciphertext,
                            std::span<const std::uint8_t, GCM_TAG_SIZE>(tag.data(), GCM_TAG_SIZE), opened);
        } catch (const CryptoError& error) {
            EXPECT_EQ(error.failure(), CryptoFailure::authentication);
            EXPECT_EQ(opened, Bytes(ciphertext.size(), 0));
            return true;
        }
        // Reached only when the open succeeded, which fails the caller's expectation. An exception
        // of another type leaves the lambda and fails the test as well.
        return false;
    };
    for (std::size_t i = 0; i < good_aad.size(); ++i) {
        Bytes aad = good_aad;
        aad[i] ^= 0x01;
        EXPECT_TRUE(open_fails(aad, good_ciphertext, good_tag)) << "aad byte " << i;
    }
    for (std::size_t i = 0; i < good_ciphertext.size(); ++i) {
        Bytes ciphertext = good_ciphertext;
        ciphertext[i] ^= 0x80;
        EXPECT_TRUE(open_fails(good_aad, ciphertext, good_tag)) << "ciphertext byte " << i;
    }
    for (std::size_t i = 0; i < good_tag.size(); ++i) {
        Bytes tag = good_tag;
        tag[i] ^= 0x10;
        EXPECT_TRUE(open_fails(good_aad, good_ciphertext, tag)) << "tag byte " << i;
    }
    // Leaving the additional data out altogether must fail just like changing a byte of it.
    EXPECT_TRUE(open_fails({}, good_ciphertext, good_tag));
}

TEST(ConstantTimeEqual, ComparesContentAndLength)
{
    EXPECT_TRUE(constant_time_equal({}, {}));
    EXPECT_TRUE(constant_time_equal(ascii("digest"), ascii("digest")));
    EXPECT_FALSE(constant_time_equal(ascii("digest"), ascii("digesT")));
    EXPECT_FALSE(constant_time_equal(ascii("digest"), ascii("diges")));
}

TEST(SecretHandling, RandomBytesAreFreshAndZeroingClears)
{
    const Bytes first = random_bytes(32), second = random_bytes(32);
    EXPECT_EQ(first.size(), 32u);
    // Two equal 32-byte draws from a sound generator are too unlikely (1 in 2^256) to make this
    // flaky.
    EXPECT_NE(first, second);

    SecretBytes secret(std::string_view("password"));
    EXPECT_EQ(secret.size(), 8u);
    secret.wipe();
    // Wiping keeps the length: the span still covers eight bytes, now zero.
    EXPECT_EQ(Bytes(secret.span().begin(), secret.span().end()), Bytes(8, 0));
}

} // namespace
} // namespace orvane::platform
