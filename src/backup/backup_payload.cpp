/*
 * Lays out and takes apart the plaintext of a backup: magic, metadata length, JSON metadata,
 * database image. payload_prefix builds all that precedes the image and encode_payload appends the
 * image to it. decode_payload checks each length before reading past it and reports every
 * rejection with the same code. The image it returns is a view, so the payload's bytes must
 * outlive the result.
 */
#include "backup/backup_payload.h"

#include "backup/backup_error.h"
#include "common/json.h"
#include "storage/schema.h"

#include <algorithm>

namespace orvane::backup {

namespace {

// The magic and the four length bytes, 8 + 4 = 12, which is where the metadata starts.
constexpr std::size_t FIXED_SIZE = PAYLOAD_MAGIC.size() + 4;

[[noreturn]] void invalid()
{
    throw BackupError("backup_payload_invalid");
}

} // namespace

Bytes payload_prefix(std::span<const std::uint8_t, BACKUP_ID_SIZE> backup_id, const std::string& created_at,
                     int source_schema_version)
{
    // Written with the keys in sorted order.
    const std::string metadata = json::serialize(json::Value{json::Object{
        {"backup_id", json::Value{to_hex(backup_id)}},
        {"created_at", json::Value{created_at}},
        {"source_schema_version", json::Value{std::int64_t{source_schema_version}}},
    }});
    // Sized first and filled by copy: GCC 12 misreports insert-after-reserve at -O3.
    Bytes prefix(FIXED_SIZE + metadata.size());
    // The iterator moves on through all three writes, so their order is the layout. A length of
    // 200 is written as 00 00 00 C8.
    auto out = std::copy(PAYLOAD_MAGIC.begin(), PAYLOAD_MAGIC.end(), prefix.begin());
    const auto length = static_cast<std::uint32_t>(metadata.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        *out++ = static_cast<std::uint8_t>(length >> shift);
    std::copy(metadata.begin(), metadata.end(), out);
    return prefix;
}

Bytes encode_payload(std::span<const std::uint8_t, BACKUP_ID_SIZE> backup_id, const std::string& created_at,
                     int source_schema_version, std::span<const std::uint8_t> image)
{
    const Bytes prefix = payload_prefix(backup_id, created_at, source_schema_version);
    Bytes payload(prefix.size() + image.size());
    // The inner copy returns the position just past the prefix, which is where the image begins.
    std::copy(image.begin(), image.end(), std::copy(prefix.begin(), prefix.end(), payload.begin()));
    return payload;
}

DecodedPayload decode_payload(std::span<const std::uint8_t> payload)
{
    // The size test comes first, so that neither the magic comparison nor the length bytes are
    // read past the end.
    if (payload.size() < FIXED_SIZE || !std::equal(PAYLOAD_MAGIC.begin(), PAYLOAD_MAGIC.end(), payload.begin()))
        invalid();
    // A length of 100, for example, needs a payload of at least 113 bytes.
    std::size_t length = 0;
    for (std::size_t i = PAYLOAD_MAGIC.size(); i < FIXED_SIZE; ++i)
        length = (length << 8) | payload[i];
    // The metadata must end before the payload does: an image of at least one byte follows.
    if (length < 1 || length > MAX_METADATA_SIZE || FIXED_SIZE + length >= payload.size())
        invalid();
    const std::span<const std::uint8_t> metadata = payload.subspan(FIXED_SIZE, length);
    if (std::any_of(metadata.begin(), metadata.end(), [](std::uint8_t byte) { return byte >= 0x80; }))
        invalid();

    const std::optional<json::Value> document =
        json::parse(std::string_view(reinterpret_cast<const char*>(metadata.data()), metadata.size()));
    // A failed parse, a document that is not an object and an absent key all end as null pointers,
    // so one test below covers them together.
    const json::Object* object = document ? document->as_object() : nullptr;
    const json::Value* backup_id = object ? json::find(*object, "backup_id") : nullptr;
    const json::Value* version = object ? json::find(*object, "source_schema_version") : nullptr;
    if (!backup_id || !version || !backup_id->as_string() || !version->as_integer())
        invalid();
    // The id must decode to exactly 16 bytes, which means 32 hex digits.
    const std::optional<Bytes> id_bytes = from_hex(*backup_id->as_string());
    if (!id_bytes || id_bytes->size() != BACKUP_ID_SIZE)
        invalid();
    // A backup from a newer schema than this program knows is refused; the range also makes the
    // cast to int lossless.
    const std::int64_t schema_version = *version->as_integer();
    if (schema_version < 1 || schema_version > storage::SCHEMA_VERSION)
        invalid();
    return DecodedPayload{*backup_id->as_string(), static_cast<int>(schema_version),
                          payload.subspan(FIXED_SIZE + length)};
}

} // namespace orvane::backup
