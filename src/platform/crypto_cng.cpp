// Windows CNG (bcrypt) back end of the crypto primitives. The calls, flags and
// argument roles are the ones the backup container is defined on, so that a
// container sealed here opens under OpenSSL and the other way round.

#include "platform/crypto.h"

// windows.h first: bcrypt.h builds on its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <array>
#include <limits>

namespace orvane::platform {
namespace {

constexpr ULONG MAX_ULONG = std::numeric_limits<ULONG>::max();
// CNG lengths are ULONG; random data is drawn in pieces no longer than this.
constexpr std::size_t MAX_CHUNK = std::size_t{1} << 30;

bool succeeded(NTSTATUS status)
{
    return status == 0;
}

// CNG refuses some null buffers even when their length is 0, so empty
// inputs and outputs point at a byte of their own instead.
PUCHAR input_pointer(std::span<const std::uint8_t> bytes)
{
    static UCHAR empty = 0;
    return bytes.empty() ? &empty : const_cast<PUCHAR>(bytes.data());
}

PUCHAR output_pointer(std::span<std::uint8_t> bytes)
{
    static UCHAR empty = 0;
    return bytes.empty() ? &empty : bytes.data();
}

ULONG checked_length(std::size_t size, CryptoFailure failure)
{
    if (size > MAX_ULONG)
        throw CryptoError(failure);
    return static_cast<ULONG>(size);
}

class AlgorithmProvider {
  public:
    AlgorithmProvider(LPCWSTR algorithm, ULONG flags)
    {
        if (!succeeded(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags))) {
            handle_ = nullptr;
            throw CryptoError(CryptoFailure::unavailable);
        }
    }
    ~AlgorithmProvider()
    {
        if (handle_ != nullptr)
            BCryptCloseAlgorithmProvider(handle_, 0);
    }
    AlgorithmProvider(const AlgorithmProvider&) = delete;
    AlgorithmProvider& operator=(const AlgorithmProvider&) = delete;

    BCRYPT_ALG_HANDLE get() const noexcept { return handle_; }

  private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class KeyHandle {
  public:
    KeyHandle() = default;
    ~KeyHandle()
    {
        if (handle_ != nullptr)
            BCryptDestroyKey(handle_);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;

    BCRYPT_KEY_HANDLE* out() noexcept { return &handle_; }
    BCRYPT_KEY_HANDLE get() const noexcept { return handle_; }

  private:
    BCRYPT_KEY_HANDLE handle_ = nullptr;
};

class HashHandle {
  public:
    HashHandle() = default;
    ~HashHandle()
    {
        if (handle_ != nullptr)
            BCryptDestroyHash(handle_);
    }
    HashHandle(const HashHandle&) = delete;
    HashHandle& operator=(const HashHandle&) = delete;

    BCRYPT_HASH_HANDLE* out() noexcept { return &handle_; }
    BCRYPT_HASH_HANDLE get() const noexcept { return handle_; }
    void reset() noexcept
    {
        if (handle_ != nullptr)
            BCryptDestroyHash(handle_);
        handle_ = nullptr;
    }

  private:
    BCRYPT_HASH_HANDLE handle_ = nullptr;
};

// An AES provider in GCM mode with the key imported. The key bytes are copied
// into a buffer of our own for the import and zeroed right after, so the only
// copy that outlives the call is inside CNG's key object, which the key handle
// destroys.
struct GcmKey {
    AlgorithmProvider provider{BCRYPT_AES_ALGORITHM, 0};
    KeyHandle key;

    explicit GcmKey(std::span<const std::uint8_t, AES256_KEY_SIZE> key_bytes)
    {
        // L"ChainingModeGCM" with its terminator: 16 UTF-16 units, 32 bytes.
        static_assert(sizeof(BCRYPT_CHAIN_MODE_GCM) == 32);
        if (!succeeded(BCryptSetProperty(provider.get(), BCRYPT_CHAINING_MODE,
                                         reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                         static_cast<ULONG>(sizeof(BCRYPT_CHAIN_MODE_GCM)), 0))) {
            throw CryptoError(CryptoFailure::unavailable);
        }
        std::array<UCHAR, AES256_KEY_SIZE> secret{};
        std::copy(key_bytes.begin(), key_bytes.end(), secret.begin());
        const NTSTATUS status = BCryptGenerateSymmetricKey(provider.get(), key.out(), nullptr, 0, secret.data(),
                                                           static_cast<ULONG>(secret.size()), 0);
        secure_zero(secret.data(), secret.size());
        if (!succeeded(status))
            throw CryptoError(CryptoFailure::unavailable);
    }
};

BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode_info(std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce,
                                                std::span<const std::uint8_t> aad, std::span<UCHAR> tag)
{
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    // Zeroes the structure and sets cbSize and dwInfoVersion (1); the MAC
    // context, cbAAD, cbData and dwFlags stay zero: one call, no chaining.
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = const_cast<PUCHAR>(nonce.data());
    info.cbNonce = static_cast<ULONG>(nonce.size());
    info.pbAuthData = aad.empty() ? nullptr : const_cast<PUCHAR>(aad.data());
    info.cbAuthData = checked_length(aad.size(), CryptoFailure::cipher);
    info.pbTag = tag.data();
    info.cbTag = static_cast<ULONG>(tag.size());
    return info;
}

} // namespace

void random_bytes(std::span<std::uint8_t> out)
{
    for (std::size_t offset = 0; offset < out.size(); offset += MAX_CHUNK) {
        const ULONG length = static_cast<ULONG>(std::min(MAX_CHUNK, out.size() - offset));
        if (!succeeded(BCryptGenRandom(nullptr, out.data() + offset, length, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            throw CryptoError(CryptoFailure::unavailable);
        }
    }
}

struct Sha256::State {
    AlgorithmProvider provider{BCRYPT_SHA256_ALGORITHM, 0};
    HashHandle hash;

    void start()
    {
        if (!succeeded(BCryptCreateHash(provider.get(), hash.out(), nullptr, 0, nullptr, 0, 0))) {
            throw CryptoError(CryptoFailure::unavailable);
        }
    }
};

Sha256::Sha256() : state_(new State)
{
    try {
        state_->start();
    } catch (...) {
        delete state_;
        throw;
    }
}

Sha256::~Sha256()
{
    delete state_;
}

void Sha256::update(std::span<const std::uint8_t> data)
{
    for (std::size_t offset = 0; offset < data.size(); offset += MAX_CHUNK) {
        const ULONG length = static_cast<ULONG>(std::min(MAX_CHUNK, data.size() - offset));
        if (!succeeded(BCryptHashData(state_->hash.get(), const_cast<PUCHAR>(data.data() + offset), length, 0))) {
            throw CryptoError(CryptoFailure::unavailable);
        }
    }
}

Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    if (!succeeded(BCryptFinishHash(state_->hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        throw CryptoError(CryptoFailure::unavailable);
    }
    // A finished CNG hash cannot take more data; start afresh for the next use.
    state_->hash.reset();
    state_->start();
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
    const ULONG password_length = checked_length(password.size(), CryptoFailure::key_derivation);
    const ULONG salt_length = checked_length(salt.size(), CryptoFailure::key_derivation);
    const ULONG out_length = checked_length(out.size(), CryptoFailure::key_derivation);
    AlgorithmProvider hmac(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    if (!succeeded(BCryptDeriveKeyPBKDF2(hmac.get(), input_pointer(password), password_length, input_pointer(salt),
                                         salt_length, static_cast<ULONGLONG>(iterations), out.data(), out_length, 0))) {
        secure_zero(out);
        throw CryptoError(CryptoFailure::key_derivation);
    }
}

std::size_t aes256_gcm_seal(std::span<const std::uint8_t, AES256_KEY_SIZE> key,
                            std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce, std::span<const std::uint8_t> aad,
                            std::span<const std::uint8_t> plaintext, std::span<std::uint8_t> ciphertext,
                            std::span<std::uint8_t, GCM_TAG_SIZE> tag)
{
    const ULONG length = checked_length(plaintext.size(), CryptoFailure::cipher);
    if (ciphertext.size() != plaintext.size())
        throw CryptoError(CryptoFailure::cipher);
    GcmKey gcm(key);
    std::fill(tag.begin(), tag.end(), std::uint8_t{0});
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = mode_info(nonce, aad, tag);
    ULONG written = 0;
    if (!succeeded(BCryptEncrypt(gcm.key.get(), input_pointer(plaintext), length, &info, nullptr, 0,
                                 output_pointer(ciphertext), length, &written, 0))) {
        throw CryptoError(CryptoFailure::cipher);
    }
    return written;
}

std::size_t aes256_gcm_open(std::span<const std::uint8_t, AES256_KEY_SIZE> key,
                            std::span<const std::uint8_t, GCM_NONCE_SIZE> nonce, std::span<const std::uint8_t> aad,
                            std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t, GCM_TAG_SIZE> tag,
                            std::span<std::uint8_t> plaintext)
{
    const ULONG length = checked_length(ciphertext.size(), CryptoFailure::cipher);
    if (plaintext.size() != ciphertext.size())
        throw CryptoError(CryptoFailure::cipher);
    GcmKey gcm(key);
    // CNG takes the stored tag through a non-const pointer.
    std::array<UCHAR, GCM_TAG_SIZE> stored_tag{};
    std::copy(tag.begin(), tag.end(), stored_tag.begin());
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info = mode_info(nonce, aad, stored_tag);
    ULONG written = 0;
    const NTSTATUS status = BCryptDecrypt(gcm.key.get(), input_pointer(ciphertext), length, &info, nullptr, 0,
                                          output_pointer(plaintext), length, &written, 0);
    if (!succeeded(status)) {
        secure_zero(plaintext);
        // STATUS_AUTH_TAG_MISMATCH
        throw CryptoError(status == static_cast<NTSTATUS>(0xC000A002L) ? CryptoFailure::authentication
                                                                       : CryptoFailure::cipher);
    }
    return written;
}

bool constant_time_equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    if (a.size() != b.size())
        return false;
    // Accumulates every difference so the time depends on the length only.
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = difference | static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

void secure_zero(void* data, std::size_t size) noexcept
{
    if (size != 0)
        SecureZeroMemory(data, size);
}

} // namespace orvane::platform
