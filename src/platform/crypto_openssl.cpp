// OpenSSL 3 back end of the crypto primitives (every system but Windows).

#include "platform/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace orvane::platform {
namespace {

// OpenSSL counts lengths in int; longer inputs are fed in pieces of this size.
constexpr std::size_t MAX_CHUNK = std::size_t{1} << 30;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const noexcept { EVP_CIPHER_free(cipher); }
};

// Fetched from the provider once: naming the cipher by EVP_aes_256_gcm()
// fetches it again for every message, which costs more than opening a
// short field does.
const EVP_CIPHER* aes_256_gcm()
{
    // The static is initialised on the first call, once even when threads race. A failed fetch
    // leaves it null, so later calls throw as well instead of trying again.
    static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
    if (!cipher)
        throw CryptoError(CryptoFailure::unavailable);
    return cipher.get();
}

// Works in three steps: choose cipher and direction, set the nonce length, then load key and
// nonce. The last step passes a null cipher and -1, which keep the choices of the first. The
// caller must then feed the associated data before the text, and finish last.
CipherContext new_gcm_context(bool encrypt, std::span<const std::uint8_t, AES256_KEY_SIZE> key,
                              std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce)
{
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        throw CryptoError(CryptoFailure::unavailable);
    // The key and nonce go in after the nonce length is set; GCM's default is
    // already 12 bytes but the explicit call keeps the layout independent of it.
    if (EVP_CipherInit_ex(context.get(), aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(GCM_NONCE_SIZE), nullptr) != 1 ||
        EVP_CipherInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data(), -1) != 1) {
        throw CryptoError(CryptoFailure::unavailable);
    }
    return context;
}

// Associated data is covered by the tag but produces no output; the null output pointer is what
// tells OpenSSL so. Empty data makes no call at all.
void feed_aad(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> aad)
{
    for (std::size_t offset = 0; offset < aad.size(); offset += MAX_CHUNK) {
        // A piece is at most 2^30, below INT_MAX, so the cast keeps its value. For 2.5 GiB the
        // loop feeds 1, 1 and 0.5 GiB.
        const int length = static_cast<int>(std::min(MAX_CHUNK, aad.size() - offset));
        int ignored = 0;
        if (EVP_CipherUpdate(context, nullptr, &ignored, aad.data() + offset, length) != 1) {
            throw CryptoError(CryptoFailure::cipher);
        }
    }
}

std::size_t feed_data(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
{
    // GCM output is as long as its input, so equal sizes keep OpenSSL, which is not told the size
    // of `out`, from writing past its end.
    if (out.size() != in.size())
        throw CryptoError(CryptoFailure::cipher);
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < in.size(); offset += MAX_CHUNK) {
        const int length = static_cast<int>(std::min(MAX_CHUNK, in.size() - offset));
        int produced = 0;
        if (EVP_CipherUpdate(context, out.data() + written, &produced, in.data() + offset, length) != 1) {
            throw CryptoError(CryptoFailure::cipher);
        }
        written += static_cast<std::size_t>(produced);
    }
    return written;
}

} // namespace

// When a piece fails, earlier ones are already filled, so after the exception the buffer must not
// be used as random data.
void random_bytes(std::span<std::uint8_t> out)
{
    for (std::size_t offset = 0; offset < out.size(); offset += MAX_CHUNK) {
        const int length = static_cast<int>(std::min(MAX_CHUNK, out.size() - offset));
        if (RAND_bytes(out.data() + offset, length) != 1)
            throw CryptoError(CryptoFailure::unavailable);
    }
}

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : state_(new State)
{
    state_->context = EVP_MD_CTX_new();
    if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run for a constructor that throws, so both allocations are
        // released here; EVP_MD_CTX_free accepts null.
        EVP_MD_CTX_free(state_->context);
        delete state_;
        throw CryptoError(CryptoFailure::unavailable);
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(state_->context);
    delete state_;
}

void Sha256::update(std::span<const std::uint8_t> data)
{
    // An empty span may hold a null pointer; it adds nothing to the hash, so it is not passed on.
    if (data.empty())
        return;
    if (EVP_DigestUpdate(state_->context, data.data(), data.size()) != 1) {
        throw CryptoError(CryptoFailure::unavailable);
    }
}

// Ends the current hash and starts a new one in the same context, so the object can take another
// message at once. Updates with "ab" and "c" followed by this call give the digest of "abc".
Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size() ||
        EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
        throw CryptoError(CryptoFailure::unavailable);
    }
    return digest;
}

Sha256Digest sha256(std::span<const std::uint8_t> data)
{
    Sha256 hash;
    hash.update(data);
    return hash.finish();
}

void pbkdf2_hmac_sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                        std::uint64_t iterations, std::span<std::uint8_t> out)
{
    // These limits come before the casts to int below: an iteration count of 2^31 would not fit
    // and would turn negative.
    if (iterations == 0 || iterations > INT_MAX || password.size() > INT_MAX || salt.size() > INT_MAX ||
        out.size() > INT_MAX) {
        throw CryptoError(CryptoFailure::key_derivation);
    }
    // An empty password is a valid (empty) HMAC key; OpenSSL wants a pointer all the same.
    static constexpr char EMPTY = 0;
    const char* password_data = password.empty() ? &EMPTY : reinterpret_cast<const char*>(password.data());
    if (PKCS5_PBKDF2_HMAC(password_data, static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1) {
        // A failed derivation may leave part of a key in `out`, so it is wiped first.
        secure_zero(out);
        throw CryptoError(CryptoFailure::key_derivation);
    }
}

// Follows GCM's order: associated data, plaintext, final call, then the tag, which exists only
// after the final call. The caller must not repeat a nonce under one key, since GCM then loses
// both secrecy and authenticity.
std::size_t aes256_gcm_seal(std::span<const std::uint8_t, AES256_KEY_SIZE> key,
                            std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce, std::span<const std::uint8_t> aad,
                            std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> ciphertext,
                            std::span<std::uint8_t, GCM_TAG_SIZE> tag)
{
    CipherContext context = new_gcm_context(true, key, nonce);
    feed_aad(context.get(), aad);
    std::size_t written = feed_data(context.get(), plaintext, ciphertext);
    int tail = 0;
    if (EVP_EncryptFinal_ex(context.get(), ciphertext.data() + written, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(GCM_TAG_SIZE), tag.data()) != 1) {
        throw CryptoError(CryptoFailure::cipher);
    }
    return written + static_cast<std::size_t>(tail);
}

std::size_t aes256_gcm_open(std::span<const std::uint8_t, AES256_KEY_SIZE> key,
                            std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce, std::span<const std::uint8_t> aad,
                            std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t, GCM_TAG_SIZE> tag,
                            std::span<std::uint8_t> plaintext)
{
    CipherContext context = new_gcm_context(false, key, nonce);
    std::size_t written = 0;
    // The steps that can write plaintext sit inside the try. The context is made before it, while
    // the output is still untouched.
    try {
        feed_aad(context.get(), aad);
        written = feed_data(context.get(), ciphertext, plaintext);
        // OpenSSL takes the expected tag through a non-const pointer but only reads it.
        Bytes expected(tag.begin(), tag.end());
        if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(GCM_TAG_SIZE), expected.data()) !=
            1) {
            throw CryptoError(CryptoFailure::cipher);
        }
        int tail = 0;
        // The tag is compared only here, after the whole ciphertext was decrypted into
        // `plaintext`. A wrong key, nonce, tag or associated data and an altered ciphertext all
        // end in this one failure.
        if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &tail) != 1) {
            throw CryptoError(CryptoFailure::authentication);
        }
        written += static_cast<std::size_t>(tail);
    } catch (...) {
        // Unauthenticated plaintext never reaches the caller.
        secure_zero(plaintext);
        throw;
    }
    return written;
}

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // Timing may show that the lengths differ; for equal lengths it does not depend on where the
    // bytes differ.
    if (a.size() != b.size())
        return false;
    if (a.empty())
        return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset of a buffer that is not read
// again.
void secure_zero(void* data, std::size_t size) noexcept
{
    if (size != 0)
        OPENSSL_cleanse(data, size);
}

} // namespace orvane::platform
