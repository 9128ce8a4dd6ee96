/*
 * Seals and opens field text through Windows DPAPI, which looks after the key itself. Both
 * directions describe their input as a DATA_BLOB, call DPAPI with its prompts forbidden, and take
 * over the buffers it allocated before they look at the result. Failures leave as
 * DataProtectionError codes, and on other systems the constructor already throws.
 */
#include "storage/crypto.h"

#include "common/text.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
// windows.h first: dpapi.h depends on what it defines.
#include <windows.h>

#include <dpapi.h>
#endif

#include <limits>

namespace orvane::storage {

#ifdef _WIN32

namespace {

// Memory that DPAPI allocated; released with LocalFree on every path.
class LocalMemory {
  public:
    LocalMemory() = default;
    ~LocalMemory()
    {
        if (pointer_ != nullptr) {
            LocalFree(pointer_);
        }
    }
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;

    // Expects an object that holds nothing yet: a pointer held before would be overwritten without
    // being freed. Null is fine and frees nothing.
    void adopt(void* pointer) { pointer_ = pointer; }

  private:
    void* pointer_ = nullptr;
};

// Borrows the bytes, so they must outlive the DPAPI call. Callers check the size against MAX_BLOB
// first, because the cast would cut a larger one short: 4294967296 would become 0. The const_cast
// is needed only because DATA_BLOB has no const form for input.
DATA_BLOB input_blob(const std::uint8_t* data, std::size_t size)
{
    // DPAPI wants a valid pointer even for no bytes.
    static const BYTE nothing = 0;
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(size);
    blob.pbData = size == 0 ? const_cast<BYTE*>(&nothing) : const_cast<BYTE*>(data);
    return blob;
}

constexpr std::size_t MAX_BLOB = std::numeric_limits<DWORD>::max();

} // namespace

WindowsDpapiProtector::WindowsDpapiProtector() = default;

Bytes WindowsDpapiProtector::protect(std::string_view plaintext) const
{
    if (plaintext.size() > MAX_BLOB) {
        throw DataProtectionError("protect_failed");
    }
    DATA_BLOB input = input_blob(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size());
    DATA_BLOB output{0, nullptr};
    LocalMemory output_memory;
    const BOOL ok = CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output);
    // Adopted before the check, so the buffer is freed on the throw as well.
    output_memory.adopt(output.pbData);
    if (!ok || output.pbData == nullptr || output.cbData == 0) {
        throw DataProtectionError("protect_failed");
    }
    return Bytes(output.pbData, output.pbData + output.cbData);
}

std::string WindowsDpapiProtector::unprotect(std::span<const std::uint8_t> ciphertext, int version) const
{
    if (version != DPAPI_FORMAT_VERSION) {
        throw DataProtectionError("unsupported_protection_version");
    }
    // `protect` never returns an empty blob, so an empty one cannot be its work.
    if (ciphertext.empty() || ciphertext.size() > MAX_BLOB) {
        throw DataProtectionError("invalid_protected_data");
    }
    DATA_BLOB input = input_blob(ciphertext.data(), ciphertext.size());
    DATA_BLOB output{0, nullptr};
    LPWSTR description = nullptr;
    LocalMemory output_memory;
    LocalMemory description_memory;
    const BOOL ok =
        CryptUnprotectData(&input, &description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output);
    output_memory.adopt(output.pbData);
    description_memory.adopt(description);
    if (!ok) {
        throw DataProtectionError("protected_data_unavailable");
    }
    // A null result is read as the empty text.
    const std::string_view bytes(reinterpret_cast<const char*>(output.pbData), output.pbData ? output.cbData : 0);
    std::string text(bytes);
    // The text is copied out first, then the buffer is zeroed while it is still allocated;
    // LocalMemory frees it on the way out. The UTF-8 check waits until after this, so its throw
    // leaves no plaintext in DPAPI's buffer.
    if (output.pbData != nullptr) {
        SecureZeroMemory(output.pbData, output.cbData);
    }
    if (!text::is_valid_utf8(text)) {
        throw DataProtectionError("invalid_protected_data");
    }
    return text;
}

#else

WindowsDpapiProtector::WindowsDpapiProtector()
{
    throw DataProtectionError("dpapi_unavailable");
}

// Unreachable: no object can be built on this system.
Bytes WindowsDpapiProtector::protect(std::string_view) const
{
    throw DataProtectionError("dpapi_unavailable");
}

std::string WindowsDpapiProtector::unprotect(std::span<const std::uint8_t>, int) const
{
    throw DataProtectionError("dpapi_unavailable");
}

#endif

} // namespace orvane::storage
