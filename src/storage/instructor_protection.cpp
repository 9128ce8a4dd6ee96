/*
 * Builds the SQL for instructors rows and moves their protected columns through the protector,
 * walking INSTRUCTOR_COLUMNS or the protected list made from it so that column text, bind
 * positions and blob slots follow one order. For a whole row, protect_instructor_fields makes the
 * blobs, the insert or update text sets the positions, and bind_instructor_row fills them. The raw
 * read and write pair carries blobs and versions without a protector. The version travels with the
 * blobs throughout, because unprotecting needs the one they were protected under.
 */
#include "storage/instructor_protection.h"

#include "storage/repository.h"
#include "storage/sqlite.h"

namespace orvane::storage {

namespace {

bool is_written(const InstructorColumn& column)
{
    return !std::holds_alternative<std::monostate>(column.create);
}

int stored_version(const Statement& row)
{
    return static_cast<int>(row.column_int("encryption_version"));
}

// Indexes into PROTECTED_INSTRUCTOR_COLUMNS, and so into ProtectedInstructorFields::blobs. The
// assertions stop the build if a change to the column table moves either ledger column.
constexpr std::size_t EMPLOYMENT_LEDGER_FIELD = 3;
constexpr std::size_t INDUSTRIAL_LEDGER_FIELD = 4;
static_assert(PROTECTED_INSTRUCTOR_COLUMNS[EMPLOYMENT_LEDGER_FIELD] == "employment_worker_ledger_no_encrypted");
static_assert(PROTECTED_INSTRUCTOR_COLUMNS[INDUSTRIAL_LEDGER_FIELD] == "industrial_worker_ledger_no_encrypted");

std::size_t ledger_field(WorkerLedger ledger)
{
    return ledger == WorkerLedger::employment ? EMPLOYMENT_LEDGER_FIELD : INDUSTRIAL_LEDGER_FIELD;
}

// Each name is preceded by a comma, so the list must follow at least one column already in the
// SELECT.
std::string protected_column_list()
{
    std::string list;
    for (const std::string_view column : PROTECTED_INSTRUCTOR_COLUMNS)
        list += ", " + std::string(column);
    return list;
}

// "UPDATE instructors SET <column> = ?1, ... , encryption_version = ?6" and
// whatever `tail` adds; the protected columns bind as 1 to 5.
std::string update_protected_columns(std::string_view tail)
{
    std::string sql = "UPDATE instructors SET ";
    for (std::size_t i = 0; i < PROTECTED_FIELD_COUNT; ++i)
        sql += std::string(PROTECTED_INSTRUCTOR_COLUMNS[i]) + " = ?" + std::to_string(i + 1) + ", ";
    return sql + "encryption_version = ?" + std::to_string(PROTECTED_FIELD_COUNT + 1) + std::string(tail);
}

ProtectedInstructorFields stored_fields(const Statement& row)
{
    ProtectedInstructorFields fields;
    fields.encryption_version = stored_version(row);
    for (std::size_t i = 0; i < PROTECTED_FIELD_COUNT; ++i)
        fields.blobs[i] = row.column_blob(PROTECTED_INSTRUCTOR_COLUMNS[i]);
    return fields;
}

void bind_fields(Statement& statement, const ProtectedInstructorFields& fields)
{
    for (std::size_t i = 0; i < PROTECTED_FIELD_COUNT; ++i)
        statement.bind(static_cast<int>(i + 1), fields.blobs[i]);
    statement.bind(static_cast<int>(PROTECTED_FIELD_COUNT + 1), fields.encryption_version);
}

} // namespace

// blobs is filled in table order, the order in which bind_instructor_row takes them out again. A
// protected column must have a std::string create member, or std::get throws.
ProtectedInstructorFields protect_instructor_fields(const DataProtector& protector, const InstructorCreate& value)
{
    ProtectedInstructorFields fields;
    fields.encryption_version = protector.version();
    std::size_t next = 0;
    for (const InstructorColumn& column : INSTRUCTOR_COLUMNS) {
        if (column.is_protected)
            fields.blobs[next++] = protector.protect(value.*std::get<std::string InstructorCreate::*>(column.create));
    }
    return fields;
}

const std::string& instructor_insert_sql()
{
    static const std::string sql = [] {
        std::string columns;
        std::string values;
        int position = 0;
        for (const InstructorColumn& column : INSTRUCTOR_COLUMNS) {
            if (is_written(column)) {
                columns += std::string(column.name) + ", ";
                values += "?" + std::to_string(++position) + ", ";
            }
        }
        // With 14 written columns the version is ?15 and the timestamp ?16. The timestamp's number
        // appears twice in VALUES, so one bind fills both created_at and updated_at.
        const std::string version = "?" + std::to_string(position + 1);
        const std::string now = "?" + std::to_string(position + 2);
        return "INSERT INTO instructors (" + columns + "encryption_version, created_at, updated_at) VALUES (" + values +
               version + ", " + now + ", " + now + ")";
    }();
    return sql;
}

const std::string& instructor_update_sql()
{
    static const std::string sql = [] {
        std::string assignments;
        int position = 0;
        for (const InstructorColumn& column : INSTRUCTOR_COLUMNS) {
            if (is_written(column))
                assignments += std::string(column.name) + " = ?" + std::to_string(++position) + ", ";
        }
        // The numbering matches the INSERT up to the timestamp, which lets bind_instructor_row
        // serve both statements. The id comes last, as ?17 after 14 written columns.
        return "UPDATE instructors SET " + assignments + "encryption_version = ?" + std::to_string(position + 1) +
               ", updated_at = ?" + std::to_string(position + 2) + " WHERE id = ?" + std::to_string(position + 3);
    }();
    return sql;
}

int bind_instructor_row(Statement& statement, const ProtectedInstructorFields& fields, const InstructorCreate& value)
{
    int position = 0;
    // Runs apart from position because it counts protected columns only. The two stay aligned as
    // long as this loop skips the same columns as the loops that build the SQL.
    std::size_t next_blob = 0;
    for (const InstructorColumn& column : INSTRUCTOR_COLUMNS) {
        if (!is_written(column))
            continue;
        ++position;
        if (column.is_protected) {
            statement.bind(position, fields.blobs[next_blob++]);
            continue;
        }
        std::visit(
            [&](auto pointer) {
                // The visitor is compiled for the absent alternative too, and a monostate cannot
                // be applied to value as a member pointer.
                if constexpr (!std::is_same_v<decltype(pointer), std::monostate>)
                    statement.bind(position, value.*pointer);
            },
            column.create);
    }
    statement.bind(position + 1, fields.encryption_version);
    // For 14 written columns the version was bound at 15, so 16 is returned. An update then binds
    // its id one further on.
    return position + 2;
}

domain::InstructorRecord read_instructor_record(const Statement& row, const DataProtector& protector)
{
    domain::InstructorRecord record;
    // Read by name ahead of the loop, since the protected columns come before encryption_version
    // in the table and need it first. When the loop reaches that column, its absent record member
    // leaves the record untouched.
    const int version = stored_version(row);
    for (int index = 0; index < static_cast<int>(INSTRUCTOR_COLUMNS.size()); ++index) {
        const InstructorColumn& column = INSTRUCTOR_COLUMNS[static_cast<std::size_t>(index)];
        if (column.is_protected)
            record.*std::get<std::string domain::InstructorRecord::*>(column.record) =
                protector.unprotect(row.column_blob_view_at(index), version);
        else
            read_instructor_member(row, index, column.record, record);
    }
    return record;
}

std::string read_resident_number(const Statement& row, const DataProtector& protector)
{
    // Index 1 is resident_number_encrypted, the second protected column in the table.
    return protector.unprotect(row.column_blob(PROTECTED_INSTRUCTOR_COLUMNS[1]), stored_version(row));
}

std::vector<StoredInstructorFields> read_stored_instructor_fields(Connection& connection)
{
    auto rows =
        connection.prepare("SELECT id, encryption_version" + protected_column_list() + " FROM instructors ORDER BY id");
    std::vector<StoredInstructorFields> stored;
    while (rows.step())
        stored.push_back({.id = rows.column_int("id"), .fields = stored_fields(rows)});
    return stored;
}

void write_stored_instructor_fields(Connection& connection, const std::vector<StoredInstructorFields>& rows)
{
    // The id is ?7 because the five blobs take ?1 to ?5 and the version ?6.
    auto update = connection.prepare(update_protected_columns(" WHERE id = ?7"));
    for (const StoredInstructorFields& row : rows) {
        // One prepared statement serves all the rows, so it is reset after the previous run before
        // new values are bound.
        update.reset();
        bind_fields(update, row.fields);
        update.bind(7, row.id).run();
    }
}

std::vector<std::pair<std::int64_t, std::string>>
read_worker_ledger_numbers(Connection& connection, const DataProtector& protector, WorkerLedger ledger)
{
    const std::string_view column = PROTECTED_INSTRUCTOR_COLUMNS[ledger_field(ledger)];
    auto rows =
        connection.prepare("SELECT id, encryption_version, " + std::string(column) + " FROM instructors ORDER BY id");
    std::vector<std::pair<std::int64_t, std::string>> numbers;
    while (rows.step())
        numbers.emplace_back(rows.column_int("id"),
                             protector.unprotect(rows.column_blob(column), stored_version(rows)));
    return numbers;
}

void store_worker_ledger_number(WriteSession& session, const DataProtector& protector, WorkerLedger ledger,
                                std::int64_t instructor_id, const std::string& number)
{
    Connection& connection = session;
    record_key_check(connection, protector, session.now());
    auto current =
        connection.prepare("SELECT encryption_version" + protected_column_list() + " FROM instructors WHERE id = ?1");
    current.bind(1, instructor_id);
    current.step();
    ProtectedInstructorFields fields = stored_fields(current);
    // The chosen ledger gets the new number. The other four are converted only if the version
    // differs: a row at version 1 under a protector at version 2 has them unprotected as 1 and
    // protected as 2, while a row already at 2 gets its stored bytes back unchanged.
    for (std::size_t i = 0; i < PROTECTED_FIELD_COUNT; ++i) {
        if (i == ledger_field(ledger))
            fields.blobs[i] = protector.protect(number);
        else if (fields.encryption_version != protector.version())
            fields.blobs[i] = protector.protect(protector.unprotect(fields.blobs[i], fields.encryption_version));
    }
    // Set after the loop, which still needs the old version to unprotect the other fields.
    fields.encryption_version = protector.version();
    auto update = connection.prepare(update_protected_columns(", updated_at = ?7 WHERE id = ?8"));
    bind_fields(update, fields);
    update.bind(7, session.now()).bind(8, instructor_id).run();
}

} // namespace orvane::storage
