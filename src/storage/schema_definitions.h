#pragma once

// The definitions of a database's tables, indexes, triggers and views, the
// ones this build creates, and the rewrite that brings a database written by
// an earlier release to this build's own text.

#include "storage/sqlite.h"

#include <compare>
#include <string>
#include <vector>

namespace orvane::storage {

struct SchemaDefinition {
    std::string type; // "table", "index", "trigger" or "view"
    std::string name;
    std::string table;
    std::string sql; // empty for the indexes SQLite makes for a key of its table

    auto operator<=>(const SchemaDefinition&) const = default;
};

// Every entry of the database's schema, in the order they were made.
std::vector<SchemaDefinition> read_schema_definitions(Connection& connection);

// What a fresh database of this version holds, in this build's text.
const std::vector<SchemaDefinition>& own_schema_definitions();

// Whether `found` is `own` (the same kind, name and table) in this text or
// in another spelling of it (sql_spelling.h).
bool is_spelling_of(const SchemaDefinition& found, const SchemaDefinition& own);

// Rewrites in this build's text, in one transaction, every table, index and
// trigger of this program that the database holds in another spelling: a
// table is rebuilt under its own definition, its rows copied through that
// definition's checks, and its indexes and triggers made anew. A table with
// anything on it that is not this program's, or that lacks one of its own
// indexes or triggers, is left as it is, and so is every object that is not
// this program's: those are differences of meaning, not of spelling. Cheap
// when there is nothing to do: one read of the schema. The connection must
// be in autocommit mode; a database error passes as it is.
void rewrite_in_own_text(Connection& connection);

} // namespace orvane::storage
