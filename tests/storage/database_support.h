/*
 * Runs small queries on a connection that the test has already opened and hands back plain values.
 * The single-value helpers read their result by the column name "value", so a query passed to them
 * must alias its result that way. A query without rows ends in a DatabaseError instead of a
 * default.
 */
#pragma once

// Small helpers for looking at a database from tests.

#include "storage/sqlite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::storage::testing {

inline std::int64_t query_int(Connection& connection, const std::string& sql)
{
    auto statement = connection.prepare(sql);
    if (!statement.step()) {
        throw DatabaseError(0, "no_row");
    }
    return statement.column_int("value");
}

inline std::string query_text(Connection& connection, const std::string& sql)
{
    auto statement = connection.prepare(sql);
    if (!statement.step()) {
        throw DatabaseError(0, "no_row");
    }
    return statement.column_text("value");
}

// Names of schema objects of one type ("table", "index", "trigger"), sorted,
// without SQLite's own.
inline std::vector<std::string> schema_names(Connection& connection, const std::string& type)
{
    auto statement =
        connection.prepare("SELECT name FROM sqlite_schema WHERE type = ?1 AND name NOT LIKE 'sqlite_%' ORDER BY name");
    // SQLite numbers parameters from 1, which matches the ?1 in the query.
    statement.bind(1, type);
    std::vector<std::string> names;
    while (statement.step()) {
        names.push_back(statement.column_text("name"));
    }
    return names;
}

inline std::int64_t user_version(Connection& connection)
{
    return query_int(connection, "SELECT user_version AS value FROM pragma_user_version");
}

// SQLite keeps foreign key enforcement per connection, so the answer holds for the connection
// passed in and says nothing about others.
inline std::int64_t foreign_keys(Connection& connection)
{
    return query_int(connection, "SELECT foreign_keys AS value FROM pragma_foreign_keys");
}

} // namespace orvane::storage::testing
