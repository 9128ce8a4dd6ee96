/*
 * Checks the app-lock store through the file it leaves behind: its exact text, the password and
 * iteration limits, and how damaged, missing or oversized files are answered. Digests are
 * recomputed here with the platform's PBKDF2, so the store is not merely compared with itself. A
 * wrong password gives false, whereas a lock that cannot be used raises app_lock_data_invalid, and
 * the tests keep those two outcomes apart. code_of turns a thrown domain error into its code, or
 * "no error" when nothing was thrown.
 */
#include "backup/app_lock.h"

#include "common/base64.h"
#include "domain/errors.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "support/coded_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

namespace orvane::backup {
namespace {

using orvane::testing::code_of;

// The lowest count the store accepts, used wherever the count is not the point, because each set
// or verify pays for a full derivation.
constexpr std::int64_t FAST = AppLockStore::MINIMUM_PBKDF2_ITERATIONS;

std::string read_text(const std::filesystem::path& path)
{
    const Bytes bytes = platform::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_text(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string base64_of_derived(const std::string& password, const Bytes& salt, std::int64_t iterations)
{
    Bytes digest(32);
    platform::pbkdf2_hmac_sha256(Bytes(password.begin(), password.end()), salt, static_cast<std::uint64_t>(iterations),
                                 digest);
    return to_base64(digest);
}

// The "data" folder is not made here, so setting a password has to create it. The store takes its
// path from dir, which must stay declared first.
class AppLockTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    AppLockStore store{dir / "data" / "app-lock.json"};
};

TEST_F(AppLockTest, WritesTheExactCompactFileAndVerifiesAgainstIt)
{
    EXPECT_FALSE(store.is_enabled());
    store.set_password("가나다라", FAST);
    EXPECT_TRUE(store.is_enabled());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"), {}), 1) << "no temporary left";

    const std::string text = read_text(store.path());
    std::smatch match;
    // The pattern fixes key order and the absence of white space. A 16-byte salt takes 22 base64
    // characters and two pads, and a 32-byte digest takes 43 and one.
    ASSERT_TRUE(
        std::regex_match(text, match,
                         std::regex("\\{\"version\":1,\"algorithm\":\"pbkdf2-sha256\",\"iterations\":10000,"
                                    "\"salt\":\"([A-Za-z0-9+/]{22}==)\",\"digest\":\"([A-Za-z0-9+/]{43}=)\"\\}")))
        << text;
    // Takes the salt out of the file and derives the digest again, which proves that salt, count
    // and digest belong together.
    EXPECT_EQ(match[2].str(), base64_of_derived("가나다라", *from_base64(match[1].str()), FAST));

    EXPECT_TRUE(store.verify("가나다라"));
    EXPECT_FALSE(store.verify("가나다마"));
    EXPECT_FALSE(store.verify(""));

    // A new password draws a new salt.
    store.set_password("가나다라", FAST);
    EXPECT_NE(read_text(store.path()), text);
    EXPECT_TRUE(store.verify("가나다라"));
}

TEST_F(AppLockTest, DefaultIterationsAreWrittenWhenNoneAreGiven)
{
    store.set_password("1234");
    EXPECT_NE(read_text(store.path()).find("\"iterations\":600000,"), std::string::npos);
    EXPECT_TRUE(store.verify("1234"));
}

// Length is counted in characters, not bytes: eight Hangul syllables take 24 bytes in UTF-8 and
// pass, while nine are refused just like nine digits.
TEST_F(AppLockTest, PasswordRuleAndIterationRangeWhenSetting)
{
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "app_password_too_short"},
        {"", "app_password_too_short"},
        {"123456789", "app_password_too_long"},
        {"가나다라마바사아자", "app_password_too_long"},
        {"12345678", "no error"},
        {"가나다라마바사아", "no error"},
    };
    for (const auto& [password, code] : cases)
        EXPECT_EQ(code_of<domain::DomainError>([&, &password = password] { store.set_password(password, FAST); }), code)
            << password;

    // The accepted passwords above left a lock behind. With it gone, is_enabled() at the end shows
    // that neither refused count, one below 10000 and one above 2000000, wrote a file.
    std::filesystem::remove(store.path());
    EXPECT_EQ(code_of<domain::DomainError>([&] { store.set_password("1234", 9999); }), "app_lock_data_invalid");
    EXPECT_EQ(code_of<domain::DomainError>([&] { store.set_password("1234", 2000001); }), "app_lock_data_invalid");
    EXPECT_FALSE(store.is_enabled());
}

TEST_F(AppLockTest, MalformedLockFilesAreRefused)
{
    const Bytes salt(16, 0x11);
    const std::string salt64 = to_base64(salt);
    // The arguments are raw JSON text, so a case can put a string or a fraction where a whole
    // number belongs. The caller adds the quotes.
    auto lock = [&](const std::string& version, const std::string& algorithm, const std::string& iterations,
                    const std::string& salt_text) {
        // Text that does not begin with a number, such as a quoted "10000", reads as 0 and is
        // raised to 1, so the derivation always gets a usable count.
        const std::int64_t count = std::atoll(iterations.c_str());
        const std::string digest = base64_of_derived("1234", salt, count < 1 ? 1 : count);
        return "{\"version\":" + version + ",\"algorithm\":" + algorithm + ",\"iterations\":" + iterations +
               ",\"salt\":" + salt_text + ",\"digest\":\"" + digest + "\"}";
    };
    std::filesystem::create_directories(store.path().parent_path());

    // The hand-built form is accepted when nothing is wrong with it, with white space or not.
    write_text(store.path(), " " + lock("1", "\"pbkdf2-sha256\"", "10000", "\"" + salt64 + "\"") + "\n");
    EXPECT_TRUE(store.verify("1234"));

    // Among the cases are counts just outside the range, a salt of 15 bytes, a '-' that standard
    // base64 does not have, a missing digest and a cut-off object.
    const std::string invalid[] = {
        lock("1", "\"pbkdf2-sha512\"", "10000", "\"" + salt64 + "\""),
        lock("1", "\"pbkdf2-sha256\"", "9999", "\"" + salt64 + "\""),
        lock("1", "\"pbkdf2-sha256\"", "2000001", "\"" + salt64 + "\""),
        lock("1", "\"pbkdf2-sha256\"", "10000", "\"" + to_base64(Bytes(15, 0x11)) + "\""),
        lock("1", "\"pbkdf2-sha256\"", "10000", "\"" + salt64.substr(0, 21) + "-==\""),
        lock("1", "\"pbkdf2-sha256\"", "\"10000\"", "\"" + salt64 + "\""),
        lock("1", "\"pbkdf2-sha256\"", "10000.5", "\"" + salt64 + "\""),
        lock("2", "\"pbkdf2-sha256\"", "10000", "\"" + salt64 + "\""),
        "{\"version\":1,\"algorithm\":\"pbkdf2-sha256\",\"iterations\":10000,\"salt\":\"" + salt64 + "\"}",
        "",
        "not json",
        "[1]",
        "{\"version\":1",
        "\xEF\xBB\xBF{}",
    };
    for (const std::string& text : invalid) {
        write_text(store.path(), text);
        EXPECT_EQ(code_of<domain::DomainError>([&] { store.verify("1234"); }), "app_lock_data_invalid") << text;
    }
    std::filesystem::remove(store.path());
    // A missing file raises the same code, not false, so a caller cannot take it for a wrong
    // password.
    EXPECT_EQ(code_of<domain::DomainError>([&] { store.verify("1234"); }), "app_lock_data_invalid");
}

#ifdef __linux__
// The bytes this process has read so far, by the kernel's count.
std::uint64_t bytes_read()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Each line of the file is a name with its colon, then a number, so reading in pairs walks it.
    // rchar counts what read calls returned, cached or not.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

TEST_F(AppLockTest, ALockFileFarLargerThanAnyLockIsRefusedUnread)
{
    // A valid lock followed by 300 MiB of zero bytes, sparse on disk.
    store.set_password("1234", FAST);
    const Bytes lock = platform::read_file(store.path());
    std::filesystem::resize_file(store.path(), std::uintmax_t{300} << 20);
    const std::uint64_t before = bytes_read();
    EXPECT_EQ(code_of<domain::DomainError>([&] { store.verify("1234"); }), "app_lock_data_invalid");
    // Less than 1 MiB may be read while the file is 300 MiB long, so it must be turned down by its
    // size. Cutting it back to the old length makes the lock valid again.
    EXPECT_LT(bytes_read() - before, std::uint64_t{1} << 20);
    std::filesystem::resize_file(store.path(), lock.size());
    EXPECT_TRUE(store.verify("1234"));
}
#endif

TEST_F(AppLockTest, OverlongOrMalformedPasswordsAreFalseWithoutReadingTheFile)
{
    std::filesystem::create_directories(store.path().parent_path());
    write_text(store.path(), "not json");
    // The file is unreadable as a lock, so reaching it would throw; a plain false proves it was
    // not consulted. With 1024 characters the file is reached and the error appears.
    EXPECT_FALSE(store.verify(std::string(1025, 'a')));
    // The byte FF cannot occur in UTF-8. The literal is split because the 4 would otherwise be
    // read as part of the hex escape.
    EXPECT_FALSE(store.verify("12\xFF"
                              "4"));
    EXPECT_EQ(code_of<domain::DomainError>([&] { store.verify(std::string(1024, 'a')); }), "app_lock_data_invalid");
}

TEST_F(AppLockTest, DisableRemovesTheLockAndToleratesNone)
{
    EXPECT_EQ(code_of<domain::DomainError>([&] { store.disable(); }), "no error");
    store.set_password("1234", FAST);
    store.disable();
    EXPECT_FALSE(store.is_enabled());
    EXPECT_FALSE(std::filesystem::exists(store.path()));
}

TEST_F(AppLockTest, AFailedWriteLeavesWhatWasThere)
{
    // A folder where the lock file must go cannot be replaced by the move.
    std::filesystem::create_directories(store.path() / "occupied");
    EXPECT_EQ(code_of<domain::DomainError>([&] { store.set_password("5678", FAST); }), "app_lock_write_failed");
    EXPECT_TRUE(std::filesystem::is_directory(store.path() / "occupied"));
    // The one entry is the folder standing at the lock's own path.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "data"), {}), 1) << "no temporary left";

    // A file where the lock's folder must go.
    write_text(dir / "blocked", "");
    const AppLockStore blocked(dir / "blocked" / "app-lock.json");
    EXPECT_EQ(code_of<domain::DomainError>([&] { blocked.set_password("1234", FAST); }), "app_lock_write_failed");
}

} // namespace
} // namespace orvane::backup
