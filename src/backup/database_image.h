#pragma once

// Whole-database images for backups, kept copies and restores: validation,
// copying a live database into memory, and moving an in-memory database to
// and from bytes.

#include "storage/sqlite.h"

#include <cstddef>
#include <filesystem>
#include <span>

namespace orvane::backup {

// Checks application id, integrity and foreign keys of a database image and
// returns the schema version: exactly the current one, or with
// `allow_migration` any from 1 up. "backup_database_invalid" or
// "backup_schema_unsupported" otherwise.
int validate_image(std::span<const std::uint8_t> image, bool allow_migration);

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

// A new in-memory database holding a copy of `source` (SQLite's online
// backup), kept by SQLite in one buffer, so that its bytes can be lent in
// place (MemoryImage, image_in_place) rather than copied out.
storage::Connection copy_into_memory(storage::Connection& source);

// The bytes of a database from copy_into_memory where SQLite holds them,
// marked as a rollback-journal database so that the image loads in memory
// and opens as a plain file. Nothing writes to the database any more; the
// bytes stay valid while the image lives.
class MemoryImage {
  public:
    explicit MemoryImage(storage::Connection memory);
    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }

  private:
    storage::Connection memory_;
    std::span<const std::uint8_t> bytes_;
};

// A new in-memory database loaded from `image`; "backup_database_invalid"
// when the bytes are not a database image.
storage::Connection load_image(std::span<const std::uint8_t> image);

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
