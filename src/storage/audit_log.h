#pragma once

// The audit trail's one INSERT, prepared once per transaction: operations
// that write an event per row (a payment line, an imported instructor) would
// otherwise spend most of their time compiling the same statement again.

#include "storage/sqlite.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::storage {

class AuditLog {
  public:
    explicit AuditLog(Connection& connection);

    // Writes one row in the connection's open transaction and returns its id.
    // A code that breaks the audit-code rule fails with DomainError
    // "invalid_audit_code" before anything is written.
    std::int64_t append(std::string_view event_type, std::string_view entity_type,
                        std::optional<std::int64_t> entity_id, std::string_view detail_code);

  private:
    Connection& connection_;
    Statement insert_;
};

} // namespace orvane::storage
