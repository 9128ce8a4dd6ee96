#pragma once

// Whole-database images for backups, kept copies and restores: validation,
// copying a live database into memory, and moving an in-memory database to
// and from bytes.

#include "backup/database_check.h"
#include "storage/sqlite.h"

#include <cstddef>
#include <filesystem>
#include <span>

namespace orvane::backup {

// Checks application id, integrity (to `depth`) and foreign keys of a
// database image and returns the schema version: exactly the current one,
// or with `allow_migration` any from 1 up. "backup_database_invalid" or
// "backup_schema_unsupported" otherwise.
int validate_image(std::span<const std::uint8_t> image, bool allow_migration, CheckDepth depth = CheckDepth::full);

// The header checks of validate_image alone (application id and version),
// without reading the whole file.
int identify_database(storage::Connection& connection, bool allow_migration);

// "backup_database_invalid" unless the database's tables, indexes, triggers
// and views are exactly those this version creates: the same names, on the
// same tables, with the same definitions.
void require_own_schema(storage::Connection& connection);

// "backup_database_invalid" when the database holds a trigger or view this
// version does not create, in its own text or in an earlier release's
// spelling of it. Checked before anything writes to an image of any version
// (the triggers have not changed since the first), since a foreign trigger
// would run on those very writes.
void refuse_foreign_triggers(storage::Connection& connection);

// A database image in a buffer of SQLite's own: one that outlived its
// in-memory database, so that bytes can be put in front of it where it
// lies, or one read from a file to become an in-memory database in place.
class ImageBuffer {
  public:
    ImageBuffer() noexcept = default;
    ImageBuffer(unsigned char* data, std::size_t size) noexcept : data_(data), size_(size) {}
    ~ImageBuffer();
    ImageBuffer(ImageBuffer&& other) noexcept;
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;

    // An uninitialised buffer of `size` bytes; std::bad_alloc without memory.
    static ImageBuffer allocate(std::size_t size);

    std::span<std::uint8_t> bytes() noexcept { return {data_, size_}; }
    // Moves what the buffer holds `count` bytes on, in the buffer grown for
    // them (without a copy where the allocator can grow it in place); the
    // first `count` bytes are then the caller's to fill.
    void make_room_in_front(std::size_t count);

    // Hands the bytes over to the caller, who frees them with sqlite3_free.
    unsigned char* take() noexcept;

  private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

// A new in-memory database holding a copy of `source` (SQLite's online
// backup) in one buffer of SQLite's own, which release() keeps once the
// database has gone: the one copy a backup holds becomes its container in
// place. The buffer is freed with it unless released.
class KeptMemoryDatabase {
  public:
    explicit KeptMemoryDatabase(storage::Connection& source);
    ~KeptMemoryDatabase();
    KeptMemoryDatabase(const KeptMemoryDatabase&) = delete;
    KeptMemoryDatabase& operator=(const KeptMemoryDatabase&) = delete;

    storage::Connection& connection() noexcept { return memory_; }
    // Closes the database and hands over its image, a rollback-journal one.
    ImageBuffer release();

  private:
    storage::Connection memory_;
};

// A new in-memory database loaded from `image`; "backup_database_invalid"
// when the bytes are not a database image.
storage::Connection load_image(std::span<const std::uint8_t> image);

// A new in-memory database from `image`, which lies inside `buffer`: the
// image is moved to the buffer's front and the database takes the buffer
// over (and may grow it), so that no second copy is made. `buffer` is empty
// afterwards, also on a failure; "backup_database_invalid" when the bytes
// are not a database image.
storage::Connection load_image_in_place(ImageBuffer& buffer, std::span<const std::uint8_t> image);

// Whether the image passes the whole check (integrity and foreign keys),
// whatever its version.
bool is_whole_image(std::span<const std::uint8_t> image);

// The same for the database file at `path`, read straight into SQLite's
// buffer and marked as a rollback-journal database: "backup_database_invalid"
// when it is not a database image. An operating-system error passes as
// platform::FileError.
storage::Connection load_image_file(const std::filesystem::path& path);

// Marks the bytes of a database file (one the online backup wrote keeps a
// WAL database's header) as a rollback-journal database, so that they load
// in memory and open as a plain file; fewer bytes than a header stay as
// they are.
void mark_rollback_journal(std::span<std::uint8_t> image) noexcept;

// The bytes of a database from load_image where SQLite holds them, without
// a copy: valid while `memory` stays open and unchanged. Like the image it
// was loaded from, it is a rollback-journal image.
std::span<const std::uint8_t> image_in_place(storage::Connection& memory);

} // namespace orvane::backup
