#include "storage/crypto.h"

#include "common/internal_error.h"
#include "common/text.h"
#include "platform/crypto.h"
#include "platform/file_descriptor.h"
#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

namespace orvane::storage {
namespace {

constexpr std::uint8_t FORMAT_BYTE = 0x01;
constexpr std::string_view ADDITIONAL_DATA = "orvane-field-v1";
constexpr std::size_t KEY_SIZE = platform::AES256_KEY_SIZE;
constexpr std::size_t NONCE_OFFSET = 1;
constexpr std::size_t CIPHERTEXT_OFFSET = NONCE_OFFSET + platform::GCM_NONCE_SIZE;
// 1 format byte, 12 of nonce and 16 of tag make 29 bytes around the text: 5 bytes of text seal
// into 34, the empty text into 29.
constexpr std::size_t OVERHEAD = CIPHERTEXT_OFFSET + platform::GCM_TAG_SIZE;

std::span<const std::uint8_t> additional_data()
{
    return {reinterpret_cast<const std::uint8_t*>(ADDITIONAL_DATA.data()), ADDITIONAL_DATA.size()};
}

// The difference decides whether a key may be created: only `missing` allows it, while `refused`
// covers a file that exists but is unfit and every other failure to open or read.
enum class KeyRead { loaded, missing, refused };

using platform::FileDescriptor;

// Loads the key only from a regular file of exactly the key's size that
// belongs to this user and that nobody else may read.
KeyRead read_private_key(const std::filesystem::path& path, platform::SecretBytes& key)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        return errno == ENOENT ? KeyRead::missing : KeyRead::refused;
    }
    struct stat info {};
    // Asked of the open descriptor, not the path, so the answers hold for the very file that is
    // read even if the name is replaced meanwhile. Mode 0600 passes the mask 077; 0640 leaves 040
    // and is refused.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(KEY_SIZE)) {
        return KeyRead::refused;
    }
    std::size_t got = 0;
    // A read may return fewer bytes than asked or be interrupted by a signal, so it goes on until
    // the key is full. An end of file here means the file shrank after the size check; the partial
    // key is wiped.
    while (got < KEY_SIZE) {
        const ssize_t n = ::read(file.get(), key.data() + got, KEY_SIZE - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            key.wipe();
            return KeyRead::refused;
        }
        got += static_cast<std::size_t>(n);
    }
    return KeyRead::loaded;
}

// Writes a fresh key through a synced temporary file and claims the key
// file's name only if it is still free: when two processes race, the one
// that comes second keeps the first one's key.
void create_key_file(const std::filesystem::path& path)
{
    platform::SecretBytes key(KEY_SIZE);
    // std::exception: a failed allocation on the way leaves no key either.
    as_coded_error<DataProtectionError, std::exception>("protect_failed", [&] {
        // Caught inside as_coded_error, so that losing the race counts as success and does not
        // become "protect_failed".
        try {
            platform::create_private_folders(path.parent_path());
            platform::random_bytes(key.span());
            platform::write_file_atomically(path, key.span(), platform::Placement::keep_existing);
        } catch (const platform::FileExistsError&) {
            // Another process made the key first; that key is the one to use.
        }
    });
}

} // namespace

struct UserKeyFileProtector::LoadedKey {
    platform::SecretBytes bytes{KEY_SIZE};

    std::span<const std::uint8_t, KEY_SIZE> span() const
    {
        return std::span<const std::uint8_t, KEY_SIZE>(bytes.span().data(), KEY_SIZE);
    }
};

UserKeyFileProtector::UserKeyFileProtector(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

UserKeyFileProtector::~UserKeyFileProtector() = default;

// The lock spans the load, so threads arriving together read the file once. The reference stays
// valid after the lock is gone because `key_`, once set, is not replaced before the protector is
// destroyed.
const UserKeyFileProtector::LoadedKey& UserKeyFileProtector::key() const
{
    const std::lock_guard lock(mutex_);
    if (!key_) {
        auto loaded = std::make_unique<LoadedKey>();
        // A failed read is not remembered: a key made later is found then.
        if (read_private_key(key_file_, loaded->bytes) != KeyRead::loaded) {
            throw DataProtectionError("protected_data_unavailable");
        }
        key_ = std::move(loaded);
    }
    return *key_;
}

void UserKeyFileProtector::create_key_if_missing() const
{
    // The probe only tells whether a file is there; its bytes are not kept. A refused file is left
    // alone without an error here, and shows up when `protect` or `unprotect` asks for the key.
    platform::SecretBytes probe(KEY_SIZE);
    if (read_private_key(key_file_, probe) == KeyRead::missing) {
        create_key_file(key_file_);
    }
}

Bytes UserKeyFileProtector::protect(std::string_view plaintext) const
{
    const LoadedKey& loaded = key();
    Bytes sealed(OVERHEAD + plaintext.size());
    sealed[0] = FORMAT_BYTE;
    // The three spans are windows into `sealed`, so sealing fills the result in place. For 5 bytes
    // of text the nonce takes bytes 1 to 12, the ciphertext 13 to 17 and the tag 18 to 33.
    const auto nonce = std::span(sealed).subspan<NONCE_OFFSET, platform::GCM_NONCE_SIZE>();
    const auto ciphertext = std::span(sealed).subspan(CIPHERTEXT_OFFSET, plaintext.size());
    const auto tag = std::span(sealed).last<platform::GCM_TAG_SIZE>();
    const std::span<const std::uint8_t> message(reinterpret_cast<const std::uint8_t*>(plaintext.data()),
                                                plaintext.size());
    as_coded_error<DataProtectionError>("protect_failed", [&] {
        // Each call needs a new nonce: GCM loses its protection when one repeats under the same
        // key.
        platform::random_bytes(nonce);
        const auto written =
            platform::aes256_gcm_seal(loaded.span(), nonce, additional_data(), message, ciphertext, tag);
        if (written != plaintext.size()) {
            throw DataProtectionError("protect_failed");
        }
    });
    return sealed;
}

std::string UserKeyFileProtector::unprotect(std::span<const std::uint8_t> ciphertext, int version) const
{
    if (version != USER_KEY_FORMAT_VERSION) {
        throw DataProtectionError("unsupported_protection_version");
    }
    // The length is tested first, so that byte 0 exists and the subtraction below cannot wrap
    // around. Exactly 29 bytes is valid and opens to the empty text.
    if (ciphertext.size() < OVERHEAD || ciphertext[0] != FORMAT_BYTE) {
        throw DataProtectionError("invalid_protected_data");
    }
    const LoadedKey& loaded = key();
    const std::size_t size = ciphertext.size() - OVERHEAD;
    platform::SecretBytes plaintext(size);
    // A failure to open is another user's key, or damaged bytes.
    as_coded_error<DataProtectionError>("protected_data_unavailable", [&] {
        const auto written = platform::aes256_gcm_open(
            loaded.span(), ciphertext.subspan<NONCE_OFFSET, platform::GCM_NONCE_SIZE>(), additional_data(),
            ciphertext.subspan(CIPHERTEXT_OFFSET, size), ciphertext.last<platform::GCM_TAG_SIZE>(), plaintext.span());
        if (written != size) {
            throw DataProtectionError("protected_data_unavailable");
        }
    });
    std::string text(reinterpret_cast<const char*>(plaintext.data()), size);
    // Bytes that pass the tag can still be bad UTF-8, because `protect` does not check its input.
    if (!text::is_valid_utf8(text)) {
        throw DataProtectionError("invalid_protected_data");
    }
    return text;
}

std::filesystem::path default_user_key_file(const Environment& environment)
{
    std::filesystem::path config;
    if (auto xdg = environment("XDG_CONFIG_HOME"); xdg && xdg->is_absolute()) {
        config = *xdg;
    } else if (auto home = environment("HOME"); home && home->is_absolute()) {
        // A relative HOME would put the key under the working folder.
        config = *home / ".config";
    } else {
        throw DataProtectionError("protected_data_unavailable");
    }
    return config / "Kestrine" / "Orvane" / "field-protection.key";
}

} // namespace orvane::storage
