/*
 * Looks up import batches by insurance and month, over the caller's connection, so that inside a
 * transaction the answer includes its own uncommitted changes.
 */
#include "workflows/notice_batches.h"

namespace orvane::workflows {

std::optional<std::int64_t> active_notice_batch_id(storage::Connection& connection, InsuranceType insurance,
                                                   const domain::YearMonth& month)
{
    auto query =
        connection.prepare("SELECT MAX(id) AS id FROM import_batches WHERE insurance_type = ?1 AND year_month = ?2 "
                           "AND status = 'imported'");
    query.bind(1, insurance_type_text(insurance)).bind(2, month.text());
    // MAX yields one row even when nothing matches, with a NULL id that becomes the empty
    // optional.
    query.step();
    return query.column_optional_int("id");
}

bool notice_file_already_imported(storage::Connection& connection, InsuranceType insurance,
                                  const domain::YearMonth& month, const platform::Sha256Digest& file_fingerprint)
{
    auto query = connection.prepare(
        "SELECT id FROM import_batches WHERE insurance_type = ?1 AND year_month = ?2 AND file_fingerprint = ?3");
    query.bind(1, insurance_type_text(insurance))
        .bind(2, month.text())
        .bind(3, std::span<const std::uint8_t>(file_fingerprint));
    // One row is enough for the answer, so the id is never read.
    return query.step();
}

} // namespace orvane::workflows
