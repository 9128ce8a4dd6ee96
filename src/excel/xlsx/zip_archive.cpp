/*
 * Opens a ZIP container from memory through libzip and copies its directory into an entry list
 * plus a map from lower-case name to list position. Positions equal libzip's own entry indexes, so
 * what find() returns can go straight to inflate() or a ZipEntryReader. Both inflate() overloads
 * end up in ZipEntryReader::read(), which does the size checks.
 */
#include "excel/xlsx/zip_archive.h"

#include <zip.h>

namespace orvane::excel::xlsx {

namespace {

constexpr std::size_t INFLATE_PIECE = 64 * 1024;

} // namespace

std::string part_name_key(std::string_view name)
{
    std::string lower(name);
    // Only A to Z change, whatever the locale: "XL/Workbook.xml" becomes "xl/workbook.xml", while
    // bytes of non-ASCII letters stay as they are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

ZipArchive::ZipArchive(std::span<const std::uint8_t> bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays the caller's.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw ZipError("zip source failed");
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive_) {
        // A successful open hands the source to the archive; after a failed one it is still ours
        // to free.
        zip_source_free(source);
        throw ZipError("not a zip archive");
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0) {
        // A constructor that throws never reaches the destructor, so the archive is discarded here
        // first.
        zip_discard(archive_);
        throw ZipError("zip entries unreadable");
    }
    entries_.reserve(static_cast<std::size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !stat.name) {
            zip_discard(archive_);
            throw ZipError("zip entry unreadable");
        }
        ZipEntry entry;
        entry.name = stat.name;
        entry.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
        // A size libzip does not report counts as 0.
        entry.compressed_size = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
        entry.uncompressed_size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
        // The size before push_back is the position the entry is about to take.
        if (!index_.emplace(part_name_key(entry.name), entries_.size()).second) {
            zip_discard(archive_);
            throw ZipError("zip entry names repeated");
        }
        entries_.push_back(std::move(entry));
    }
}

ZipArchive::~ZipArchive()
{
    zip_discard(archive_);
}

std::optional<std::size_t> ZipArchive::find(std::string_view name) const
{
    const auto it = index_.find(part_name_key(name));
    if (it == index_.end())
        return std::nullopt;
    return it->second;
}

void ZipArchive::inflate(std::size_t index, const std::function<void(std::span<const char>)>& sink) const
{
    ZipEntryReader reader(*this, index);
    std::vector<char> piece(INFLATE_PIECE);
    // Reading on until 0 matters, as only that last call detects an entry that ended early. The
    // sink's span is overwritten by the next read.
    for (std::size_t got = reader.read(piece); got > 0; got = reader.read(piece))
        sink(std::span<const char>(piece.data(), got));
}

std::string ZipArchive::inflate(std::size_t index) const
{
    std::string out;
    // The declared size is only a hint, capped at 1 GiB; longer output still grows by appending.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries_.at(index).uncompressed_size, 1u << 30)));
    inflate(index, [&out](std::span<const char> piece) { out.append(piece.data(), piece.size()); });
    return out;
}

ZipEntryReader::ZipEntryReader(const ZipArchive& archive, std::size_t index)
{
    const ZipEntry& entry = archive.entries().at(index);
    if (entry.encrypted)
        throw ZipError("zip entry encrypted");
    declared_ = entry.uncompressed_size;
    file_ = zip_fopen_index(archive.handle(), index, 0);
    if (!file_)
        throw ZipError("zip entry unreadable");
}

ZipEntryReader::~ZipEntryReader()
{
    zip_fclose(file_);
}

std::size_t ZipEntryReader::read(std::span<char> out)
{
    const zip_int64_t got = zip_fread(file_, out.data(), out.size());
    if (got < 0)
        throw ZipError("zip entry corrupt");
    produced_ += static_cast<std::uint64_t>(got);
    // With 100 bytes declared, reads of 64 and 40 make 104 and throw on the second.
    if (produced_ > declared_)
        throw ZipError("zip entry longer than declared");
    // An empty `out` also gets 0, so passing one before the end throws here.
    if (got == 0 && produced_ != declared_)
        throw ZipError("zip entry shorter than declared");
    return static_cast<std::size_t>(got);
}

} // namespace orvane::excel::xlsx
