#include "backup/database_image.h"

#include "backup/backup_error.h"
#include "backup/database_check.h"
#include "common/internal_error.h"
#include "platform/files.h"
#include "storage/schema.h"
#include "storage/schema_definitions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvane::backup {

namespace {

// "SQLite format 3" and its terminating zero: the first 16 bytes of every database file.
constexpr char SQLITE_HEADER[16] = "SQLite format 3";
// The header of an SQLite file is 100 bytes long. Passing this minimum also makes the accesses to
// bytes 18 and 19 below stay inside the image.
constexpr std::size_t MIN_IMAGE_SIZE = 100;
constexpr std::size_t WRITE_VERSION_OFFSET = 18;
constexpr std::size_t READ_VERSION_OFFSET = 19;
constexpr std::uint8_t ROLLBACK_JOURNAL_FORMAT = 1;

std::int64_t pragma_int(storage::Connection& connection, const char* sql, const char* column)
{
    auto statement = connection.prepare(sql);
    if (!statement.step())
        throw BackupError("backup_database_invalid");
    return statement.column_int(column);
}

struct Header {
    std::int64_t application_id = 0;
    std::int64_t version = 0;
};

// Turns a failure inside SQLite into the backup error, so callers need not handle a DatabaseError
// from these two reads.
Header read_header(storage::Connection& connection)
{
    try {
        return {pragma_int(connection, "PRAGMA application_id", "application_id"),
                pragma_int(connection, "PRAGMA user_version", "user_version")};
    } catch (const storage::DatabaseError&) {
        throw BackupError("backup_database_invalid");
    }
}

// The application id is judged before the version, so a database of another application is
// reported as invalid and not as an unsupported schema.
int checked_version(const Header& header, bool allow_migration)
{
    if (header.application_id != storage::APPLICATION_ID)
        throw BackupError("backup_database_invalid");
    // A version above SCHEMA_VERSION is refused in both modes. With migration allowed, version 0,
    // which SQLite gives a database that never set one, is refused too.
    const bool supported = allow_migration ? header.version >= 1 && header.version <= storage::SCHEMA_VERSION
                                           : header.version == storage::SCHEMA_VERSION;
    if (!supported)
        throw BackupError("backup_schema_unsupported");
    return static_cast<int>(header.version);
}

// Each run of blanks becomes one space, written only when another character follows. "
// CREATE\n\tTABLE t " becomes "CREATE TABLE t".
std::string collapse_whitespace(const std::string& sql)
{
    std::string out;
    bool space = false;
    for (const char c : sql) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // Stays false while nothing has been written, which drops leading blanks. A run at the
            // end sets it, but no later character writes the space out.
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::vector<storage::SchemaDefinition> definitions_of(storage::Connection& connection)
{
    try {
        return storage::read_schema_definitions(connection);
    } catch (const storage::DatabaseError&) {
        throw BackupError("backup_database_invalid");
    }
}

// The definitions in a form that compares them as text, white space aside.
std::set<storage::SchemaDefinition> as_compared(std::vector<storage::SchemaDefinition> definitions)
{
    // A set makes the comparison independent of the order in which the definitions were read.
    std::set<storage::SchemaDefinition> compared;
    for (storage::SchemaDefinition& definition : definitions) {
        definition.sql = collapse_whitespace(definition.sql);
        compared.insert(std::move(definition));
    }
    return compared;
}

void require_image_header(std::span<const std::uint8_t> image)
{
    if (image.size() < MIN_IMAGE_SIZE || std::memcmp(image.data(), SQLITE_HEADER, sizeof SQLITE_HEADER) != 0)
        throw BackupError("backup_database_invalid");
}

// The first reader gives the header and then takes its share of the check, while `open_reader`
// supplies the others.
int validated_version(const ReaderOpener& open_reader, bool allow_migration, CheckDepth depth)
{
    bool whole = false;
    Header header;
    try {
        storage::Connection reader = open_reader();
        header = read_header(reader);
        whole = is_whole_database(reader, open_reader, depth);
    } catch (const storage::DatabaseError&) {
        throw BackupError("backup_database_invalid");
    }
    // Wholeness is judged before the version, so a damaged image of an unsupported version is
    // reported as invalid.
    if (!whole)
        throw BackupError("backup_database_invalid");
    return checked_version(header, allow_migration);
}

} // namespace

// Both sides go through the same normalisation and are compared as whole sets, so a missing
// definition fails just as an extra or altered one does.
void require_own_schema(storage::Connection& connection)
{
    if (as_compared(definitions_of(connection)) != as_compared(storage::own_schema_definitions()))
        throw BackupError("backup_database_invalid");
}

// Looks only for additions: tables and indexes are skipped, and a trigger or view of our own that
// is missing goes unnoticed here. require_own_schema is the strict comparison.
void refuse_foreign_triggers(storage::Connection& connection)
{
    const std::vector<storage::SchemaDefinition>& own = storage::own_schema_definitions();
    for (const storage::SchemaDefinition& found : definitions_of(connection)) {
        if (found.type != "trigger" && found.type != "view")
            continue;
        const bool ours = std::any_of(own.begin(), own.end(), [&](const storage::SchemaDefinition& definition) {
            return storage::is_spelling_of(found, definition);
        });
        if (!ours)
            throw BackupError("backup_database_invalid");
    }
}

// The size and the 16-byte signature are tested first, so bytes that are plainly no database are
// refused before a reader is opened.
int validate_image(std::span<const std::uint8_t> image, bool allow_migration, CheckDepth depth)
{
    require_image_header(image);
    return validated_version([image] { return open_image_reader(image); }, allow_migration, depth);
}

int identify_database(storage::Connection& connection, bool allow_migration)
{
    return checked_version(read_header(connection), allow_migration);
}

namespace {

// An empty in-memory database in a buffer of SQLite's own that grows as it
// is written and that SQLite never frees; its size is not capped.
storage::Connection empty_kept_buffer()
{
    storage::Connection memory = storage::Connection::open_in_memory();
    if (sqlite3_deserialize(memory.handle(), "main", nullptr, 0, 0, SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK)
        storage::throw_database_error(memory.handle(), sqlite3_errcode(memory.handle()));
    sqlite3_int64 no_cap = std::numeric_limits<sqlite3_int64>::max();
    sqlite3_file_control(memory.handle(), "main", SQLITE_FCNTL_SIZE_LIMIT, &no_cap);
    return memory;
}

// The buffer of such a database, where SQLite holds it now, and its
// image's size.
std::pair<unsigned char*, std::size_t> held_buffer(storage::Connection& memory) noexcept
{
    // SQLite may move the buffer when the database grows, so the pointer is asked for anew at each
    // use and not stored. NOCOPY returns the live buffer itself, or null if there is none to show.
    sqlite3_int64 size = 0;
    unsigned char* held = sqlite3_serialize(memory.handle(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    return {held, held == nullptr ? 0 : static_cast<std::size_t>(size)};
}

// Closes such a database and frees its buffer. A close that fails leaves
// SQLite holding the buffer, and it is left to SQLite.
void close_and_free(storage::Connection& memory) noexcept
{
    // Without an open handle there is no buffer to ask for. After release() the buffer belongs to
    // the ImageBuffer and must not be freed here as well.
    if (memory.handle() == nullptr)
        return;
    // The pointer has to be fetched before the close, as the connection is the only way to it.
    const auto [held, size] = held_buffer(memory);
    try {
        memory.close();
    } catch (...) {
        return;
    }
    // The database was set up without SQLITE_DESERIALIZE_FREEONCLOSE, so closing leaves the buffer
    // allocated. A null pointer is harmless here.
    sqlite3_free(held);
}

// Copies `source` into the empty `memory` (SQLite's online backup).
void copy_into(storage::Connection& memory, storage::Connection& source)
{
    sqlite3_backup* backup = sqlite3_backup_init(memory.handle(), "main", source.handle(), "main");
    if (backup == nullptr)
        storage::throw_database_error(memory.handle(), sqlite3_errcode(memory.handle()));
    // A page count of -1 copies all remaining pages in one call. The backup is finished before
    // either result is examined, so that its object is released on the failure paths too.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        storage::throw_database_error(memory.handle(), stepped == SQLITE_OK ? SQLITE_ERROR : stepped);
    // A step that returns SQLITE_OK means pages remain. That code is no error, so SQLITE_ERROR is
    // thrown in its place.
    if (finished != SQLITE_OK)
        storage::throw_database_error(memory.handle(), finished);
    // The copy took a WAL database's header, under which the next write
    // would look for a WAL file. It is marked as a rollback-journal
    // database in the buffer, and the pages SQLite read before are dropped
    // so that it reads the header again.
    const auto [held, size] = held_buffer(memory);
    if (held == nullptr || size < MIN_IMAGE_SIZE)
        storage::throw_database_error(memory.handle(), SQLITE_NOMEM);
    held[WRITE_VERSION_OFFSET] = ROLLBACK_JOURNAL_FORMAT;
    held[READ_VERSION_OFFSET] = ROLLBACK_JOURNAL_FORMAT;
    sqlite3_db_release_memory(memory.handle());
}

} // namespace

ImageBuffer::~ImageBuffer()
{
    sqlite3_free(data_);
}

// The source is left null and empty, so its destructor frees nothing.
ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept
{
    // Without this test a self-move would free the block and then put the dangling pointer back
    // into data_.
    if (this != &other) {
        sqlite3_free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ImageBuffer ImageBuffer::allocate(std::size_t size)
{
    auto* data = static_cast<unsigned char*>(sqlite3_malloc64(size));
    // SQLite returns null for a request of zero bytes, so null is a failure only when a size was
    // asked for.
    if (data == nullptr && size > 0)
        throw std::bad_alloc();
    return ImageBuffer(data, size);
}

unsigned char* ImageBuffer::take() noexcept
{
    // The size is cleared with the pointer, so that bytes() gives an empty span afterwards.
    size_ = 0;
    return std::exchange(data_, nullptr);
}

void ImageBuffer::make_room_in_front(std::size_t count)
{
    auto* grown = static_cast<unsigned char*>(sqlite3_realloc64(data_, size_ + count));
    if (grown == nullptr)
        throw std::bad_alloc();
    data_ = grown;
    // Old and new positions can overlap, hence memmove. With 5 bytes held and a count of 3, bytes
    // 0 to 4 move to 3 to 7.
    std::memmove(data_ + count, data_, size_);
    size_ += count;
}

KeptMemoryDatabase::KeptMemoryDatabase(storage::Connection& source) : memory_(empty_kept_buffer())
{
    // The destructor does not run when the constructor throws, and closing memory_ alone would
    // leave the buffer allocated, so it is freed here.
    try {
        copy_into(memory_, source);
    } catch (...) {
        close_and_free(memory_);
        throw;
    }
}

KeptMemoryDatabase::~KeptMemoryDatabase()
{
    close_and_free(memory_);
}

ImageBuffer KeptMemoryDatabase::release()
{
    const auto [held, size] = held_buffer(memory_);
    if (held == nullptr || size < MIN_IMAGE_SIZE)
        storage::throw_database_error(memory_.handle(), SQLITE_NOMEM);
    // Pointer and size were taken while the database was open. If the close throws, no ImageBuffer
    // has been made and the buffer stays with memory_.
    memory_.close();
    return ImageBuffer(held, size);
}

std::span<const std::uint8_t> image_in_place(storage::Connection& memory)
{
    sqlite3_int64 size = 0;
    const unsigned char* held = sqlite3_serialize(memory.handle(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
    // The size is tested before the two version bytes are read below.
    if (held == nullptr || size < static_cast<sqlite3_int64>(MIN_IMAGE_SIZE))
        storage::throw_database_error(memory.handle(), SQLITE_NOMEM);
    const std::span<const std::uint8_t> image(held, static_cast<std::size_t>(size));
    // An in-memory database has no WAL, so it keeps the header it was loaded with.
    if (image[WRITE_VERSION_OFFSET] != ROLLBACK_JOURNAL_FORMAT || image[READ_VERSION_OFFSET] != ROLLBACK_JOURNAL_FORMAT)
        throw BackupError("backup_database_invalid");
    return image;
}

namespace {

// A buffer of SQLite's own, freed unless SQLite takes it over.
struct SqliteBuffer {
    SqliteBuffer() = default;
    // A copy would hold the same pointer and free it a second time.
    SqliteBuffer(const SqliteBuffer&) = delete;
    SqliteBuffer& operator=(const SqliteBuffer&) = delete;
    ~SqliteBuffer() { sqlite3_free(data); }

    // Meant for one call per buffer: a further call would overwrite `data` without freeing the
    // earlier block.
    std::span<std::uint8_t> allocate(std::uintmax_t wanted)
    {
        data = static_cast<unsigned char*>(sqlite3_malloc64(wanted));
        if (data == nullptr && wanted > 0)
            throw BackupError("backup_database_invalid");
        size = static_cast<std::size_t>(wanted);
        return {data, size};
    }

    unsigned char* data = nullptr;
    std::size_t size = 0;
};

// The image in the first `image_size` bytes of `buffer` as a new in-memory
// database, which owns the buffer (and may grow it) from here on.
storage::Connection deserialize(SqliteBuffer& buffer, std::size_t image_size)
{
    // Refused while `buffer` still owns the bytes, so its destructor frees them.
    require_image_header({buffer.data, image_size});
    try {
        storage::Connection memory = storage::Connection::open_in_memory();
        // Ownership is given up before the call, because with FREEONCLOSE SQLite frees the bytes
        // itself even when sqlite3_deserialize fails. Keeping the pointer would free them twice.
        unsigned char* const data = std::exchange(buffer.data, nullptr);
        // The two sizes differ when the image is shorter than its buffer. An image of 4096 bytes
        // in a buffer of 5000 leaves 904 bytes to grow into before SQLite must reallocate.
        if (sqlite3_deserialize(memory.handle(), "main", data, static_cast<sqlite3_int64>(image_size),
                                static_cast<sqlite3_int64>(buffer.size),
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) != SQLITE_OK) {
            throw BackupError("backup_database_invalid");
        }
        return memory;
    } catch (const storage::DatabaseError&) {
        throw BackupError("backup_database_invalid");
    }
}

} // namespace

storage::Connection load_image(std::span<const std::uint8_t> image)
{
    require_image_header(image);
    SqliteBuffer buffer;
    const std::span<std::uint8_t> copy = buffer.allocate(image.size());
    std::copy(image.begin(), image.end(), copy.begin());
    return deserialize(buffer, buffer.size);
}

storage::Connection load_image_in_place(ImageBuffer& buffer, std::span<const std::uint8_t> image)
{
    const std::span<std::uint8_t> bytes = buffer.bytes();
    const bool inside = image.data() >= bytes.data() && image.data() + image.size() <= bytes.data() + bytes.size();
    SqliteBuffer owned;
    // The size is recorded before take(), which resets it.
    owned.size = bytes.size();
    // Taken over before the checks, so `buffer` is empty and the memory is freed on each failure
    // below. `image` still points into the same block.
    owned.data = buffer.take();
    if (!inside)
        throw InternalError("image outside its buffer");
    require_image_header(image);
    // The image may overlap its destination: 4096 bytes at offset 904 move to offset 0 of the same
    // buffer. deserialize() then needs only their length.
    std::memmove(owned.data, image.data(), image.size());
    return deserialize(owned, image.size());
}

bool is_whole_image(std::span<const std::uint8_t> image)
{
    const ReaderOpener open_reader = [image] { return open_image_reader(image); };
    // Opening the first reader is inside the try, so an image that SQLite fails to open counts as
    // not whole and raises nothing.
    try {
        storage::Connection reader = open_reader();
        return is_whole_database(reader, open_reader);
    } catch (const storage::DatabaseError&) {
        return false;
    }
}

void mark_rollback_journal(std::span<std::uint8_t> image) noexcept
{
    if (image.size() < MIN_IMAGE_SIZE)
        return;
    image[WRITE_VERSION_OFFSET] = ROLLBACK_JOURNAL_FORMAT;
    image[READ_VERSION_OFFSET] = ROLLBACK_JOURNAL_FORMAT;
}

storage::Connection load_image_file(const std::filesystem::path& path)
{
    SqliteBuffer buffer;
    platform::read_file_into(path, [&](std::uintmax_t size) { return buffer.allocate(size); });
    // Must come before deserialize(), since an in-memory database cannot use a WAL. A file too
    // short for a header is left unmarked here and refused there.
    mark_rollback_journal({buffer.data, buffer.size});
    return deserialize(buffer, buffer.size);
}

} // namespace orvane::backup
