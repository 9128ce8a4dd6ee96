#pragma once

// The one place where an instructor's five sensitive fields pass through the
// protector: protected on the way to SQL, unprotected on the way back, and
// re-protected when one of them changes or a backup carries them.

#include "common/hex.h"
#include "storage/crypto.h"
#include "storage/models.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::storage {

class Connection;
class Statement;

inline constexpr std::size_t PROTECTED_FIELD_COUNT = 5;

// The protected columns, in table order.
inline constexpr std::array<std::string_view, PROTECTED_FIELD_COUNT> PROTECTED_INSTRUCTOR_COLUMNS = {
    "name_encrypted",
    "resident_number_encrypted",
    "birth_date_encrypted",
    "employment_worker_ledger_no_encrypted",
    "industrial_worker_ledger_no_encrypted",
};

struct ProtectedInstructorFields {
    // In the order of PROTECTED_INSTRUCTOR_COLUMNS.
    std::array<Bytes, PROTECTED_FIELD_COUNT> blobs;
    int encryption_version = 0;
};

ProtectedInstructorFields protect_instructor_fields(const DataProtector& protector, const InstructorCreate& value);

// Every column of an instructor row, as the row readers below expect them.
inline constexpr std::string_view INSTRUCTOR_SELECT_COLUMNS =
    "id, name_encrypted, resident_number_encrypted, birth_date_encrypted, "
    "employment_worker_ledger_no_encrypted, industrial_worker_ledger_no_encrypted, encryption_version, "
    "course, occupation_code, qualification_date, contract_start, contract_end, employment_insured, "
    "industrial_insured, status, created_at, updated_at, employment_loss_reported";

// The current row of a statement selecting INSTRUCTOR_SELECT_COLUMNS. A field
// that cannot be unprotected throws the protector's DataProtectionError.
domain::InstructorRecord read_instructor_record(const Statement& row, const DataProtector& protector);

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
// row's updated_at, inside the caller's transaction. One encryption version
// covers all five protected columns of a row, so a row written under an
// older version has its other columns protected afresh too: setting the
// version alone would leave them unreadable.
void store_worker_ledger_number(Connection& connection, const DataProtector& protector, WorkerLedger ledger,
                                std::int64_t instructor_id, const std::string& number);

} // namespace orvane::storage
