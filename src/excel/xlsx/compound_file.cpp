/*
 * Tells whether a file's bytes are a compound file holding an encrypted Office package, without
 * decrypting anything. It checks the header, gathers the sectors of the allocation table, then
 * follows the directory's chain through that table until both expected stream names have turned
 * up. Sector numbers come from the file itself, so each is looked up through a bounds check, and
 * both chains are cut off once they run longer than the file has sectors. Malformed input gives
 * false rather than an error.
 */
#include "excel/xlsx/compound_file.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane::excel::xlsx {

namespace {

constexpr std::array<std::uint8_t, 8> SIGNATURE{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t HEADER_BYTES = 512;
constexpr std::size_t HEADER_FAT_SECTORS = 109;
constexpr std::size_t DIRECTORY_ENTRY_BYTES = 128;
constexpr std::uint32_t LAST_REGULAR_SECTOR = 0xFFFFFFFA; // above it: end of chain, free and the like
constexpr std::uint8_t STREAM_OBJECT = 2;

// The file's sectors, each read with its bounds checked.
class Sectors {
  public:
    Sectors(std::span<const std::uint8_t> bytes, unsigned shift)
        : bytes_(bytes), size_(std::size_t{1} << shift),
          count_(bytes.size() >= 2 * size_ ? bytes.size() / size_ - 1 : 0) // the header fills the first sector
    {
    }

    std::size_t size() const { return size_; }
    std::size_t count() const { return count_; }

    // Sector `index`; nullopt past the end of the file.
    std::optional<std::span<const std::uint8_t>> at(std::uint32_t index) const
    {
        if (index >= count_)
            return std::nullopt;
        // Sector 0 starts after the header, so with 512-byte sectors index 0 is at byte 512.
        return bytes_.subspan((std::size_t{index} + 1) * size_, size_);
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t size_;
    std::size_t count_;
};

// Little-endian: the bytes 01 02 00 00 give 513. Neither reader checks bounds, so callers must
// keep the whole value inside the span.
std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The sectors that hold the allocation table: the header lists the first
// 109, and a chain of DIFAT sectors lists the rest.
std::optional<std::vector<std::uint32_t>> table_sectors(std::span<const std::uint8_t> header, const Sectors& sectors)
{
    // Order matters: next_of uses a position in this list to find the part of the table that
    // covers a sector.
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < HEADER_FAT_SECTORS; ++i) {
        const std::uint32_t sector = u32(header, 0x4C + 4 * i);
        if (sector <= LAST_REGULAR_SECTOR)
            found.push_back(sector);
    }
    const std::size_t per_sector = sectors.size() / 4 - 1; // the last slot links on
    std::uint32_t next = u32(header, 0x44);
    for (std::size_t hops = 0; next <= LAST_REGULAR_SECTOR; ++hops) {
        const auto sector = sectors.at(next);
        // A chain without repeats visits at most count() sectors, so one more hop means a loop.
        if (!sector || hops >= sectors.count())
            return std::nullopt;
        for (std::size_t i = 0; i < per_sector; ++i) {
            const std::uint32_t listed = u32(*sector, 4 * i);
            if (listed <= LAST_REGULAR_SECTOR)
                found.push_back(listed);
        }
        next = u32(*sector, 4 * per_sector);
    }
    return found;
}

// Whether a directory entry is a stream of this ASCII name.
bool is_stream_named(std::span<const std::uint8_t> entry, std::string_view name)
{
    const std::size_t name_bytes = u16(entry, 0x40); // UTF-16LE with its terminating zero
    // The stored length counts the terminator, so "EncryptionInfo" with 14 letters needs 30 bytes.
    // Testing it first rules out names that merely begin the same way.
    if (entry[0x42] != STREAM_OBJECT || name_bytes != 2 * (name.size() + 1))
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (u16(entry, 2 * i) != static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

} // namespace

bool is_encrypted_package(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < HEADER_BYTES || !std::equal(SIGNATURE.begin(), SIGNATURE.end(), bytes.begin()))
        return false;
    const std::span<const std::uint8_t> header = bytes.first(HEADER_BYTES);
    const unsigned shift = u16(header, 0x1E);
    // Only 512-byte and 4096-byte sectors pass, which also keeps the shift in Sectors within
    // range.
    if (shift != 9 && shift != 12)
        return false;
    const Sectors sectors(bytes, shift);
    const auto table = table_sectors(header, sectors);
    if (!table)
        return false;

    // The directory's own chain, followed through the allocation table.
    const std::size_t per_table_sector = sectors.size() / 4;
    // Looks up the sector that follows in the chain. With 512-byte sectors a table sector holds
    // 128 entries, so sector 300 is entry 44 of the table sector in slot 2.
    const auto next_of = [&](std::uint32_t sector) -> std::optional<std::uint32_t> {
        const std::size_t slot = sector / per_table_sector;
        if (slot >= table->size())
            return std::nullopt;
        const auto holder = sectors.at((*table)[slot]);
        if (!holder)
            return std::nullopt;
        return u32(*holder, 4 * (sector % per_table_sector));
    };
    // Both flags outlive a single directory sector, as the two entries may lie in different ones.
    bool info = false;
    bool package = false;
    std::uint32_t sector = u32(header, 0x30);
    for (std::size_t hops = 0; sector <= LAST_REGULAR_SECTOR; ++hops) {
        const auto directory = sectors.at(sector);
        if (!directory || hops >= sectors.count())
            return false;
        for (std::size_t at = 0; at + DIRECTORY_ENTRY_BYTES <= directory->size(); at += DIRECTORY_ENTRY_BYTES) {
            const auto entry = directory->subspan(at, DIRECTORY_ENTRY_BYTES);
            info = info || is_stream_named(entry, "EncryptionInfo");
            package = package || is_stream_named(entry, "EncryptedPackage");
        }
        if (info && package)
            return true;
        const auto next = next_of(sector);
        if (!next)
            return false;
        sector = *next;
    }
    return false;
}

} // namespace orvane::excel::xlsx
