// The parts of the crypto layer that do not depend on the back end.

#include "platform/crypto.h"

namespace orvane::platform {

namespace {

const char* failure_text(CryptoFailure failure)
{
    switch (failure) {
    case CryptoFailure::unavailable:
        return "crypto_unavailable";
    case CryptoFailure::key_derivation:
        return "crypto_key_derivation_failed";
    case CryptoFailure::cipher:
        return "crypto_cipher_failed";
    case CryptoFailure::authentication:
        return "crypto_authentication_failed";
    }
    return "crypto_failed";
}

} // namespace

CryptoError::CryptoError(CryptoFailure failure) : InternalError(failure_text(failure)), failure_(failure) {}

Bytes random_bytes(std::size_t count)
{
    Bytes out(count);
    random_bytes(std::span<std::uint8_t>(out));
    return out;
}

void secure_zero(std::span<std::uint8_t> data) noexcept
{
    secure_zero(data.data(), data.size());
}

} // namespace orvane::platform
