// The Windows code paths of the platform layer, field protection and the
// backup container, run under Wine (or Windows): CNG against published
// vectors, DPAPI round trips and refusals, the container's refusals, the
// durable file operations, and that failing paths release what they hold.
// GoogleTest is not available for this target, so the checks are plain.
//
//   windows_layer_test                       every check
//   windows_layer_test exchange seal|open <dir> <side>

#include "backup/backup_crypto.h"
#include "crypto_vectors.h"
#include "exchange.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "storage/crypto.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <functional>
#include <future>
#include <string>

namespace {

using namespace orvane;

// Shared by every check; a failed check only counts here and the run goes on, and main derives the
// exit status from the total.
int failures = 0;

void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// Runs the action and returns the code of the Error it throws, or "no error" when it returns
// normally. An exception of another type is not caught and ends the run in main.
template <typename Error> std::string code_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.code();
    }
    return "no error";
}

Bytes hex(std::string_view text)
{
    return from_hex(text).value();
}
Bytes ascii(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The process's committed private memory (Wine reports it here, not in PrivateUsage).
double committed_bytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PagefileUsage);
}

// Runs `work` many times after a warm-up; a handle or buffer left behind on
// each run shows as growth of the process's committed memory (a leaked CNG
// key costs some 200 bytes, a leaked provider some 50).
void check_releases(const std::string& what, int runs, const std::function<void()>& work)
{
    // A tenth of the runs go first, 2000 for 20000, so that memory taken once on first use is
    // already part of the starting figure.
    for (int i = 0; i < runs / 10; ++i)
        work();
    const double before = committed_bytes();
    for (int i = 0; i < runs; ++i)
        work();
    const double growth = committed_bytes() - before;
    // The limit is 262144 bytes in total, about 13 bytes a run over 20000 runs but about 52 over
    // 5000. Lowering the number of runs therefore raises the smallest leak that is noticed.
    check(growth < 256.0 * 1024, what + " keeps " + std::to_string(growth / runs) + " bytes a run");
}

void check_primitives()
{
    check(to_hex(platform::sha256(ascii("abc"))) == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "SHA-256 of abc");
    platform::Sha256 hash;
    hash.update(ascii("ab"));
    hash.update(ascii("c"));
    check(hash.finish() == platform::sha256(ascii("abc")), "incremental SHA-256");
    // No update came between the two calls, so the second finish must give the digest of empty
    // input and not repeat or extend the first.
    check(hash.finish() == platform::sha256({}), "SHA-256 starts over after finish");

    for (const auto& vector : platform::vectors::PBKDF2_VECTORS) {
        // The size of the output buffer sets how many bytes are derived; two hex digits make one
        // byte.
        Bytes out(vector.derived_hex.size() / 2);
        platform::pbkdf2_hmac_sha256(ascii(vector.password), ascii(vector.salt), vector.iterations, out);
        check(to_hex(out) == vector.derived_hex,
              "PBKDF2 vector with " + std::to_string(vector.iterations) + " iterations");
    }

    bool refused = false;
    try {
        Bytes derived(32);
        platform::pbkdf2_hmac_sha256(ascii("password"), ascii("salt"), 0, derived);
    } catch (const platform::CryptoError& error) {
        // The kind of failure counts too: a CryptoError with another failure value leaves this
        // false.
        refused = error.failure() == platform::CryptoFailure::key_derivation;
    }
    check(refused, "PBKDF2 with no iterations refused as a key-derivation failure");

    for (const auto& vector : platform::vectors::GCM_VECTORS) {
        const Bytes key = hex(vector.key), nonce = hex(vector.nonce), aad = hex(vector.aad);
        const Bytes plaintext = hex(vector.plaintext);
        // A fixed-size span built from a pointer does not look at the vector's length, so each
        // test vector must supply a key of 32 bytes and a nonce of 12.
        const auto key_span = std::span<const std::uint8_t, 32>(key.data(), 32);
        const auto nonce_span = std::span<const std::uint8_t, 12>(nonce.data(), 12);
        Bytes ciphertext(plaintext.size());
        std::array<std::uint8_t, 16> tag{};
        const std::size_t written = platform::aes256_gcm_seal(key_span, nonce_span, aad, plaintext, ciphertext, tag);
        // GCM adds no padding and the tag is kept apart, so the ciphertext is exactly as long as
        // the plaintext.
        check(written == plaintext.size() && to_hex(ciphertext) == vector.ciphertext && to_hex(tag) == vector.tag,
              "GCM vector sealed, tag " + vector.tag);
        Bytes opened(ciphertext.size());
        // With the right tag this must not throw; nothing here catches it, so an exception would
        // skip all remaining checks.
        platform::aes256_gcm_open(key_span, nonce_span, aad, ciphertext, tag, opened);
        check(opened == plaintext, "GCM vector opened, tag " + vector.tag);

        tag[0] ^= 1;
        // Filled with 0xAA so that the zeros expected below can only come from the failed open
        // clearing the buffer; a buffer left untouched would fail the check. For an empty
        // ciphertext only the kind of failure is tested.
        Bytes refused(ciphertext.size(), 0xAA);
        bool authentication_failed = false;
        try {
            platform::aes256_gcm_open(key_span, nonce_span, aad, ciphertext, tag, refused);
        } catch (const platform::CryptoError& error) {
            authentication_failed = error.failure() == platform::CryptoFailure::authentication;
        }
        check(authentication_failed && refused == Bytes(ciphertext.size(), 0),
              "GCM with an altered tag refused and nothing released, tag " + vector.tag);
    }

    // Covers equal input, a difference in the last byte alone, and a shorter input that is a
    // prefix of the other.
    check(platform::constant_time_equal(ascii("same"), ascii("same")) &&
              !platform::constant_time_equal(ascii("same"), ascii("samE")) &&
              !platform::constant_time_equal(ascii("same"), ascii("sam")),
          "constant-time compare");
    check(platform::random_bytes(32) != platform::random_bytes(32), "random bytes differ");
}

void check_container()
{
    const std::string password = "윈도 백업 암호";
    const Bytes plaintext = ascii("payload under CNG");
    const Bytes container = backup::seal_backup(plaintext, password, 10000);
    check(backup::open_backup(container, password) == plaintext, "container round trip");
    check(code_of<backup::BackupError>([&] { backup::open_backup(container, password + "x"); }) ==
              "backup_authentication_failed",
          "wrong password refused");
    check(code_of<backup::BackupError>([&] { backup::seal_backup(plaintext, "1234567", 10000); }) ==
              "backup_password_too_short",
          "short password refused");
    // One below the 10000 accepted above, which pins the lower limit from both sides.
    check(code_of<backup::BackupError>([&] { backup::seal_backup(plaintext, password, 9999); }) == "backup_kdf_invalid",
          "9999 iterations refused");
    // Dropping a byte must be reported as a malformed container, unlike the wrong password above,
    // which is reported as failed authentication.
    Bytes shorter(container.begin(), container.end() - 1);
    check(code_of<backup::BackupError>([&] { backup::open_backup(shorter, password); }) == "invalid_backup",
          "short container refused");
}

void check_dpapi()
{
    const storage::WindowsDpapiProtector protector;
    // Empty text must still protect to some bytes, because unprotect refuses empty input as
    // invalid; otherwise an empty value could not be read back.
    for (const std::string& text : {std::string(), std::string("김하늘 900101-2345678")}) {
        const Bytes protected_bytes = protector.protect(text);
        check(!protected_bytes.empty(), "DPAPI protects to non-empty bytes");
        check(protector.unprotect(protected_bytes, 1) == text,
              "DPAPI round trip of " + std::to_string(text.size()) + " bytes");
    }
    const Bytes sample = protector.protect("sample");
    // The bytes are intact, so the version argument alone must cause the refusal.
    check(code_of<storage::DataProtectionError>([&] { protector.unprotect(sample, 2); }) ==
              "unsupported_protection_version",
          "DPAPI version 2 refused");
    check(code_of<storage::DataProtectionError>([&] { protector.unprotect({}, 1); }) == "invalid_protected_data",
          "DPAPI empty bytes refused");
    // The last bytes are the blob's signature, which every DPAPI checks.
    Bytes damaged = sample;
    damaged.back() ^= 0x40;
    check(code_of<storage::DataProtectionError>([&] { protector.unprotect(damaged, 1); }) ==
              "protected_data_unavailable",
          "DPAPI damaged bytes refused");
    // Five bytes are too few for a blob but not empty, so the code expected is that of damaged
    // data and not the one for empty input.
    Bytes truncated(sample.begin(), sample.begin() + 5);
    check(code_of<storage::DataProtectionError>([&] { protector.unprotect(truncated, 1); }) ==
              "protected_data_unavailable",
          "DPAPI truncated bytes refused");
}

void check_files()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvane-windows-layer";
    // Clears what an interrupted run left behind; an old a.bin would make the first exclusive
    // write throw outside any handler here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::write_new_file_synced(dir / "a.bin", ascii("first"));
    check(platform::read_file(dir / "a.bin") == ascii("first"), "synced new file written");
    bool refused = false;
    try {
        platform::write_new_file_synced(dir / "a.bin", ascii("second"));
    } catch (const platform::FileExistsError&) {
        refused = true;
    }
    // Reading the content back shows that the refused write did not truncate or overwrite the
    // existing file.
    check(refused && platform::read_file(dir / "a.bin") == ascii("first"),
          "exclusive creation refuses an existing file");
    platform::write_new_file_synced(dir / "b.bin", ascii("second"));
    // The source comes first and the target second: b.bin takes the place of a.bin and its own
    // name disappears.
    platform::replace_file(dir / "b.bin", dir / "a.bin");
    check(platform::read_file(dir / "a.bin") == ascii("second") && !std::filesystem::exists(dir / "b.bin"),
          "atomic replace");
    platform::write_new_file_synced(dir / "c.bin", ascii("third"));
    refused = false;
    try {
        platform::move_file_no_replace(dir / "c.bin", dir / "a.bin");
    } catch (const platform::FileExistsError&) {
        refused = true;
    }
    check(refused && platform::read_file(dir / "a.bin") == ascii("second"), "move without replace refuses");

    // A restore checks its written file while the file is synced: the two
    // handles must admit each other whichever opens first.
    bool overlapped = true;
    // Which handle opens first varies with thread timing, so the race is repeated; the first
    // failure ends the loop.
    for (int round = 0; round < 20 && overlapped; ++round) {
        platform::StagedFile staged(dir / "d.bin");
        staged.write_unsynced(ascii("checked while synced"));
        // The async policy forces a separate thread, where a deferred call would run only at get()
        // and never overlap the read. The lambda holds `staged` by reference, so the object must
        // outlive the task.
        std::future<void> sealing = std::async(std::launch::async, [&staged] { staged.seal_written(); });
        try {
            overlapped = staged.read_back() == ascii("checked while synced");
        } catch (const platform::FileError&) {
            overlapped = false;
        }
        try {
            // Waits for the thread and rethrows its exception here. It runs even when the read
            // failed, so sealing is over before `staged` is destroyed.
            sealing.get();
        } catch (const platform::FileError&) {
            overlapped = false;
        }
    }
    check(overlapped, "a staged file is read back while it is synced");
    std::filesystem::remove_all(dir);
}

void check_failure_paths_release()
{
    // Built once outside the measured work, so that growth comes from the calls and not from their
    // input.
    const Bytes key(32, 0x42), nonce(12, 0x24), ciphertext(64, 0x99);
    std::array<std::uint8_t, 16> tag{};
    Bytes out(ciphertext.size());
    // The exception is swallowed because only memory is measured here; that such an open is
    // refused is tested in check_primitives.
    check_releases("a GCM open with a wrong tag", 20000, [&] {
        try {
            platform::aes256_gcm_open(std::span<const std::uint8_t, 32>(key.data(), 32),
                                      std::span<const std::uint8_t, 12>(nonce.data(), 12), {}, ciphertext, tag, out);
        } catch (const platform::CryptoError&) {
        }
    });
    // Zero iterations is the same input that check_primitives expects to be refused, so each run
    // takes the failing path.
    check_releases("a PBKDF2 that CNG refuses", 20000, [&] {
        Bytes derived(32);
        try {
            platform::pbkdf2_hmac_sha256(ascii("password"), ascii("salt"), 0, derived);
        } catch (const platform::CryptoError&) {
        }
    });
    const storage::WindowsDpapiProtector protector;
    // The same damage as in check_dpapi, applied once; every run then unprotects the same refused
    // bytes.
    Bytes damaged = protector.protect("sample");
    damaged.back() ^= 0x40;
    check_releases("a DPAPI unprotect of damaged bytes", 5000, [&] {
        try {
            protector.unprotect(damaged, 1);
        } catch (const storage::DataProtectionError&) {
        }
    });
    // Unlike the three above, this call succeeds, so it measures the ordinary release of a hash.
    check_releases("SHA-256 objects", 20000, [] { platform::sha256(ascii("abc")); });
}

} // namespace

int main(int argc, char** argv)
{
    // Shifting by one makes the word "exchange" the program name that run sees, so `exchange seal
    // <dir> <side>` arrives as the four arguments it requires.
    if (argc >= 2 && std::string(argv[1]) == "exchange")
        return backup::exchange::run(argc - 1, argv + 1);
    try {
        check_primitives();
        check_container();
        check_dpapi();
        check_files();
        check_failure_paths_release();
    } catch (const std::exception& error) {
        // An exception that escapes a group skips the groups after it and counts as one failure,
        // so the exit status is still 1.
        std::fprintf(stderr, "FAILED: unexpected %s\n", error.what());
        ++failures;
    }
    std::printf("windows layer: %s\n", failures == 0 ? "all checks passed" : "checks FAILED");
    return failures == 0 ? 0 : 1;
}
