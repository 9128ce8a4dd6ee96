#pragma once

// The imported notices: their batches, their rows and the clerk's match
// decisions. Every function runs on the caller's session (the writes on a
// write session), so a notice's approval or cancellation reads and writes
// inside its one transaction.

#include "domain/insurance_type.h"
#include "domain/values.h"
#include "storage/sqlite.h"
#include "storage/write_session.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {

using domain::InsuranceType;

// The amounts stored with each notice row, in table order; the parser's
// other fields (names, dates, ledger numbers, averages) stay out of the
// database.
inline constexpr std::array<std::string_view, 17> EMPLOYMENT_NOTICE_AMOUNT_COLUMNS = {
    "assessed_worker_unemployment",
    "assessed_employer_unemployment",
    "assessed_employer_stability_training",
    "assessed_total",
    "reassessed_worker_unemployment",
    "reassessed_employer_unemployment",
    "reassessed_employer_stability_training",
    "reassessed_total",
    "settlement_remuneration_total",
    "settlement_worker_unemployment",
    "settlement_employer_unemployment",
    "settlement_employer_stability_training",
    "settlement_total",
    "insurance_worker_unemployment",
    "insurance_employer_unemployment",
    "insurance_employer_stability_training",
    "insurance_total",
};

inline constexpr std::array<std::string_view, 5> INDUSTRIAL_NOTICE_AMOUNT_COLUMNS = {
    "assessed_premium", "reassessed_premium", "settlement_remuneration_total", "settlement_premium", "insurance_total",
};

std::span<const std::string_view> notice_amount_columns(InsuranceType insurance);

struct ActiveNoticeBatch {
    std::int64_t batch_id = 0;
    InsuranceType insurance_type = InsuranceType::EMPLOYMENT;
    domain::YearMonth year_month;
    std::int64_t row_count = 0;
    std::int64_t matched_count = 0;
    std::int64_t unmatched_count = 0;
    std::string imported_at;
};

struct NoticeBatchInsert {
    InsuranceType insurance = InsuranceType::EMPLOYMENT;
    domain::YearMonth year_month;
    std::span<const std::uint8_t> file_fingerprint;
    std::int64_t row_count = 0;
    std::int64_t matched_count = 0;
    std::optional<std::int64_t> replaced_batch_id;
};

// A batch that counts ("imported"), with the one it replaced.
struct CountingBatch {
    std::optional<std::int64_t> replaced_batch_id;
};

// The highest id among the counting batches of the insurance and month.
std::optional<std::int64_t> active_notice_batch_id(Connection& connection, InsuranceType insurance,
                                                   const domain::YearMonth& month);

// Whether a batch of any status holds this very file for the insurance and month.
bool notice_file_already_imported(Connection& connection, InsuranceType insurance, const domain::YearMonth& month,
                                  std::span<const std::uint8_t> file_fingerprint);

// The counting batch `batch_id` when it is of the insurance and month.
std::optional<CountingBatch> find_counting_batch(Connection& connection, std::int64_t batch_id, InsuranceType insurance,
                                                 const domain::YearMonth& month);

// Whether `batch_id` is a replaced batch of the insurance and month.
bool replaced_batch_exists(Connection& connection, std::int64_t batch_id, InsuranceType insurance,
                           const domain::YearMonth& month);

// A new counting batch, imported at the session's time; returns its id.
std::int64_t insert_notice_batch(WriteSession& session, const NoticeBatchInsert& batch);

// Only "imported" batches count. The program moves a batch between
// imported and replaced; the schema admits the other two as well.
enum class NoticeBatchStatus { imported, replaced, previewed, failed };

void set_notice_batch_status(WriteSession& session, std::int64_t batch_id, NoticeBatchStatus status);

// The batch with its match decisions and its notice rows.
void delete_notice_batch(WriteSession& session, InsuranceType insurance, std::int64_t batch_id);

struct CountingBatchTotals {
    std::int64_t active_batch_count = 0;
    std::int64_t unmatched_count = 0; // summed over the counting batches
};

// The month's counting batches per insurance, indexed like INSURANCE_TYPES.
std::array<CountingBatchTotals, 2> counting_batch_totals(Connection& connection, const domain::YearMonth& month);

// Every counting batch of both insurances, newest month first, then newest id.
std::vector<ActiveNoticeBatch> list_active_notice_batches(Connection& connection);

// One notice row as stored: `amounts` in the order of the insurance's
// amount columns, absent amounts given as 0.
struct NoticeRowInsert {
    std::optional<std::int64_t> instructor_id;
    std::span<const std::int64_t> amounts;
    std::optional<std::int64_t> adjusted_worker_paid_amount;
    std::span<const std::uint8_t> worker_ledger_no_fingerprint;
};

// The clerk's decision for a linked row.
struct MatchDecisionInsert {
    std::string_view source_row_key;
    std::int64_t instructor_id = 0;
    bool manual = false; // else matched by the ledger number alone
};

// Writes the rows of one new batch, each statement prepared once; the
// rows are created and the decisions confirmed at the session's time.
class NoticeRowWriter {
  public:
    NoticeRowWriter(WriteSession& session, InsuranceType insurance, std::int64_t batch_id,
                    const domain::YearMonth& month);

    // `amounts` holds one value per amount column (std::logic_error otherwise).
    void insert_row(const NoticeRowInsert& row);
    void insert_decision(const MatchDecisionInsert& decision);

  private:
    std::size_t amount_count_;
    std::int64_t batch_id_;
    std::string month_;
    std::string now_;
    Statement insert_row_;
    Statement insert_decision_;
};

// The sums of the batch's amount columns, in column order (0 without rows).
std::vector<std::int64_t> stored_notice_sums(Connection& connection, InsuranceType insurance, std::int64_t batch_id);

} // namespace orvane::storage
