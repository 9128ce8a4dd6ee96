/*
 * Prepares the audit INSERT once and runs it again for each event: append checks the codes,
 * rebinds the statement and returns the new row's id. The connection is held by reference and must
 * outlive the log.
 */
#include "storage/audit_log.h"

#include "common/coded_error.h"
#include "domain/errors.h"
#include "storage/repository.h"

namespace orvane::storage {

AuditLog::AuditLog(Connection& connection)
    : connection_(connection),
      insert_(connection.prepare("INSERT INTO audit_events (event_type, entity_type, entity_id, occurred_at,"
                                 " detail_code) VALUES (?1, ?2, ?3, ?4, ?5)"))
{
}

std::int64_t AuditLog::append(std::string_view event_type, std::string_view entity_type,
                              std::optional<std::int64_t> entity_id, std::string_view detail_code)
{
    if (!is_code_shaped(event_type) || !is_code_shaped(entity_type) || !is_code_shaped(detail_code))
        throw domain::DomainError("invalid_audit_code");
    // SQLite refuses new bindings on a statement that has run until it is reset.
    insert_.reset();
    insert_.bind(1, event_type).bind(2, entity_type).bind(3, entity_id).bind(4, utc_now_text()).bind(5, detail_code);
    insert_.run();
    return connection_.last_insert_rowid();
}

} // namespace orvane::storage
