#include "storage/schema_definitions.h"

#include "storage/schema.h"
#include "storage/sql_spelling.h"

#include <algorithm>
#include <map>

namespace orvane::storage {

namespace {

bool has_text(const SchemaDefinition& definition)
{
    return !definition.sql.empty();
}

// What the rewrite does: the tables it rebuilds and the indexes and
// triggers it makes anew, each in this build's text.
struct Rewrite {
    std::vector<const SchemaDefinition*> tables;
    std::vector<const SchemaDefinition*> objects;

    bool empty() const { return tables.empty() && objects.empty(); }
};

// The indexes and triggers defined on `table`, SQLite's own indexes left out
// (they follow from the table's text).
template <typename Definitions>
std::vector<const SchemaDefinition*> attached_to(const Definitions& definitions, const std::string& table)
{
    std::vector<const SchemaDefinition*> attached;
    for (const SchemaDefinition& definition : definitions)
        if (definition.type != "table" && definition.table == table && has_text(definition))
            attached.push_back(&definition);
    return attached;
}

Rewrite plan_rewrite(const std::vector<SchemaDefinition>& found, const std::vector<SchemaDefinition>& own)
{
    std::map<std::string, const SchemaDefinition*> found_by_name;
    for (const SchemaDefinition& definition : found)
        found_by_name.emplace(definition.name, &definition);
    std::map<std::string, const SchemaDefinition*> own_by_name;
    for (const SchemaDefinition& definition : own)
        own_by_name.emplace(definition.name, &definition);
    const auto found_of = [&](const SchemaDefinition& definition) -> const SchemaDefinition* {
        const auto it = found_by_name.find(definition.name);
        return it == found_by_name.end() ? nullptr : it->second;
    };

    Rewrite rewrite;
    for (const SchemaDefinition& table : own) {
        if (table.type != "table" || !has_text(table))
            continue;
        const SchemaDefinition* found_table = found_of(table);
        if (found_table == nullptr || !is_spelling_of(*found_table, table))
            continue;
        // Everything on the table must be this program's, in some spelling,
        // and all of this program's must be there.
        const std::vector<const SchemaDefinition*> found_attached = attached_to(found, table.name);
        const std::vector<const SchemaDefinition*> own_attached = attached_to(own, table.name);
        const bool all_own = std::all_of(found_attached.begin(), found_attached.end(), [&](const SchemaDefinition* f) {
            const auto it = own_by_name.find(f->name);
            return it != own_by_name.end() && is_spelling_of(*f, *it->second);
        });
        if (!all_own || found_attached.size() != own_attached.size())
            continue;
        if (found_table->sql != table.sql) {
            rewrite.tables.push_back(&table);
            rewrite.objects.insert(rewrite.objects.end(), own_attached.begin(), own_attached.end());
        } else {
            for (const SchemaDefinition* object : own_attached)
                if (found_of(*object)->sql != object->sql)
                    rewrite.objects.push_back(object);
        }
    }
    return rewrite;
}

std::string column_list(Connection& connection, const std::string& table)
{
    auto columns = connection.prepare("SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    columns.bind(1, table);
    std::string list;
    while (columns.step())
        list += (list.empty() ? "" : ", ") + columns.column_text("name");
    return list;
}

// The old table is moved aside rather than the new one made under another
// name and renamed: a rename rewrites the stored text, and the point is
// that the stored text is this build's. With the legacy rename the
// references to the table from other tables and from trigger bodies keep
// its name, which the new table takes.
void rebuild_table(Connection& connection, const SchemaDefinition& table)
{
    // Names and text are this program's own definitions, never the
    // database's.
    const std::string aside = table.name + "_respelled";
    connection.execute("ALTER TABLE " + table.name + " RENAME TO " + aside);
    connection.execute(table.sql);
    const std::string columns = column_list(connection, table.name);
    connection.execute("INSERT INTO " + table.name + " (" + columns + ") SELECT " + columns + " FROM " + aside);
    connection.execute("DROP TABLE " + aside);
}

void make_anew(Connection& connection, const SchemaDefinition& object)
{
    connection.execute("DROP " + std::string(object.type == "index" ? "INDEX" : "TRIGGER") + " IF EXISTS " +
                       object.name);
    connection.execute(object.sql);
}

// The rewrite runs with foreign keys off, since the rebuilt tables are
// referenced, and with the legacy rename; both are connection settings,
// which are put back on every way out.
class RewriteSettings {
  public:
    explicit RewriteSettings(Connection& connection) : connection_(connection)
    {
        connection_.execute("PRAGMA foreign_keys = OFF");
        connection_.execute("PRAGMA legacy_alter_table = ON");
    }
    RewriteSettings(const RewriteSettings&) = delete;
    RewriteSettings& operator=(const RewriteSettings&) = delete;
    ~RewriteSettings()
    {
        try {
            connection_.execute("PRAGMA legacy_alter_table = OFF");
            connection_.execute("PRAGMA foreign_keys = ON");
        } catch (const DatabaseError&) {
            // Only a broken connection refuses these; its next use fails.
        }
    }

  private:
    Connection& connection_;
};

} // namespace

std::vector<SchemaDefinition> read_schema_definitions(Connection& connection)
{
    std::vector<SchemaDefinition> definitions;
    auto statement = connection.prepare("SELECT type, name, tbl_name, coalesce(sql, '') AS definition "
                                        "FROM sqlite_schema ORDER BY rowid");
    while (statement.step())
        definitions.push_back({statement.column_text("type"), statement.column_text("name"),
                               statement.column_text("tbl_name"), statement.column_text("definition")});
    return definitions;
}

const std::vector<SchemaDefinition>& own_schema_definitions()
{
    // Built once: a constant of this build, read at every start, which a
    // fresh schema takes milliseconds to build.
    static const std::vector<SchemaDefinition> own = [] {
        Connection fresh = Connection::open_in_memory();
        initialize_schema_to(fresh, SCHEMA_VERSION);
        return read_schema_definitions(fresh);
    }();
    return own;
}

bool is_spelling_of(const SchemaDefinition& found, const SchemaDefinition& own)
{
    return found.type == own.type && found.name == own.name && found.table == own.table &&
           (found.sql == own.sql || spelling_key(found.sql) == spelling_key(own.sql));
}

void rewrite_in_own_text(Connection& connection)
{
    const std::vector<SchemaDefinition>& own = own_schema_definitions();
    if (plan_rewrite(read_schema_definitions(connection), own).empty())
        return;
    const RewriteSettings settings(connection);
    TransactionScope transaction(connection);
    // Judged again inside the write transaction: another start may have
    // done the rewrite since.
    const std::vector<SchemaDefinition> found = read_schema_definitions(connection);
    const Rewrite rewrite = plan_rewrite(found, own);
    if (rewrite.empty())
        return;
    for (const SchemaDefinition* table : rewrite.tables)
        rebuild_table(connection, *table);
    for (const SchemaDefinition* object : rewrite.objects)
        make_anew(connection, *object);
    // The rows kept their ids; a reference that no longer finds its row was
    // broken before, and is not carried into a rewritten register.
    if (connection.prepare("PRAGMA foreign_key_check").step())
        throw SchemaError("schema_initialization_failed");
    transaction.commit();
}

} // namespace orvane::storage
