/*
 * Fills listings from one query by walking the shared column table, leaving protected fields as
 * stored bytes. A caller later unprotects a single field, using the encryption version kept in the
 * same listing.
 */
#include "storage/instructor_listing.h"

#include "storage/instructor_columns.h"

namespace orvane::storage {

std::vector<InstructorListing> list_instructor_listings(Connection& connection)
{
    auto rows = connection.prepare("SELECT " + instructor_listing_select_list() + " FROM instructors ORDER BY id");
    std::vector<InstructorListing> listings;
    while (rows.step()) {
        InstructorListing& listing = listings.emplace_back();
        int index = 0;
        for (const InstructorColumn& column : INSTRUCTOR_COLUMNS) {
            // index counts selected columns, not table entries. resident_number_encrypted is
            // skipped without advancing it, so birth_date_encrypted, fourth in the table, is read
            // from result column 2.
            if (!std::holds_alternative<std::monostate>(column.listing))
                read_instructor_member(rows, index++, column.listing, listing);
        }
    }
    return listings;
}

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
