#pragma once

// The audit trail: its one INSERT, prepared once per transaction
// (operations that write an event per row, a payment line or an imported
// instructor, would otherwise spend most of their time compiling the same
// statement again), and the paged reads the activity log shows it through.

#include "storage/crypto.h"
#include "storage/sqlite.h"
#include "storage/write_session.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {

struct AuditEventRecord {
    std::int64_t id = 0;
    std::string event_type;
    std::string entity_type;
    std::optional<std::int64_t> entity_id;
    std::string occurred_at; // UTC, the register's timestamp form
    std::string detail_code;
};

// Which events to read: of one type, and occurred in [from, until) (UTC
// timestamp texts); each part absent for all.
struct AuditEventFilter {
    std::optional<std::string> event_type;
    std::optional<std::string> from;
    std::optional<std::string> until;
};

std::int64_t count_audit_events(Connection& connection, const AuditEventFilter& filter);

// Up to `limit` events newest first, of those with an id below `before_id`
// when given: the next page after the last id shown.
std::vector<AuditEventRecord> read_audit_events(Connection& connection, const AuditEventFilter& filter,
                                                std::optional<std::int64_t> before_id, int limit);

// The event types the trail holds, in code order.
std::vector<std::string> list_audit_event_types(Connection& connection);

// The oldest and the newest time in the trail; absent when it is empty.
std::optional<std::pair<std::string, std::string>> audit_time_span(Connection& connection);

// The names of those of `instructor_ids` that still exist, unprotected;
// the others are left out.
std::map<std::int64_t, std::string> read_instructor_names(Connection& connection, const DataProtector& protector,
                                                          std::span<const std::int64_t> instructor_ids);

class AuditLog {
  public:
    explicit AuditLog(WriteSession& session);

    // Writes one row in the session and returns its id.
    // A code that breaks the audit-code rule fails with DomainError
    // "invalid_audit_code" before anything is written.
    std::int64_t append(std::string_view event_type, std::string_view entity_type,
                        std::optional<std::int64_t> entity_id, std::string_view detail_code);

  private:
    Connection& connection_;
    std::string now_;
    Statement insert_;
};

} // namespace orvane::storage
