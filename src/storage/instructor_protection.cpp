#include "storage/instructor_protection.h"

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

} // namespace orvane::storage
