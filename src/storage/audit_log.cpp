/*
 * Writes audit events inside a write session and reads them back. An AuditLog checks an event's
 * three codes, then runs its one prepared INSERT. The count and the page share a WHERE clause and
 * a binding helper, so a filter means the same in both. The remaining reads stand alone: event
 * types, time span, and instructor names decrypted id by id.
 */
#include "storage/audit_log.h"

#include "common/coded_error.h"
#include "domain/errors.h"
#include "storage/repository.h"

namespace orvane::storage {

// The time is taken once, so all rows written through one log carry the same occurred_at.
// connection_ must stay declared before insert_, whose initialiser uses it.
AuditLog::AuditLog(WriteSession& session)
    : connection_(session), now_(session.now()),
      insert_(connection_.prepare("INSERT INTO audit_events (event_type, entity_type, entity_id, occurred_at,"
                                  " detail_code) VALUES (?1, ?2, ?3, ?4, ?5)"))
{
}

std::int64_t AuditLog::append(std::string_view event_type, std::string_view entity_type,
                              std::optional<std::int64_t> entity_id, std::string_view detail_code)
{
    if (!is_code_shaped(event_type) || !is_code_shaped(entity_type) || !is_code_shaped(detail_code))
        throw domain::DomainError("invalid_audit_code");
    // SQLite refuses to bind to a statement that has run and was not reset, so this comes before
    // the binds of a second append.
    insert_.reset();
    insert_.bind(1, event_type).bind(2, entity_type).bind(3, entity_id).bind(4, now_).bind(5, detail_code);
    insert_.run();
    // The id is that of the connection's latest insert, so no other insert may come between the
    // run and this call.
    return connection_.last_insert_rowid();
}

namespace {

// The filter's WHERE clause binds ?1 (type), ?2 (from) and ?3 (until), each
// null for no limit.
constexpr std::string_view FILTERED = " WHERE (?1 IS NULL OR event_type = ?1) AND (?2 IS NULL OR occurred_at >= ?2)"
                                      " AND (?3 IS NULL OR occurred_at < ?3)";

void bind_filter(Statement& statement, const AuditEventFilter& filter)
{
    statement.bind(1, filter.event_type).bind(2, filter.from).bind(3, filter.until);
}

} // namespace

std::int64_t count_audit_events(Connection& connection, const AuditEventFilter& filter)
{
    Statement count = connection.prepare("SELECT count(*) AS events FROM audit_events" + std::string(FILTERED));
    bind_filter(count, filter);
    count.step();
    return count.column_int("events");
}

std::vector<AuditEventRecord> read_audit_events(Connection& connection, const AuditEventFilter& filter,
                                                std::optional<std::int64_t> before_id, int limit)
{
    // Paging goes by id, not by offset, so events appended meanwhile do not shift later pages.
    // With ids 9, 8 and 7 and a limit of 2, the first page is 9, 8; before_id 8 then gives 7.
    Statement page =
        connection.prepare("SELECT id, event_type, entity_type, entity_id, occurred_at, detail_code FROM audit_events" +
                           std::string(FILTERED) + " AND (?4 IS NULL OR id < ?4) ORDER BY id DESC LIMIT ?5");
    bind_filter(page, filter);
    page.bind(4, before_id).bind(5, limit);
    std::vector<AuditEventRecord> events;
    while (page.step()) {
        events.push_back(AuditEventRecord{page.column_int("id"), page.column_text("event_type"),
                                          page.column_text("entity_type"), page.column_optional_int("entity_id"),
                                          page.column_text("occurred_at"), page.column_text("detail_code")});
    }
    return events;
}

std::vector<std::string> list_audit_event_types(Connection& connection)
{
    Statement types = connection.prepare("SELECT DISTINCT event_type FROM audit_events ORDER BY event_type");
    std::vector<std::string> found;
    while (types.step())
        found.push_back(types.column_text("event_type"));
    return found;
}

std::optional<std::pair<std::string, std::string>> audit_time_span(Connection& connection)
{
    Statement span =
        connection.prepare("SELECT min(occurred_at) AS oldest, max(occurred_at) AS newest FROM audit_events");
    // An aggregate returns a row even for an empty table, with null in it, so the null test is
    // what detects emptiness.
    if (!span.step() || span.is_null("oldest"))
        return std::nullopt;
    return std::pair{span.column_text("oldest"), span.column_text("newest")};
}

std::map<std::int64_t, std::string> read_instructor_names(Connection& connection, const DataProtector& protector,
                                                          std::span<const std::int64_t> instructor_ids)
{
    std::map<std::int64_t, std::string> names;
    Statement name = connection.prepare("SELECT name_encrypted, encryption_version FROM instructors WHERE id = ?1");
    for (const std::int64_t id : instructor_ids) {
        // A repeated id that was found costs no second query or decryption.
        if (names.contains(id))
            continue;
        name.reset();
        name.bind(1, id);
        // An unprotect that throws ends the whole call; no partial map is returned.
        if (name.step())
            names.emplace(id, protector.unprotect(name.column_blob("name_encrypted"),
                                                  static_cast<int>(name.column_int("encryption_version"))));
    }
    return names;
}

} // namespace orvane::storage
