#include "storage/instructor_protection.h"

#include "storage/repository.h"
#include "storage/sqlite.h"

namespace orvane::storage {

namespace {

// The fields behind PROTECTED_INSTRUCTOR_COLUMNS, position for position.
constexpr std::array<std::string InstructorCreate::*, PROTECTED_FIELD_COUNT> CREATE_FIELDS = {
    &InstructorCreate::name,
    &InstructorCreate::resident_number,
    &InstructorCreate::birth_date,
    &InstructorCreate::employment_worker_ledger_no,
    &InstructorCreate::industrial_worker_ledger_no,
};

constexpr std::array<std::string domain::InstructorRecord::*, PROTECTED_FIELD_COUNT> RECORD_FIELDS = {
    &domain::InstructorRecord::name,
    &domain::InstructorRecord::resident_number,
    &domain::InstructorRecord::birth_date,
    &domain::InstructorRecord::employment_worker_ledger_no,
    &domain::InstructorRecord::industrial_worker_ledger_no,
};

int stored_version(const Statement& row)
{
    return static_cast<int>(row.column_int("encryption_version"));
}

constexpr std::size_t EMPLOYMENT_LEDGER_FIELD = 3;
constexpr std::size_t INDUSTRIAL_LEDGER_FIELD = 4;
static_assert(PROTECTED_INSTRUCTOR_COLUMNS[EMPLOYMENT_LEDGER_FIELD] == "employment_worker_ledger_no_encrypted");
static_assert(PROTECTED_INSTRUCTOR_COLUMNS[INDUSTRIAL_LEDGER_FIELD] == "industrial_worker_ledger_no_encrypted");

std::size_t ledger_field(WorkerLedger ledger)
{
    return ledger == WorkerLedger::employment ? EMPLOYMENT_LEDGER_FIELD : INDUSTRIAL_LEDGER_FIELD;
}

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

ProtectedInstructorFields protect_instructor_fields(const DataProtector& protector, const InstructorCreate& value)
{
    ProtectedInstructorFields fields;
    fields.encryption_version = protector.version();
    for (std::size_t i = 0; i < PROTECTED_FIELD_COUNT; ++i)
        fields.blobs[i] = protector.protect(value.*CREATE_FIELDS[i]);
    return fields;
}

domain::InstructorRecord read_instructor_record(const Statement& row, const DataProtector& protector)
{
    domain::InstructorRecord record{
        .id = row.column_int("id"),
        .course = row.column_text("course"),
        .occupation_code = static_cast<int>(row.column_int("occupation_code")),
        .qualification_date = row.column_optional_text("qualification_date"),
        .contract_start = row.column_text("contract_start"),
        .contract_end = row.column_optional_text("contract_end"),
        .employment_insured = row.column_int("employment_insured") != 0,
        .industrial_insured = row.column_int("industrial_insured") != 0,
        .employment_loss_reported = row.column_int("employment_loss_reported") != 0,
        .status = row.column_text("status"),
        .created_at = row.column_text("created_at"),
        .updated_at = row.column_text("updated_at"),
    };
    const int version = stored_version(row);
    for (std::size_t i = 0; i < PROTECTED_FIELD_COUNT; ++i)
        record.*RECORD_FIELDS[i] = protector.unprotect(row.column_blob(PROTECTED_INSTRUCTOR_COLUMNS[i]), version);
    return record;
}

std::string read_resident_number(const Statement& row, const DataProtector& protector)
{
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
    auto update = connection.prepare(update_protected_columns(" WHERE id = ?7"));
    for (const StoredInstructorFields& row : rows) {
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

void store_worker_ledger_number(Connection& connection, const DataProtector& protector, WorkerLedger ledger,
                                std::int64_t instructor_id, const std::string& number)
{
    record_key_check(connection, protector);
    auto current =
        connection.prepare("SELECT encryption_version" + protected_column_list() + " FROM instructors WHERE id = ?1");
    current.bind(1, instructor_id);
    current.step();
    ProtectedInstructorFields fields = stored_fields(current);
    for (std::size_t i = 0; i < PROTECTED_FIELD_COUNT; ++i) {
        if (i == ledger_field(ledger))
            fields.blobs[i] = protector.protect(number);
        else if (fields.encryption_version != protector.version())
            fields.blobs[i] = protector.protect(protector.unprotect(fields.blobs[i], fields.encryption_version));
    }
    fields.encryption_version = protector.version();
    auto update = connection.prepare(update_protected_columns(", updated_at = ?7 WHERE id = ?8"));
    bind_fields(update, fields);
    update.bind(7, utc_now_text()).bind(8, instructor_id).run();
}

} // namespace orvane::storage
