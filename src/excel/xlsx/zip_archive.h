#pragma once

// Read access to a ZIP container held in memory (libzip). The entry list
// comes from the central directory alone; inflating an entry stops the moment
// it produces more bytes than the entry declared. Entry names are part names,
// which match without regard to ASCII case, so two entries whose names match
// make the container unreadable: readers would differ on which one counts.

#include "common/internal_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;
struct zip_file;

namespace orvane::excel::xlsx {

// The container is not a readable ZIP archive, or an entry could not be
// inflated as declared.
class ZipError : public InternalError {
  public:
    using InternalError::InternalError;
};

// A part name as names compare: in ASCII lower case.
std::string part_name_key(std::string_view name);

struct ZipEntry {
    std::string name;
    bool encrypted = false; // bit 0 of the general-purpose flag
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
};

class ZipArchive {
  public:
    // `bytes` must outlive the archive. Throws ZipError.
    explicit ZipArchive(std::span<const std::uint8_t> bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The entry whose name matches `name` without regard to ASCII case.
    std::optional<std::size_t> find(std::string_view name) const;

    // Inflates entry `index` piece by piece into `sink`. Throws ZipError when
    // the data is corrupt, encrypted, or longer than its declared size.
    void inflate(std::size_t index, const std::function<void(std::span<const char>)>& sink) const;
    std::string inflate(std::size_t index) const;

    // The libzip handle, for copying entries unchanged into a new archive.
    ::zip* handle() const { return archive_; }

  private:
    ::zip* archive_ = nullptr;
    std::vector<ZipEntry> entries_;
    std::unordered_map<std::string, std::size_t> index_; // by ASCII lower-case name
};

// One entry's bytes inflated straight into the caller's buffer, a piece at
// a time, and checked against the size the directory declares.
class ZipEntryReader {
  public:
    // Throws ZipError when the entry is encrypted or cannot be opened.
    ZipEntryReader(const ZipArchive& archive, std::size_t index);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Fills the start of `out`; how many bytes it filled, 0 once the entry
    // has ended. Throws ZipError as ZipArchive::inflate does.
    std::size_t read(std::span<char> out);

  private:
    ::zip_file* file_ = nullptr;
    std::uint64_t declared_ = 0;
    std::uint64_t produced_ = 0;
};

} // namespace orvane::excel::xlsx
