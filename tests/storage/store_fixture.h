#pragma once

// A fresh database behind a repository, plus the few raw writes the store
// tests need for rows that later workflows own (closed months, notice
// batches) and readers for checking audit rows.

#include "common/coded_error.h"
#include "domain/entities.h"
#include "storage/notice_store.h"
#include "storage/repository.h"
#include "support/coded_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::storage::testing {

struct AuditRow {
    std::string event_type;
    std::string entity_type;
    std::optional<std::int64_t> entity_id;
    std::string detail_code;

    friend bool operator==(const AuditRow&, const AuditRow&) = default;
};

std::ostream& operator<<(std::ostream& out, const AuditRow& row);

// A valid 951 profile; contract from 2025-03-01.
domain::InstructorProfile
make_profile(std::string name, std::string resident_number,
             domain::OccupationCode occupation = domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR);

domain::MonthlyPayment make_payment(std::int64_t instructor_id, const std::string& month, std::int64_t gross,
                                    std::int64_t employment = 0, std::int64_t industrial = 0);

domain::YearMonth month(const std::string& text);

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override;

    std::int64_t add_instructor(const std::string& name = "김하늘", const std::string& resident = "900101-1234567");

    void close_month(const std::string& year_month);
    // A batch holding one notice row per element, tied to that instructor
    // or unmatched; returns the batch id.
    std::int64_t add_notice_batch(const std::string& insurance_type, const std::string& year_month,
                                  const std::vector<std::optional<std::int64_t>>& row_instructors,
                                  NoticeBatchStatus status = NoticeBatchStatus::imported);
    // A report row for the month made under the rate, with consistent totals.
    std::int64_t record_report(const std::string& year_month, std::int64_t expense_rate_id);

    std::vector<AuditRow> audit_rows();
    // Audit rows after the first `skip`.
    std::vector<AuditRow> audit_rows_after(std::size_t skip);
    // SQL of the test's own, reading one integer column named "value".
    std::int64_t query_value(const std::string& sql);
    std::int64_t row_count(const std::string& table);
    // Runs constant SQL of the test itself.
    void execute(const std::string& sql);

    orvane::testing::TempDir dir_;
    std::optional<InsuranceRepository> repository_;
    InsuranceRepository& repo() { return *repository_; }

  private:
    int next_fingerprint_ = 1;
};

} // namespace orvane::storage::testing
