#pragma once

// Bringing the agency's monthly premium notices into the register: a preview
// that parses, fingerprints and proposes a match for every row without
// writing anything, an approval that re-checks the preview against the
// database and stores it in one transaction, and the cancellation of a
// stored batch (which brings back the batch it had replaced).

#include "common/progress.h"
#include "domain/values.h"
#include "excel/employment_notice.h"
#include "excel/industrial_notice.h"
#include "platform/crypto.h"
#include "storage/notice_store.h"
#include "workflows/insurance_type.h"
#include "workflows/notice_matching.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::workflows {

using NoticeRow = std::variant<excel::EmploymentNoticeRow, excel::IndustrialNoticeRow>;

struct NoticePreviewRow {
    std::string source_row_key;
    std::int64_t source_row_number = 0; // 1-based, over the parsed data rows
    std::optional<std::string> worker_name;
    std::optional<std::string> birth_date;
    std::string worker_ledger_no;
    MatchStatus match_status = MatchStatus::UNREGISTERED;
    std::optional<std::int64_t> matched_instructor_id;  // LEDGER_EXACT only
    std::vector<std::int64_t> candidate_instructor_ids; // ascending
    NoticeRow notice_row;
};

struct NoticeImportPreview {
    InsuranceType insurance_type = InsuranceType::EMPLOYMENT;
    domain::YearMonth year_month;
    std::filesystem::path source_path;
    platform::Sha256Digest file_fingerprint{};
    std::vector<NoticePreviewRow> rows;
    // The file's total row as the parser gives it, keyed by amount field.
    excel::DeclaredTotals declared_totals;
    // The newest counting batch of this insurance and month when previewed.
    std::optional<std::int64_t> active_batch_id;
    // Who each registered instructor id was when previewed (a digest of the
    // resident number): an id is handed on once its instructor is deleted.
    std::map<std::int64_t, platform::Sha256Digest> instructor_identities;

    bool replacement_required() const { return active_batch_id.has_value(); }
};

struct ImportedNoticeBatch {
    std::int64_t batch_id = 0;
    InsuranceType insurance_type = InsuranceType::EMPLOYMENT;
    domain::YearMonth year_month;
    std::int64_t row_count = 0;
    std::int64_t matched_count = 0;
    std::int64_t unmatched_count = 0;
    std::optional<std::int64_t> replaced_batch_id;
};

struct CancelledNoticeBatch {
    std::int64_t batch_id = 0;
    InsuranceType insurance_type = InsuranceType::EMPLOYMENT;
    domain::YearMonth year_month;
    std::optional<std::int64_t> restored_batch_id;
};

using storage::ActiveNoticeBatch;

// What a parsed row says the worker owes: the employment worker premium, or
// half the industrial total rounded down; an absent amount is 0.
// "notice_preview_type_mismatch" when the row is of the other insurance.
std::int64_t notice_worker_paid_amount(InsuranceType insurance, const NoticeRow& row);

// Reads only. Fails with the file error, the parser's codes,
// "notice_duplicate_worker_ledger" or "notice_file_already_imported".
// `progress` counts the rows matched; asked to stop, the preview stops
// (WorkStopped) at the next row, having stored nothing.
NoticeImportPreview preview_notice_import(const storage::InsuranceRepository& repository, InsuranceType insurance,
                                          const domain::YearMonth& year_month, const std::filesystem::path& source_path,
                                          Progress* progress = nullptr);

// `manual_matches` and `adjusted_paid_amounts` are keyed by source row key.
// Everything the preview relied on is checked again inside the one write
// transaction; any failure leaves the database as it was. A manual link to an
// id that belonged to someone else when previewed is
// "manual_match_instructor_not_found"; a total the file leaves blank is not
// checked, as in the preview. `progress` counts the rows stored.
ImportedNoticeBatch approve_notice_import(const storage::InsuranceRepository& repository,
                                          const NoticeImportPreview& preview,
                                          const std::map<std::string, std::int64_t>& manual_matches,
                                          const std::map<std::string, std::int64_t>& adjusted_paid_amounts,
                                          std::optional<std::int64_t> replace_batch_id = std::nullopt,
                                          Progress* progress = nullptr);

// Without a batch id, the newest counting batch of the insurance and month.
CancelledNoticeBatch cancel_notice_import(const storage::InsuranceRepository& repository, InsuranceType insurance,
                                          const domain::YearMonth& year_month,
                                          std::optional<std::int64_t> batch_id = std::nullopt);

// Every counting batch of both insurances, newest month first, then newest id.
std::vector<ActiveNoticeBatch> list_active_notice_batches(const storage::InsuranceRepository& repository);

} // namespace orvane::workflows
