/*
 * Checks the hex and Base64 converters in both directions. Encoding has one fixed output form,
 * while decoding returns nullopt for malformed input instead of a partial result.
 */
#include "common/base64.h"
#include "common/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

orvane::Bytes bytes_of(const std::string& s)
{
    return orvane::Bytes(s.begin(), s.end());
}

TEST(Hex, RoundTripAndRefusals)
{
    const orvane::Bytes data{0x00, 0x7f, 0xab, 0xff};
    EXPECT_EQ(orvane::to_hex(data), "007fabff");
    // Decoding accepts either letter case, though encoding writes lowercase. An odd number of
    // digits is refused, not padded.
    EXPECT_EQ(orvane::from_hex("007FabFF"), data);
    EXPECT_EQ(orvane::from_hex("abc"), std::nullopt);
    EXPECT_EQ(orvane::from_hex("zz"), std::nullopt);
}

TEST(Base64, Rfc4648Vectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(orvane::to_base64(bytes_of(plain)), encoded);
        EXPECT_EQ(orvane::from_base64(encoded), bytes_of(plain));
    }
}

TEST(Base64, StrictDecoding)
{
    // "Zh==" would yield the same byte as "Zg==", but its unused low bits are not zero, so each
    // byte string keeps a single accepted spelling.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zm-v", "=Zm9", "Zg==Zg=="})
        EXPECT_EQ(orvane::from_base64(bad), std::nullopt) << bad;
}

} // namespace
