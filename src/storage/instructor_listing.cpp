/*
 * Reads the instructor list in id order without decrypting anything. Encrypted columns travel as
 * ciphertext, together with the row's format version, and listed_field opens a single one when a
 * caller needs it. The query therefore needs no protector and no key, and an unreadable field
 * cannot stop the list from loading.
 */
#include "storage/instructor_listing.h"

namespace orvane::storage {

std::vector<InstructorListing> list_instructor_listings(Connection& connection)
{
    // The columns are fetched by name below, so a field added to the listing needs its column here
    // too.
    auto rows = connection.prepare(
        "SELECT id, name_encrypted, birth_date_encrypted, employment_worker_ledger_no_encrypted,"
        " industrial_worker_ledger_no_encrypted, encryption_version, course, occupation_code, qualification_date,"
        " contract_start, contract_end, employment_insured, industrial_insured, employment_loss_reported, status"
        " FROM instructors ORDER BY id");
    std::vector<InstructorListing> listings;
    while (rows.step()) {
        // The insurance flags are stored as integers, and any value but 0 counts as true.
        listings.push_back({
            .id = rows.column_int("id"),
            .course = rows.column_text("course"),
            .occupation_code = static_cast<int>(rows.column_int("occupation_code")),
            .qualification_date = rows.column_optional_text("qualification_date"),
            .contract_start = rows.column_text("contract_start"),
            .contract_end = rows.column_optional_text("contract_end"),
            .employment_insured = rows.column_int("employment_insured") != 0,
            .industrial_insured = rows.column_int("industrial_insured") != 0,
            .employment_loss_reported = rows.column_int("employment_loss_reported") != 0,
            .status = rows.column_text("status"),
            .name_ciphertext = rows.column_blob("name_encrypted"),
            .birth_date_ciphertext = rows.column_blob("birth_date_encrypted"),
            .employment_worker_ledger_no_ciphertext = rows.column_blob("employment_worker_ledger_no_encrypted"),
            .industrial_worker_ledger_no_ciphertext = rows.column_blob("industrial_worker_ledger_no_encrypted"),
            .encryption_version = static_cast<int>(rows.column_int("encryption_version")),
        });
    }
    return listings;
}

// `field` is a pointer to member that picks the ciphertext, as listed_name does for the name. One
// version serves all of a row's ciphertexts, and the protector's errors pass through to the
// caller.
std::string listed_field(const DataProtector& protector, const InstructorListing& instructor,
                         Bytes InstructorListing::*field)
{
    return protector.unprotect(instructor.*field, instructor.encryption_version);
}

std::string listed_name(const DataProtector& protector, const InstructorListing& instructor)
{
    return listed_field(protector, instructor, &InstructorListing::name_ciphertext);
}

} // namespace orvane::storage
