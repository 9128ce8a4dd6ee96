#pragma once

// The month's remuneration report: gathers every instructor paid in the
// month, applies the expense rate in force, fills the agency form into a
// staged file and then, in one transaction, records the report and moves the
// file into place. The record and the file succeed or fail together.

#include "common/dates.h"
#include "domain/entities.h"
#include "domain/values.h"
#include "storage/report_sources.h"
#include "storage/repository.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::workflows {

using storage::MonthlyReportSource;
using storage::ResidentNumbers;

struct GeneratedMonthlyReport {
    std::int64_t report_id = 0;
    std::filesystem::path output_path; // as passed in
    std::int64_t instructor_count = 0;
    domain::WonAmount total_gross_amount;
    domain::WonAmount total_expense_amount; // expense + report = gross
    domain::WonAmount total_report_amount;
    std::string output_sha256; // 64 upper-case hex digits
};

// The points of a generation at which the files or the database change,
// each reached once its work is done.
enum class ReportGenerationStep {
    staged_written,
    staged_fingerprinted,
    business_rule_ensured,
    report_recorded,
    previous_output_kept,
    staged_moved_into_place,
};

// A seam for tests: a hook that throws stands for the step before it failing.
struct ReportGenerationHooks {
    std::function<void(ReportGenerationStep)> after_step;
    // Runs inside the transaction just before COMMIT.
    std::function<void(storage::Connection&)> before_commit;
};

// Instructors with a payment line in the month, by id, whatever their status.
std::vector<MonthlyReportSource> load_monthly_report_sources(const storage::InsuranceRepository& repository,
                                                             const domain::YearMonth& target,
                                                             ResidentNumbers numbers = ResidentNumbers::included);

// One instructor of a preview of the month's report, with the amount
// reported under the month's expense rate.
struct MonthlyReportPreviewRow {
    MonthlyReportSource source;
    domain::WonAmount report_amount;
};

// What a preview of the month's report lists: the sources without resident
// numbers and their report amounts, read on one connection. The rate is
// read only when someone was paid.
std::vector<MonthlyReportPreviewRow> load_monthly_report_preview(const storage::InsuranceRepository& repository,
                                                                 const domain::YearMonth& target);

GeneratedMonthlyReport generate_monthly_report_from_storage(const storage::InsuranceRepository& repository,
                                                            const domain::YearMonth& target,
                                                            const std::filesystem::path& template_path,
                                                            const std::filesystem::path& output_path);

// The generation proper, for any list of sources. On failure the output path
// holds what it held before (or nothing), no staged or kept file is left and
// no report record changed.
GeneratedMonthlyReport
generate_monthly_report(const storage::InsuranceRepository& repository, const domain::YearMonth& target,
                        const std::vector<MonthlyReportSource>& sources, const std::filesystem::path& template_path,
                        const std::filesystem::path& output_path, const ReportGenerationHooks& hooks = {});

} // namespace orvane::workflows
