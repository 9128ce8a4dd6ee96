/*
 * Turns a database into text that two snapshots can be compared by: a map from table name to its
 * rows in rowid order. snapshot_all_tables() collects the names, then table_rows() reads each
 * table and cell_text() renders each value. The tables are read one after another without a shared
 * transaction, so nothing should write meanwhile.
 */
#include "store_snapshot.h"

#include "common/hex.h"

#include <sqlite3.h>

#include <span>

namespace orvane::storage::testing {

namespace {

// The type prefix keeps values apart that print alike: integer 1 becomes "int:1" and text "1"
// becomes "text:1".
std::string cell_text(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return "null";
    case SQLITE_INTEGER:
        return "int:" + std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return "real:" + std::to_string(sqlite3_column_double(statement, column));
    case SQLITE_BLOB: {
        // SQLite returns a null pointer for an empty blob; with size 0 that makes an empty span.
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        return "blob:" + to_hex(std::span(data, size));
    }
    default:
        return "text:" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
    }
}

std::vector<std::string> table_rows(sqlite3* db, const std::string& table)
{
    // The table names come from sqlite_schema itself, not from any input.
    const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw_database_error(db, sqlite3_errcode(db));
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            row += sqlite3_column_name(statement, column);
            row += '=';
            row += cell_text(statement, column);
            row += ';';
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
}

} // namespace

DatabaseSnapshot snapshot_all_tables(Connection& connection)
{
    std::vector<std::string> tables;
    // Leaves out SQLite's internal tables, such as sqlite_sequence.
    auto names = connection.prepare(
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (names.step())
        tables.push_back(names.column_text("name"));
    DatabaseSnapshot snapshot;
    // An empty table still gets an entry, so a table that appears or vanishes changes the
    // snapshot.
    for (const auto& table : tables)
        snapshot[table] = table_rows(connection.handle(), table);
    return snapshot;
}

} // namespace orvane::storage::testing
