#pragma once

// The payment ledger's rows as stored: payment lines, manual entries and
// opening balances, each INSERT prepared once however many rows the caller
// writes in its session. The ledger store's saves write through this, and
// so does a register filled in one go. The checks and the audit events are
// the store's part, not this one's.

#include "domain/entities.h"
#include "storage/models.h"
#include "storage/sqlite.h"
#include "storage/write_session.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::storage {

class LedgerRowWriter {
  public:
    // The session's time is every row's created_at and updated_at.
    explicit LedgerRowWriter(WriteSession& session);

    // Each returns the new row's id.
    std::int64_t insert_payment(const domain::MonthlyPayment& payment);
    std::int64_t insert_manual_entry(const ManualInsurancePaymentInput& entry);
    // `source` "excel" or "manual".
    std::int64_t insert_opening_balance(const OpeningBalanceEntry& entry, std::string_view source);

  private:
    Statement& prepared(std::optional<Statement>& statement, std::string_view sql);

    Connection& connection_;
    std::string now_;
    std::optional<Statement> payment_;
    std::optional<Statement> manual_entry_;
    std::optional<Statement> opening_balance_;
};

} // namespace orvane::storage
