/*
 * Checks sealing and opening texts with a key kept in a user's key file: the size of sealed data,
 * creation and reuse of the key, checks on the file's mode and owner, and the code given for each
 * refusal. The fixture creates a key in a temporary folder before each case, and cases then
 * loosen, replace or remove that file. A protector keeps the key it has read, so a case that needs
 * the file examined again constructs a new one. The last cases cover the default key location and
 * the default choice of protector.
 */
#include "storage/crypto.h"

#include "platform/files.h"
#include "support/coded_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace orvane::storage {
namespace {

using orvane::testing::code_of;

// The mask drops the file type and keeps the permission bits. If stat fails, the zeroed struct
// gives 0, which matches none of the modes expected below.
mode_t mode_of(const std::filesystem::path& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

class ProtectorTest : public ::testing::Test {
  protected:
    // Creation has to be asked for: protect fails when there is no key and does not make one.
    void SetUp() override { protector.create_key_if_missing(); }

    // The order of these members matters: key_file is built from dir, and protector from key_file.
    // Destruction runs in reverse, so the folder goes last.
    orvane::testing::TempDir dir;
    std::filesystem::path key_file = dir / "config" / "Kestrine" / "Orvane" / "field-protection.key";
    UserKeyFileProtector protector{key_file};
};

TEST_F(ProtectorTest, RoundTripsEveryTextIncludingTheEmptyOne)
{
    EXPECT_EQ(protector.version(), 1);
    for (const std::string& text : std::vector<std::string>{"", "홍길동", "900101-1234567", std::string(5000, 'x')}) {
        const auto sealed = protector.protect(text);
        // Sealing adds 29 bytes whatever the text: the empty one gives 29 and the longest here
        // 5029. size() counts bytes, so multi-byte characters count more than once.
        EXPECT_EQ(sealed.size(), 1 + 12 + text.size() + 16);
        EXPECT_EQ(sealed[0], 0x01);
        EXPECT_EQ(protector.unprotect(sealed, 1), text);
    }
    // A fresh nonce every time: equal names do not give equal bytes.
    EXPECT_NE(protector.protect("홍길동"), protector.protect("홍길동"));
}

TEST_F(ProtectorTest, OnlyAnAskedForKeyIsCreatedAndLaterProtectorsReuseIt)
{
    EXPECT_EQ(std::filesystem::file_size(key_file), 32U);
    EXPECT_EQ(mode_of(key_file), 0600U);
    EXPECT_EQ(mode_of(key_file.parent_path()), 0700U);
    // Folders created on the way to the key are owner-only too, not just the innermost one.
    EXPECT_EQ(mode_of(dir / "config"), 0700U);
    // The empty braces become the end iterator, so this counts the entries: the key and nothing
    // else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_file.parent_path()), {}), 1);
    const auto sealed = protector.protect("text");

    const auto key_before = platform::read_file(key_file);
    UserKeyFileProtector again(key_file);
    again.create_key_if_missing();
    EXPECT_EQ(again.unprotect(sealed, 1), "text");
    // Neither a second request for creation nor another use may rewrite the file, or bytes sealed
    // earlier could no longer be opened.
    again.protect("more");
    EXPECT_EQ(platform::read_file(key_file), key_before);

    // Without a key, protecting fails and makes none.
    const auto missing = dir / "elsewhere" / "field-protection.key";
    UserKeyFileProtector keyless(missing);
    EXPECT_EQ(code_of<DataProtectionError>([&] { keyless.protect("x"); }), "protected_data_unavailable");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ProtectorTest, TheKeyIsReadOnceAndKeptForTheProtectorsLifetime)
{
    // This first use must come before the removal, because a protector that has not yet read the
    // key would find no file.
    const auto sealed = protector.protect("text");
    // Gone, or replaced by another key, after the first use.
    std::filesystem::remove(key_file);
    EXPECT_EQ(protector.unprotect(sealed, 1), "text");
    EXPECT_EQ(protector.unprotect(protector.protect("later"), 1), "later");
    // Writes a different key to the same path. The long-lived protector still opens the old bytes
    // with the key it holds, while a new one reads the replacement and fails.
    UserKeyFileProtector(key_file).create_key_if_missing();
    EXPECT_EQ(protector.unprotect(sealed, 1), "text");
    EXPECT_EQ(code_of<DataProtectionError>([&] { UserKeyFileProtector(key_file).unprotect(sealed, 1); }),
              "protected_data_unavailable");
}

TEST_F(ProtectorTest, AnotherKeyCannotUnprotect)
{
    const auto sealed = protector.protect("text");
    UserKeyFileProtector other_user(dir / "other" / "field-protection.key");
    other_user.create_key_if_missing();
    // Shows that the second protector works with its own key, so the refusal below comes from the
    // mismatch.
    other_user.protect("own");
    EXPECT_EQ(code_of<DataProtectionError>([&] { other_user.unprotect(sealed, 1); }), "protected_data_unavailable");
}

TEST_F(ProtectorTest, RefusesMalformedInputBeforeTouchingTheKey)
{
    // No key file exists, so any work would show as "protected_data_unavailable".
    std::filesystem::remove(key_file);
    // Shadows the fixture's protector with one constructed after the key file is gone.
    const UserKeyFileProtector protector(key_file);
    // 29 bytes is the shortest well-formed input, that of an empty text, and 0x01 is the accepted
    // first byte.
    const Bytes well_formed(1 + 12 + 16, 0x01);
    EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect(well_formed, 2); }),
              "unsupported_protection_version");
    EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect(well_formed, 0); }),
              "unsupported_protection_version");
    EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect({}, 1); }), "invalid_protected_data");
    // 28 bytes is one short of the minimum.
    EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect(Bytes(28, 0x01), 1); }), "invalid_protected_data");
    Bytes wrong_format = well_formed;
    wrong_format[0] = 0x02;
    EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect(wrong_format, 1); }), "invalid_protected_data");
    // Only this input passes the version, length and format checks, so it is the one that gets as
    // far as the missing key.
    EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect(well_formed, 1); }), "protected_data_unavailable");
    EXPECT_FALSE(std::filesystem::exists(key_file));
}

TEST_F(ProtectorTest, DamagedBytesAndInvalidTextAreRefused)
{
    auto sealed = protector.protect("text");
    // Flips one bit near the start, further in and at the very end. The four-byte text seals to 33
    // bytes, so the positions are 1, 14 and 32. Position 0 is left out because a wrong format byte
    // gives invalid_protected_data instead.
    for (const std::size_t position : {std::size_t{1}, std::size_t{14}, sealed.size() - 1}) {
        auto damaged = sealed;
        damaged[position] ^= 0x01;
        EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect(damaged, 1); }), "protected_data_unavailable")
            << position;
    }
    // protect accepts bytes that are not UTF-8. The text is judged when it is opened, and the code
    // differs from the one for damage because the key itself fits.
    const auto not_utf8 = protector.protect("\xff\xfe");
    EXPECT_EQ(code_of<DataProtectionError>([&] { protector.unprotect(not_utf8, 1); }), "invalid_protected_data");
}

TEST_F(ProtectorTest, KeyFileOpenToOthersOrMissingIsRefused)
{
    const auto sealed = protector.protect("text");
    // Each start reads the key afresh.
    const auto code_at_start = [&](const std::function<void(const UserKeyFileProtector&)>& use) {
        const UserKeyFileProtector started(key_file);
        return code_of<DataProtectionError>([&] { use(started); });
    };
    const auto unprotect = [&](const UserKeyFileProtector& p) { p.unprotect(sealed, 1); };
    const auto protect = [](const UserKeyFileProtector& p) { p.protect("x"); };
    // Each mode lets someone besides the owner in: group read, others read, then group read and
    // write.
    for (const mode_t loose : {0640, 0604, 0660}) {
        ASSERT_EQ(::chmod(key_file.c_str(), loose), 0);
        EXPECT_EQ(code_at_start(unprotect), "protected_data_unavailable") << loose;
        EXPECT_EQ(code_at_start(protect), "protected_data_unavailable") << loose;
    }
    ASSERT_EQ(::chmod(key_file.c_str(), 0600), 0);
    // The same key works again once the mode is back, so the refusals did not alter the file.
    EXPECT_EQ(code_at_start(unprotect), "no error");

    // A key file of the wrong size is not a key, and is never replaced.
    {
        std::ofstream(key_file, std::ios::app) << "x";
    }
    EXPECT_EQ(code_at_start(unprotect), "protected_data_unavailable");
    // Creation accepts that a file is already there and raises nothing, even though its 33 bytes
    // cannot serve as a key.
    UserKeyFileProtector(key_file).create_key_if_missing();
    EXPECT_EQ(std::filesystem::file_size(key_file), 33U);

    std::filesystem::remove(key_file);
    EXPECT_EQ(code_at_start(unprotect), "protected_data_unavailable");
    EXPECT_EQ(code_at_start(protect), "protected_data_unavailable");
    EXPECT_FALSE(std::filesystem::exists(key_file));
}

TEST_F(ProtectorTest, KeyFileOfAnotherOwnerIsRefused)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "changing a file's owner needs root";
    }
    const auto sealed = protector.protect("text");
    // The mode stays 0600 and root can read the file whoever owns it, so the refusal has to come
    // from a check of the owner.
    ASSERT_EQ(::chown(key_file.c_str(), 65534, 65534), 0);
    const UserKeyFileProtector started(key_file);
    EXPECT_EQ(code_of<DataProtectionError>([&] { started.unprotect(sealed, 1); }), "protected_data_unavailable");
    EXPECT_EQ(code_of<DataProtectionError>([&] { started.protect("x"); }), "protected_data_unavailable");
}

TEST_F(ProtectorTest, ProcessesCreatingTheKeyAtOnceShareOneKey)
{
    // The fixture's protector has created a key but not used it. It first reads the file after the
    // children finish, and so picks up the key they settled on.
    std::filesystem::remove(key_file);
    constexpr int CONTENDERS = 8;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < CONTENDERS; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child drops its copy of the write end first, since read reports end of file only
        // when no copy is left open anywhere.
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            // Every child starts when the parent closes the pipe.
            [[maybe_unused]] const auto ignored = ::read(start[0], &go, 1);
            // Stays at failure unless every step completes. The child leaves through _exit, so the
            // fixture's destructors do not run in it and cannot disturb the folder the parent
            // still uses.
            int status = 1;
            try {
                UserKeyFileProtector own(key_file);
                own.create_key_if_missing();
                const auto sealed = own.protect("child " + std::to_string(i));
                // The temporary stream is closed at the end of this statement, so the bytes are
                // written out before the child exits.
                std::ofstream(dir / ("sealed-" + std::to_string(i)), std::ios::binary)
                    .write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
                status = 0;
            } catch (...) {
            }
            ::_exit(status);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED is checked first.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int i = 0; i < CONTENDERS; ++i) {
        std::ifstream in(dir / ("sealed-" + std::to_string(i)), std::ios::binary);
        const Bytes sealed{std::istreambuf_iterator<char>(in), {}};
        // One protector holds one key, so opening all eight results shows that every child sealed
        // with the same one.
        EXPECT_EQ(protector.unprotect(sealed, 1), "child " + std::to_string(i));
    }
    // No temporary file of a losing process is left beside the key.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_file.parent_path()), {}), 1);
}

TEST(DefaultProtector, KeyFileFollowsTheConfigFolder)
{
    const auto environment = [](std::map<std::string, std::string> values) {
        return [values](std::string_view name) -> std::optional<std::filesystem::path> {
            const auto it = values.find(std::string(name));
            return it == values.end() ? std::nullopt : std::optional<std::filesystem::path>(it->second);
        };
    };
    // XDG_CONFIG_HOME is used as it stands when absolute; otherwise HOME is taken with .config
    // added.
    EXPECT_EQ(default_user_key_file(environment({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}})),
              "/cfg/Kestrine/Orvane/field-protection.key");
    EXPECT_EQ(default_user_key_file(environment({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}})),
              "/home/u/.config/Kestrine/Orvane/field-protection.key");
    EXPECT_EQ(default_user_key_file(environment({{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}})),
              "/home/u/.config/Kestrine/Orvane/field-protection.key");
    // Without an absolute folder the key would land under the working folder.
    for (const auto& unusable : {std::map<std::string, std::string>{},
                                 {{"HOME", ""}},
                                 {{"HOME", "relative/home"}},
                                 {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "."}}})
        EXPECT_EQ(code_of<DataProtectionError>([&] { default_user_key_file(environment(unusable)); }),
                  "protected_data_unavailable");
}

TEST(DefaultProtector, DpapiIsUnavailableHere)
{
    // The constructor itself throws, so no use of the object is needed to see the code.
    EXPECT_EQ(code_of<DataProtectionError>([] { WindowsDpapiProtector dpapi; }), "dpapi_unavailable");
    const auto protector = create_default_protector();
    // The cast gives null for any other protector type.
    EXPECT_NE(dynamic_cast<const UserKeyFileProtector*>(protector.get()), nullptr);
}

} // namespace
} // namespace orvane::storage
