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

} // namespace orvane::excel::xlsx
