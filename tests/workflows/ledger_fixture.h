#pragma once

// A fresh register behind a repository, with short ways to book what the
// reconciliation reads: instructors, payment lines, manual entries, opening
// balances and stored notice batches.

#include "common/coded_error.h"
#include "storage/notice_store.h"
#include "storage/repository.h"
#include "support/coded_errors.h"
#include "support/temp_dir.h"
#include "workflows/insurance_type.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::workflows::testing {

domain::YearMonth month(const std::string& text);

// One stored notice row as the reconciliation sees it: who it is linked to,
// the amount the worker rule starts from (employment worker premium or
// industrial total) and the user's adjustment.
struct StoredNoticeRow {
    std::optional<std::int64_t> instructor_id;
    std::int64_t amount = 0;
    std::optional<std::int64_t> adjusted = std::nullopt;
};

class LedgerTest : public ::testing::Test {
  public:
    void SetUp() override;

    const storage::InsuranceRepository& repo() const { return *repository_; }

    // An active 951 instructor with a contract from 2024-03-01.
    storage::InstructorCreate instructor_form(const std::string& name) const;
    std::int64_t add_instructor(const std::string& name);
    std::int64_t add_instructor(const storage::InstructorCreate& form);

    void pay(std::int64_t instructor_id, const std::string& year_month, std::int64_t employment,
             std::int64_t industrial, std::int64_t gross = 1'000'000);
    void manual(std::int64_t instructor_id, const std::string& year_month, InsuranceType insurance,
                const std::string& entry_type, std::int64_t amount);
    void opening(std::int64_t instructor_id, const std::string& as_of_month, std::int64_t employment,
                 std::int64_t industrial);
    std::int64_t add_rate(const std::string& rate, const std::string& from);
    void close_month(const std::string& year_month);

    // A batch written directly, as approval would leave it.
    std::int64_t add_batch(InsuranceType insurance, const std::string& year_month,
                           const std::vector<StoredNoticeRow>& rows,
                           storage::NoticeBatchStatus status = storage::NoticeBatchStatus::imported,
                           std::optional<std::int64_t> replaced_batch_id = std::nullopt);

    std::int64_t query_int(const std::string& sql);
    void execute(const std::string& sql);

    orvane::testing::TempDir dir_;
    std::optional<storage::InsuranceRepository> repository_;

  private:
    int next_fingerprint_ = 1;
};

} // namespace orvane::workflows::testing
