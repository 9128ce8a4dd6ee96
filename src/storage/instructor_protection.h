#pragma once

// The one place where an instructor's five sensitive fields pass through the
// protector: protected on the way to SQL, unprotected on the way back, and
// re-protected when one of them changes or a backup carries them.

#include "common/hex.h"
#include "storage/crypto.h"
#include "storage/instructor_columns.h"
#include "storage/models.h"
#include "storage/write_session.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::storage {

class Connection;
class Statement;

struct ProtectedInstructorFields {
    // In the order of PROTECTED_INSTRUCTOR_COLUMNS.
    std::array<Bytes, PROTECTED_FIELD_COUNT> blobs;
    int encryption_version = 0;
};

ProtectedInstructorFields protect_instructor_fields(const DataProtector& protector, const InstructorCreate& value);

// The current row of a statement selecting instructor_select_list(). A field
// that cannot be unprotected throws the protector's DataProtectionError.
domain::InstructorRecord read_instructor_record(const Statement& row, const DataProtector& protector);

// The INSERT of a new row: every column insert and update write, the
// version, and created_at and updated_at both from the one timestamp bound
// after them (bind_instructor_row gives its position).
const std::string& instructor_insert_sql();
// The UPDATE of the same columns, the version and updated_at, bound as for
// the INSERT, of the row whose id is bound after the timestamp.
const std::string& instructor_update_sql();
// Binds the written columns and the version from ?1 on; returns the
// position of the timestamp that follows them.
int bind_instructor_row(Statement& statement, const ProtectedInstructorFields& fields, const InstructorCreate& value);

// Only the resident number of the current row (columns
// resident_number_encrypted and encryption_version).
std::string read_resident_number(const Statement& row, const DataProtector& protector);

// One row's protected columns exactly as stored.
struct StoredInstructorFields {
    std::int64_t id = 0;
    ProtectedInstructorFields fields;
};

// Every instructor's protected columns, ascending id; nothing is unprotected.
std::vector<StoredInstructorFields> read_stored_instructor_fields(Connection& connection);

// Writes each row's protected columns and version as given; the caller holds
// the transaction, and the rows' other columns stay as they are.
void write_stored_instructor_fields(Connection& connection, const std::vector<StoredInstructorFields>& rows);

enum class WorkerLedger { employment, industrial };

// Every instructor's ledger number of one insurance, unprotected, ascending
// id ("" while not yet known).
std::vector<std::pair<std::int64_t, std::string>>
read_worker_ledger_numbers(Connection& connection, const DataProtector& protector, WorkerLedger ledger);

// Stores `number` as an existing instructor's ledger number and stamps the
// row's updated_at, in the caller's session. One encryption version
// covers all five protected columns of a row, so a row written under an
// older version has its other columns protected afresh too: setting the
// version alone would leave them unreadable.
void store_worker_ledger_number(WriteSession& session, const DataProtector& protector, WorkerLedger ledger,
                                std::int64_t instructor_id, const std::string& number);

} // namespace orvane::storage
