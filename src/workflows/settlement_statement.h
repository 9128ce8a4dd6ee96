#pragma once

// Settlement statements: for one instructor the opening position and every
// month's deductions and payments per insurance, ending in the balances the
// office returns or collects. Read-only, but for saving them into a folder.

#include "common/dates.h"
#include "common/progress.h"
#include "domain/values.h"
#include "workflows/balances.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
class ReadSession;
} // namespace orvane::storage

namespace orvane::workflows {

using domain::SettlementStatement;
using domain::SettlementStatementRow;

// One statement per id, in the given order. "statement_instructor_required"
// for no ids; "instructor_not_found" when any id is unknown (then no
// statement is returned).
std::vector<SettlementStatement> build_settlement_statements(const storage::InsuranceRepository& repository,
                                                             std::span<const std::int64_t> instructor_ids);
// The same on a read session the caller holds.
std::vector<SettlementStatement> build_settlement_statements(const storage::InsuranceRepository& repository,
                                                             storage::ReadSession& session,
                                                             std::span<const std::int64_t> instructor_ids);

// Who a statement is for, as its heading shows them.
struct StatementHeading {
    std::string name;
    std::string birth_date;
    std::string course;
    std::string status;
};

// Statements a batch holds when everyone's are saved: enough to keep every
// writer busy while the next batch is read, few enough that a batch of ten
// years' statements stays a few megabytes.
inline constexpr std::size_t STATEMENTS_PER_BATCH = 500;

// Statements for many instructors handed out a batch at a time, in the given
// order, so that what is held follows the batch rather than the register,
// all read on the caller's read session (so on the caller's thread). Who
// each statement is for is read at once, so the errors are
// build_settlement_statements's and come before any statement is handed
// out. A batch reads the stretch of the register from its least id to its
// greatest, which is its own when the ids come in ascending order, as the
// balances list them.
class SettlementStatementBatches {
  public:
    SettlementStatementBatches(const storage::InsuranceRepository& repository, storage::ReadSession& session,
                               std::span<const std::int64_t> instructor_ids, std::size_t batch_size);

    std::size_t total() const { return ids_.size(); }

    // The next statements in order, at most a batch; none once every one was
    // handed out.
    std::vector<SettlementStatement> next();

  private:
    storage::ReadSession& session_;
    std::vector<std::int64_t> ids_;
    std::vector<StatementHeading> headings_; // one per id
    std::size_t batch_size_;
    std::size_t handed_out_ = 0;
};

// Statements for the instructors in `instructor_ids` saved into `folder` as
// excel::write_settlement_statements saves them. The batches are read on
// `session` by the calling thread while other threads write the files; the
// errors are build_settlement_statements's and come before any file is
// written. Returns how many were written.
std::size_t save_settlement_statements(const storage::InsuranceRepository& repository, storage::ReadSession& session,
                                       std::span<const std::int64_t> instructor_ids,
                                       const std::filesystem::path& folder, std::string_view organization_name,
                                       const Date& issue_date, Progress& progress);

// The ids whose employment or industrial balance is not zero, in order.
std::vector<std::int64_t> instructors_with_outstanding_balance(std::span<const InstructorBalance> balances);

} // namespace orvane::workflows
