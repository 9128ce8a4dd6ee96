#include "platform/crypto.h"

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

    const Bytes text = ascii("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    Sha256 hash;
    hash.update(std::span(text).first(10));
    hash.update(std::span(text).subspan(10));
    EXPECT_EQ(to_hex(hash.finish()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A finished hash starts over.
    hash.update(ascii("abc"));
    EXPECT_EQ(hash.finish(), sha256(ascii("abc")));
}

struct Pbkdf2Vector {
    std::string password;
    std::string salt;
    std::uint64_t iterations;
    std::string derived_hex;
};

TEST(Pbkdf2HmacSha256, PublishedVectors)
{
    const Pbkdf2Vector vectors[] = {
        {"password", "salt", 1, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "89b69d0516f829893c696226650a8687"},
        {"passwd", "salt", 1,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    };
    for (const auto& vector : vectors) {
        Bytes out(vector.derived_hex.size() / 2);
        pbkdf2_hmac_sha256(ascii(vector.password), ascii(vector.salt), vector.iterations, out);
        EXPECT_EQ(to_hex(out), vector.derived_hex) << vector.password << " / " << vector.iterations;
    }
}

TEST(Pbkdf2HmacSha256, EmptyPasswordIsAnEmptyKey)
{
    Bytes out(32);
    pbkdf2_hmac_sha256({}, ascii("salt"), 1, out);
    EXPECT_EQ(to_hex(out), "f135c27993baf98773c5cdb40a5706ce6a345cde61b000a67858650cd6a324d7");
}

struct GcmVector {
    std::string key;
    std::string nonce;
    std::string aad;
    std::string plaintext;
    std::string ciphertext;
    std::string tag;
};

// The AES-256 cases of the GCM submission (test cases 13 to 16).
const GcmVector GCM_VECTORS[] = {
    {std::string(64, '0'), std::string(24, '0'), "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {std::string(64, '0'), std::string(24, '0'), "", std::string(32, '0'), "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888", "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

TEST(Aes256Gcm, SealsAndOpensPublishedVectors)
{
    for (const auto& vector : GCM_VECTORS) {
        const Bytes key = hex(vector.key), nonce = hex(vector.nonce), aad = hex(vector.aad);
        const Bytes plaintext = hex(vector.plaintext);
        Bytes ciphertext(plaintext.size());
        std::array<std::uint8_t, GCM_TAG_SIZE> tag{};
        const auto key_span = std::span<const std::uint8_t, AES256_KEY_SIZE>(key.data(), AES256_KEY_SIZE);
        const auto nonce_span = std::span<const std::uint8_t, GCM_NONCE_SIZE>(nonce.data(), GCM_NONCE_SIZE);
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
    const GcmVector& vector = GCM_VECTORS[3];
    const Bytes key = hex(vector.key), nonce = hex(vector.nonce);
    const auto key_span = std::span<const std::uint8_t, AES256_KEY_SIZE>(key.data(), AES256_KEY_SIZE);
    const auto nonce_span = std::span<const std::uint8_t, GCM_NONCE_SIZE>(nonce.data(), GCM_NONCE_SIZE);
    const Bytes good_aad = hex(vector.aad), good_ciphertext = hex(vector.ciphertext), good_tag = hex(vector.tag);

    auto open_fails = [&](Bytes aad, Bytes ciphertext, Bytes tag) {
        Bytes opened(ciphertext.size(), 0xAA);
        try {
            aes256_gcm_open(key_span, nonce_span, aad, ciphertext,
                            std::span<const std::uint8_t, GCM_TAG_SIZE>(tag.data(), GCM_TAG_SIZE), opened);
        } catch (const CryptoError& error) {
            EXPECT_EQ(error.failure(), CryptoFailure::authentication);
            EXPECT_EQ(opened, Bytes(ciphertext.size(), 0));
            return true;
        }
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
    EXPECT_NE(first, second);

    SecretBytes secret(std::string_view("password"));
    EXPECT_EQ(secret.size(), 8u);
    secret.wipe();
    EXPECT_EQ(Bytes(secret.span().begin(), secret.span().end()), Bytes(8, 0));
}

} // namespace
} // namespace orvane::platform
