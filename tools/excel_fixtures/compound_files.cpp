/*
 * Builds a small OLE compound file in memory, with named streams that have no content.
 * compound_file works out the number of sectors first, allocates the whole file as zeros, and then
 * writes header, allocation table, optional DIFAT sector and directory at their offsets. Later
 * steps rely on that size and do not grow the buffer.
 */
#include "excel_fixtures/compound_files.h"

#include <algorithm>
#include <cstdint>

namespace orvane::fixtures {

namespace {

constexpr std::size_t SECTOR = 512;
constexpr std::size_t ENTRY = 128;
constexpr std::uint32_t FREE = 0xFFFFFFFF;
constexpr std::uint32_t END_OF_CHAIN = 0xFFFFFFFE;
constexpr std::uint32_t TABLE_SECTOR = 0xFFFFFFFD;
constexpr std::uint32_t DIFAT_SECTOR = 0xFFFFFFFC;

// Low byte first, as the format stores its numbers; anything above 16 bits is cut off.
void set16(Bytes& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void set32(Bytes& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Offset of sector `n` in the file.
std::size_t sector_at(std::uint32_t n)
{
    // The header takes the first 512 bytes, so sector 0 begins at 512. Given the number of
    // sectors, this is also the size of the file.
    return (std::size_t{n} + 1) * SECTOR;
}

void set_entry(Bytes& out, std::size_t at, const std::string& name, std::uint8_t type)
{
    // Each byte becomes one 16-bit unit, which is right for ASCII names only. The name field is 64
    // bytes, so 31 characters and the terminator fit.
    for (std::size_t i = 0; i < name.size(); ++i)
        set16(out, at + 2 * i, static_cast<unsigned char>(name[i]));
    // The length is in bytes and counts the terminator: "Root Entry" gives 2 * 11 = 22.
    set16(out, at + 0x40, static_cast<std::uint32_t>(2 * (name.size() + 1)));
    out[at + 0x42] = type;
    set32(out, at + 0x44, FREE); // no siblings or child: a flat list is all the tests read
    set32(out, at + 0x48, FREE);
    set32(out, at + 0x4C, FREE);
    set32(out, at + 0x74, END_OF_CHAIN);
}

} // namespace

Bytes compound_file(const std::vector<std::string>& streams, const CompoundLayout& layout)
{
    const std::size_t entries = streams.size() + 1;
    // Rounded up to whole sectors of four entries: two streams and the root need one, four streams
    // and the root need two.
    const auto directory_sectors = static_cast<std::uint32_t>((entries + SECTOR / ENTRY - 1) / (SECTOR / ENTRY));
    // Sector 0 holds the allocation table, then the DIFAT sector if any,
    // then the directory.
    const std::uint32_t first_directory = layout.table_through_difat ? 2 : 1;
    const std::uint32_t sectors = first_directory + directory_sectors;
    Bytes out(sector_at(sectors), 0);

    static constexpr std::uint8_t SIGNATURE[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(SIGNATURE), std::end(SIGNATURE), out.begin());
    set16(out, 0x18, 0x3E);
    set16(out, 0x1A, 3);
    set16(out, 0x1C, 0xFFFE);
    set16(out, 0x1E, 9);
    set16(out, 0x20, 6);
    set32(out, 0x2C, 1);
    set32(out, 0x30, first_directory);
    set32(out, 0x38, 4096);
    set32(out, 0x3C, END_OF_CHAIN);
    set32(out, 0x44, layout.table_through_difat ? 1 : END_OF_CHAIN);
    set32(out, 0x48, layout.table_through_difat ? 1 : 0);
    // The first of the header's 109 slots names sector 0 as the allocation table, unless the DIFAT
    // sector does so instead.
    for (std::size_t i = 0; i < 109; ++i)
        set32(out, 0x4C + 4 * i, i == 0 && !layout.table_through_difat ? 0 : FREE);

    for (std::size_t i = 0; i < SECTOR / 4; ++i)
        set32(out, sector_at(0) + 4 * i, FREE);
    set32(out, sector_at(0), TABLE_SECTOR);
    if (layout.table_through_difat) {
        set32(out, sector_at(0) + 4, DIFAT_SECTOR);
        for (std::size_t i = 0; i < SECTOR / 4; ++i)
            set32(out, sector_at(1) + 4 * i, i == 0 ? 0 : FREE);
        // The last slot of a DIFAT sector is no table entry but the link to the next such sector;
        // here there is none.
        set32(out, sector_at(1) + SECTOR - 4, END_OF_CHAIN);
    }
    // Chains the directory sectors, each pointing to the next. The single table sector has 128
    // slots, so all sectors together must not exceed that number.
    for (std::uint32_t d = 0; d < directory_sectors; ++d)
        set32(out, sector_at(0) + 4 * (first_directory + d),
              d + 1 < directory_sectors ? first_directory + d + 1 : END_OF_CHAIN);

    // Entry 5, for example, is the second one in the second directory sector.
    const auto entry_at = [&](std::size_t index) {
        return sector_at(first_directory + static_cast<std::uint32_t>(index / (SECTOR / ENTRY))) +
               index % (SECTOR / ENTRY) * ENTRY;
    };
    set_entry(out, entry_at(0), "Root Entry", 5);
    for (std::size_t i = 0; i < streams.size(); ++i)
        set_entry(out, entry_at(i + 1), streams[i], 2);
    return out;
}

} // namespace orvane::fixtures
