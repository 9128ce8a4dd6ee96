/*
 * Builds the messages whose SHA-256 stands for a notice row, a ledger number or an instructor. A
 * message opens with its own label and a zero byte, so the same data hashed under another label
 * gives a different digest. The functions keep no state: equal input gives an equal result
 * whenever it is computed.
 */
#include "workflows/notice_keys.h"

#include "common/hex.h"

#include <string>

namespace orvane::workflows {

namespace {

// Changing a label changes the digests made under it, so values computed earlier would no longer
// compare equal.
constexpr std::string_view SOURCE_ROW_DOMAIN = "source-row-v1";
constexpr std::string_view LEDGER_DOMAIN = "notice-ledger-v1";
constexpr std::string_view IDENTITY_DOMAIN = "instructor-identity-v1";
constexpr std::size_t ROW_KEY_HEX_DIGITS = 32;
constexpr std::size_t ROW_NUMBER_MIN_DIGITS = 6;

void append_text(Bytes& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace

std::string notice_source_row_key(const platform::Sha256Digest& file_fingerprint, std::uint64_t row_number)
{
    Bytes message;
    append_text(message, SOURCE_ROW_DOMAIN);
    message.push_back(0);
    message.insert(message.end(), file_fingerprint.begin(), file_fingerprint.end());
    // Written out by shifting so the machine's own byte order plays no part: row 258 ends in the
    // bytes 1, 2.
    for (int shift = 56; shift >= 0; shift -= 8) {
        message.push_back(static_cast<std::uint8_t>(row_number >> shift));
    }
    const std::string digest = to_hex(platform::sha256(message));

    std::string number = std::to_string(row_number);
    // Row 42 becomes "000042"; seven or more digits stay whole, and the check keeps the unsigned
    // subtraction from wrapping.
    if (number.size() < ROW_NUMBER_MIN_DIGITS) {
        number.insert(0, ROW_NUMBER_MIN_DIGITS - number.size(), '0');
    }
    return "row-" + number + "-" + digest.substr(0, ROW_KEY_HEX_DIGITS);
}

platform::Sha256Digest notice_ledger_fingerprint(const platform::Sha256Digest& file_fingerprint,
                                                 std::string_view worker_ledger_no)
{
    Bytes message;
    append_text(message, LEDGER_DOMAIN);
    message.push_back(0);
    message.insert(message.end(), file_fingerprint.begin(), file_fingerprint.end());
    message.push_back(0);
    append_text(message, worker_ledger_no);
    return platform::sha256(message);
}

platform::Sha256Digest instructor_identity(const domain::InstructorRecord& instructor)
{
    Bytes message;
    append_text(message, IDENTITY_DOMAIN);
    message.push_back(0);
    append_text(message, instructor.resident_number);
    return platform::sha256(message);
}

} // namespace orvane::workflows
