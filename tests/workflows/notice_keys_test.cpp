/*
 * Checks the row keys and ledger fingerprints derived from a file's SHA-256 digest against values
 * rebuilt independently here. Two helpers assemble the hashed messages byte by byte, each starting
 * with its own zero-terminated label, and the tests compare their results with the functions under
 * test. A change to a label, the field order or the integer width therefore fails here, even if
 * the new keys are still unique.
 */
#include "workflows/notice_keys.h"

#include "common/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::workflows {
namespace {

platform::Sha256Digest digest_of(std::string_view text)
{
    return platform::sha256(Bytes(text.begin(), text.end()));
}

// The key of a row, assembled byte by byte from its definition.
std::string expected_row_key(const platform::Sha256Digest& file, std::uint64_t row, const std::string& padded)
{
    Bytes message{'s', 'o', 'u', 'r', 'c', 'e', '-', 'r', 'o', 'w', '-', 'v', '1', 0x00};
    message.insert(message.end(), file.begin(), file.end());
    // Counts down so the highest byte goes first, whatever the host's byte order: row 7 becomes
    // seven zero bytes followed by 0x07.
    for (int byte = 7; byte >= 0; --byte) {
        message.push_back(static_cast<std::uint8_t>((row >> (8 * byte)) & 0xFF));
    }
    // Keeps 32 hex digits, the first 16 bytes of the hash. The padded number comes from the caller
    // as a literal, so the padding rule is not recomputed here.
    return "row-" + padded + "-" + to_hex(platform::sha256(message)).substr(0, 32);
}

platform::Sha256Digest expected_ledger_fingerprint(const platform::Sha256Digest& file, std::string_view ledger)
{
    Bytes message{'n', 'o', 't', 'i', 'c', 'e', '-', 'l', 'e', 'd', 'g', 'e', 'r', '-', 'v', '1', 0x00};
    message.insert(message.end(), file.begin(), file.end());
    // A second zero byte stands between the digest and the ledger text, which is appended as raw
    // bytes without a length.
    message.push_back(0x00);
    message.insert(message.end(), ledger.begin(), ledger.end());
    return platform::sha256(message);
}

TEST(NoticeKeys, RowKeyFollowsItsDefinition)
{
    const auto file = digest_of("employment notice bytes");
    const std::string key = notice_source_row_key(file, 7);
    EXPECT_EQ(key, expected_row_key(file, 7, "000007"));
    EXPECT_EQ(key.substr(0, 11), "row-000007-");
    // 4 for "row-", 6 digits, 1 dash and 32 hex digits make 43; row numbers above 999999 give
    // longer keys.
    EXPECT_EQ(key.size(), 43u);
    EXPECT_EQ(notice_source_row_key(file, 7), key);

    EXPECT_EQ(notice_source_row_key(file, 1), expected_row_key(file, 1, "000001"));
    // A seventh digit widens the number instead of cutting it.
    EXPECT_EQ(notice_source_row_key(file, 1234567), expected_row_key(file, 1234567, "1234567"));
    // The row number is hashed as eight big-endian bytes, so high bytes matter.
    EXPECT_EQ(notice_source_row_key(file, 0x0102030405060708ULL),
              expected_row_key(file, 0x0102030405060708ULL, "72623859790382856"));
}

TEST(NoticeKeys, LedgerFingerprintFollowsItsDefinition)
{
    const auto file = digest_of("industrial notice bytes");
    EXPECT_EQ(notice_ledger_fingerprint(file, "12345678901"), expected_ledger_fingerprint(file, "12345678901"));
    EXPECT_EQ(notice_ledger_fingerprint(file, "원부-7"), expected_ledger_fingerprint(file, "원부-7"));
    EXPECT_NE(notice_ledger_fingerprint(file, "1"), notice_ledger_fingerprint(file, "2"));
}

TEST(NoticeKeys, OneChangedByteOfTheFileChangesEveryKeyAndFingerprint)
{
    std::string bytes(4096, 'x');
    const auto original = digest_of(bytes);
    bytes[2048] = 'y';
    const auto changed = digest_of(bytes);
    for (std::uint64_t row = 1; row <= 20; ++row) {
        EXPECT_NE(notice_source_row_key(original, row), notice_source_row_key(changed, row));
        // The first 11 characters hold only the row number, at six digits for rows 1 to 20, so a
        // changed file shows up solely in the hash part.
        EXPECT_EQ(notice_source_row_key(original, row).substr(0, 11),
                  notice_source_row_key(changed, row).substr(0, 11));
    }
    EXPECT_NE(notice_ledger_fingerprint(original, "L-1"), notice_ledger_fingerprint(changed, "L-1"));
}

} // namespace
} // namespace orvane::workflows
