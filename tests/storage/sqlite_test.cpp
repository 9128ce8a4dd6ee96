/*
 * Checks the thin layer over SQLite: connections prepare statements, statements bind by position
 * and read by column name, and TransactionScope rolls back unless commit() was called. Most tests
 * use a database in memory. Those about disk limits, file names and a second connection open real
 * files in a temporary directory. Engine failures are expected as exceptions, and the tests then
 * look at the connection again to see that no transaction or row was left behind.
 */
#include "storage/sqlite.h"

#include "common/disk_error.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

namespace orvane::storage {
namespace {

// The table is STRICT, so SQLite refuses a value that does not fit the column's type instead of
// storing it as it came. All columns but the key accept NULL.
Connection table_connection()
{
    auto connection = Connection::open_in_memory();
    connection.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER, s TEXT, b BLOB) STRICT");
    return connection;
}

// An aggregate without GROUP BY returns exactly one row, so the result of step() is not looked at.
// The alias is required because columns are read by name.
std::int64_t row_count(Connection& connection)
{
    auto statement = connection.prepare("SELECT count(*) AS n FROM t");
    statement.step();
    return statement.column_int("n");
}

TEST(Sqlite, BindsByPositionAndReadsByName)
{
    auto connection = table_connection();
    // Put into the SQL text, this would close the string and drop the table. As a bound value it
    // must come back unchanged.
    const std::string hostile = "x'); DROP TABLE t; --";
    // The integer is -(2^53 + 1), which a double cannot hold: passing through one would turn the
    // final 3 into a 2.
    connection.prepare("INSERT INTO t (n, s, b) VALUES (?1, ?2, ?3)")
        .bind(1, std::int64_t{-9007199254740993})
        .bind(2, hostile)
        .bind(3, Bytes{0, 1, 255})
        .run();
    // SQLite binds NULL when it is given a null data pointer, and a default string_view has one.
    // Empty text therefore needs handling of its own to differ from the absent integer in this
    // row.
    connection.prepare("INSERT INTO t (n, s, b) VALUES (?1, ?2, ?3)")
        .bind(1, std::optional<std::int64_t>{})
        .bind(2, std::string_view{})
        .bind(3, Bytes{})
        .run();
    EXPECT_EQ(connection.last_insert_rowid(), 2);

    // The columns are selected in another order than they were inserted, so reading by position
    // would give wrong values.
    auto statement = connection.prepare("SELECT b, s, n, id FROM t ORDER BY id");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.column_int("n"), -9007199254740993);
    EXPECT_EQ(statement.column_text("s"), hostile);
    EXPECT_EQ(statement.column_blob("b"), (Bytes{0, 1, 255}));
    ASSERT_TRUE(statement.step());
    EXPECT_TRUE(statement.is_null("n"));
    EXPECT_EQ(statement.column_optional_int("n"), std::nullopt);
    // Empty text and empty blobs stay empty values, not NULL.
    EXPECT_EQ(statement.column_optional_text("s"), std::optional<std::string>(""));
    EXPECT_FALSE(statement.is_null("b"));
    EXPECT_THROW(statement.column_int("missing"), DatabaseError);
    EXPECT_FALSE(statement.step());
}

// Counting allocations takes a process-wide lock around each of them, which
// threads checking a database at once would contend for.
TEST(Sqlite, ConnectionsLeaveAllocationsUncounted)
{
    auto connection = table_connection();
    // A blob of 1 MiB (1 << 20 bytes) makes sure that there are allocations to count.
    connection.prepare("INSERT INTO t (b) VALUES (?1)").bind(1, Bytes(1 << 20, 7)).run();
    // Both counters cover the whole process and stay at zero only while SQLite keeps no memory
    // statistics. The argument 0 reads the peak without resetting it.
    EXPECT_EQ(sqlite3_memory_used(), 0);
    EXPECT_EQ(sqlite3_memory_highwater(0), 0);
}

TEST(Sqlite, EngineErrorsAreDatabaseErrorsWithoutValues)
{
    auto connection = table_connection();
    connection.execute("CREATE UNIQUE INDEX t_s ON t (s)");
    connection.prepare("INSERT INTO t (s) VALUES (?1)").bind(1, "secret-value").run();
    try {
        connection.prepare("INSERT INTO t (s) VALUES (?1)").bind(1, "secret-value").run();
        FAIL() << "duplicate stored";
    } catch (const DatabaseError& error) {
        // The message has to name the broken constraint but not the stored text, so that personal
        // data cannot reach a log through an error.
        EXPECT_EQ(std::string(error.what()).find("secret-value"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("UNIQUE"), std::string::npos);
    }
    EXPECT_THROW(connection.prepare("SELECT nonsense FROM"), DatabaseError);
    // SQLite compiles only the first statement of a text and hands back the rest. Without a check
    // of that rest the DELETE would be dropped silently; a trailing semicolon and line break are
    // still accepted.
    EXPECT_THROW(connection.prepare("SELECT 1; DELETE FROM t"), DatabaseError);
    EXPECT_NO_THROW(connection.prepare("SELECT 1;\n"));
}

TEST(Sqlite, TransactionScopeCommitsOnlyWhenTold)
{
    auto connection = table_connection();
    {
        TransactionScope scope(connection);
        connection.execute("INSERT INTO t (n) VALUES (1)");
        // Leaving without commit() rolls back.
    }
    // A connection sees its own uncommitted rows, so the count of 0 below shows a real rollback
    // and not just a missing commit.
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(row_count(connection), 0);

    // Here the scope is left by an exception: its destructor runs during unwinding, and the
    // original error must still reach the caller.
    EXPECT_THROW(
        {
            TransactionScope scope(connection);
            connection.execute("INSERT INTO t (n) VALUES (1)");
            throw std::runtime_error("body failed");
        },
        std::runtime_error);
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(row_count(connection), 0);

    {
        TransactionScope scope(connection);
        connection.execute("INSERT INTO t (n) VALUES (1)");
        scope.commit();
    }
    EXPECT_EQ(row_count(connection), 1);
}

TEST(Sqlite, FailingCommitRollsBack)
{
    // A deferred foreign key is checked only at COMMIT, which then fails.
    auto connection = Connection::open_in_memory();
    // SQLite leaves foreign keys unchecked by default, and the setting belongs to the connection.
    // It has no effect inside a transaction, so it comes before the scope.
    connection.execute("PRAGMA foreign_keys = ON");
    connection.execute("CREATE TABLE p (id INTEGER PRIMARY KEY)");
    connection.execute(
        "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)");
    // No row 42 exists in p. The INSERT is accepted all the same, and only commit() throws.
    EXPECT_THROW(
        {
            TransactionScope scope(connection);
            connection.execute("INSERT INTO c (p) VALUES (42)");
            scope.commit();
        },
        DatabaseError);
    // After such a refused COMMIT, SQLite keeps the transaction open, so it takes an explicit
    // rollback to end it.
    EXPECT_FALSE(connection.in_transaction());
    auto statement = connection.prepare("SELECT count(*) AS n FROM c");
    statement.step();
    EXPECT_EQ(statement.column_int("n"), 0);
}

// A full disk and a database that cannot be written are the disk's fault,
// told with their own codes whichever call met them; the transaction is
// rolled back. In memory, a bound reached is the engine's own failure.
TEST(Sqlite, AFullOrReadOnlyDatabaseIsADiskError)
{
    testing::TempDir dir;
    auto connection = Connection::open(dir / "data.db", 1000);
    connection.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, b BLOB)");
    connection.execute("INSERT INTO t (b) VALUES (zeroblob(1000))");
    const auto page_count = [&] {
        auto statement = connection.prepare("PRAGMA page_count");
        statement.step();
        return statement.column_int("page_count");
    };
    // The file cannot grow past the pages it has, as on a full disk.
    connection.execute("PRAGMA max_page_count = " + std::to_string(page_count()));
    // The first row is small enough for the space left in the existing pages; the second, of
    // 100,000 bytes, needs new ones. The failure thus comes after a successful write, which has to
    // be undone as well.
    const auto fill = [&] {
        TransactionScope scope(connection);
        connection.execute("INSERT INTO t (b) VALUES (zeroblob(1000))");
        connection.prepare("INSERT INTO t (b) VALUES (?1)").bind(1, Bytes(100'000, 1)).run();
        scope.commit();
    };
    try {
        fill();
        FAIL() << "the file grew";
    } catch (const DiskError& error) {
        EXPECT_EQ(error.code(), "disk_full");
    }
    // SQLite may roll back by itself when the disk is full, so the scope must cope with a
    // transaction that has already ended.
    EXPECT_FALSE(connection.in_transaction());
    auto count = connection.prepare("SELECT count(*) AS n FROM t");
    count.step();
    EXPECT_EQ(count.column_int("n"), 1);

    // With query_only on, SQLite refuses writes on this connection, which stands in for a file or
    // folder without write permission.
    connection.execute("PRAGMA query_only = ON");
    try {
        connection.execute("DELETE FROM t");
        FAIL() << "a read-only database was written";
    } catch (const DiskError& error) {
        EXPECT_EQ(error.code(), "folder_not_writable");
    }

    auto memory = Connection::open_in_memory();
    memory.execute("CREATE TABLE t (b BLOB)");
    // Two pages are taken by the schema and the root of t, so the blob finds no room.
    memory.execute("PRAGMA max_page_count = 2");
    EXPECT_THROW(memory.prepare("INSERT INTO t (b) VALUES (?1)").bind(1, Bytes(100'000, 1)).run(), DatabaseError);
}

TEST(Sqlite, OpensFilesWithNonAsciiNames)
{
    testing::TempDir dir;
    // The u8 literal makes the path from UTF-8, so the folder's name does not depend on the
    // system's code page.
    const auto path = dir / std::filesystem::path(u8"자료 폴더") / "data.db";
    std::filesystem::create_directories(path.parent_path());
    {
        auto connection = Connection::open(path, 1000);
        connection.execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
        connection.close();
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    // SQLite creates a missing file but not a missing folder.
    EXPECT_THROW(Connection::open(dir / "missing" / "data.db", 1000), DatabaseError);
}

TEST(Sqlite, DataVersionMovesOnlyWithAnotherConnectionsCommit)
{
    testing::TempDir dir;
    auto reader = Connection::open(dir / "data.db", 1000);
    auto writer = Connection::open(dir / "data.db", 1000);
    writer.execute("CREATE TABLE t (id INTEGER PRIMARY KEY)");
    // Read after the table was created, so that commit is already included. Values are comparable
    // only within one connection, which is why reader alone is asked.
    const std::int64_t before = reader.data_version();
    EXPECT_EQ(reader.data_version(), before) << "asking again changes nothing";

    reader.execute("INSERT INTO t DEFAULT VALUES");
    EXPECT_EQ(reader.data_version(), before) << "its own commit";
    writer.execute("INSERT INTO t DEFAULT VALUES");
    // Only a difference counts: the number carries no meaning beyond having changed.
    EXPECT_NE(reader.data_version(), before);
}

} // namespace
} // namespace orvane::storage
