/*
 * Checks the plaintext inside a backup: a magic, a four-byte big-endian length, that many bytes of
 * JSON metadata, then the database image. One helper assembles these parts without judging them,
 * which serves both to compare the encoder's output byte for byte and to feed the decoder broken
 * input. The decoder needs an id and a schema version, and the malformed cases share a single
 * error code.
 */
#include "backup/backup_payload.h"

#include "backup/backup_error.h"
#include "storage/schema.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::backup {
namespace {

// Two arbitrary bytes are enough, because decoding does not look inside the image.
const Bytes IMAGE = {'d', 'b'};

// Metadata and image go in unchecked. A length of 4097, for example, becomes 00 00 10 01.
Bytes payload_with(const std::string& metadata, const Bytes& image = IMAGE)
{
    Bytes payload(PAYLOAD_MAGIC.begin(), PAYLOAD_MAGIC.end());
    const auto length = static_cast<std::uint32_t>(metadata.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        payload.push_back(static_cast<std::uint8_t>(length >> shift));
    payload.insert(payload.end(), metadata.begin(), metadata.end());
    payload.insert(payload.end(), image.begin(), image.end());
    return payload;
}

TEST(BackupPayload, EncodesSortedCompactMetadataAndDecodesItBack)
{
    std::array<std::uint8_t, BACKUP_ID_SIZE> id{};
    for (std::size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<std::uint8_t>(0xA0 + i);
    const Bytes payload = encode_payload(id, "2025-01-15T00:30:00+00:00", 8, IMAGE);
    const std::string metadata = "{\"backup_id\":\"a0a1a2a3a4a5a6a7a8a9aaabacadaeaf\","
                                 "\"created_at\":\"2025-01-15T00:30:00+00:00\",\"source_schema_version\":8}";
    EXPECT_EQ(payload, payload_with(metadata));

    const DecodedPayload decoded = decode_payload(payload);
    EXPECT_EQ(decoded.backup_id, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
    EXPECT_EQ(decoded.source_schema_version, 8);
    EXPECT_EQ(Bytes(decoded.image.begin(), decoded.image.end()), IMAGE);
}

TEST(BackupPayload, OnlyIdAndVersionAreRequired)
{
    // The creation time may be absent, an unknown key is passed over, the order of keys is free,
    // and an upper-case id comes back as it was written.
    const DecodedPayload decoded = decode_payload(
        payload_with("{\"source_schema_version\":1,\"later\":[1],\"backup_id\":\"A0A1A2A3A4A5A6A7A8A9AAABACADAEAF\"}"));
    EXPECT_EQ(decoded.backup_id, "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    EXPECT_EQ(decoded.source_schema_version, 1);
}

TEST(BackupPayload, MalformedPayloadsAreRefused)
{
    const std::string id = "\"backup_id\":\"00112233445566778899aabbccddeeff\"";
    const std::string good = "{" + id + ",\"source_schema_version\":8}";
    Bytes bad_magic = payload_with(good);
    bad_magic[7] = '2';
    Bytes overlong_length = payload_with(good);
    // The magic takes bytes 0 to 7, so this is the top byte of the length and adds 16777216, far
    // past the end of the payload.
    overlong_length[8] = 1;

    const Bytes cases[] = {
        Bytes(PAYLOAD_MAGIC.begin(), PAYLOAD_MAGIC.end()),
        bad_magic,
        payload_with("", IMAGE),
        payload_with(std::string(4097, ' ')),
        overlong_length,
        payload_with(good, {}), // no image after the metadata
        payload_with("{" + id + ",\"source_schema_version\":8,\"x\":\"\xC3\xA9\"}"),
        payload_with("not json"),
        payload_with("[" + id + "]"),
        payload_with("{\"source_schema_version\":8}"),
        payload_with("{" + id + "}"),
        payload_with("{\"backup_id\":\"00112233445566778899aabbccddee\",\"source_schema_version\":8}"),
        payload_with("{\"backup_id\":\"00112233445566778899aabbccddeefg\",\"source_schema_version\":8}"),
        payload_with("{\"backup_id\":7,\"source_schema_version\":8}"),
        payload_with("{" + id + ",\"source_schema_version\":0}"),
        payload_with("{" + id + ",\"source_schema_version\":" + std::to_string(storage::SCHEMA_VERSION + 1) + "}"),
        payload_with("{" + id + ",\"source_schema_version\":\"8\"}"),
        payload_with("{" + id + ",\"source_schema_version\":8.0}"),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // An exception other than BackupError is not caught here and fails the test by itself.
        try {
            decode_payload(cases[i]);
            ADD_FAILURE() << "case " << i << " was accepted";
        } catch (const BackupError& error) {
            EXPECT_EQ(error.code(), "backup_payload_invalid") << "case " << i;
        }
    }
    // 4096 bytes of metadata is still allowed.
    const std::string padded =
        good.substr(0, good.size() - 1) + ",\"pad\":\"" + std::string(4096 - good.size() - 9, 'p') + "\"}";
    // The good text without its brace, 8 characters before the padding, 4096 minus the good length
    // minus 9 of padding and 2 characters after it come to exactly 4096.
    ASSERT_EQ(padded.size(), 4096u);
    EXPECT_EQ(decode_payload(payload_with(padded)).source_schema_version, 8);
}

} // namespace
} // namespace orvane::backup
