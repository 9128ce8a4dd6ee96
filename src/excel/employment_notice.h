#pragma once

// The agency's monthly employment-insurance premium notice (고용보험 고지).

#include "excel/common/declared_totals.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

struct EmploymentNoticeRow {
    std::optional<std::int64_t> sequence;
    std::string worker_type;
    std::optional<std::string> worker_name;
    std::optional<std::string> birth_date; // "YYYY-MM-DD"
    std::string worker_ledger_no;
    std::optional<std::string> employment_date;
    std::optional<std::string> employment_end_date;
    std::optional<std::int64_t> leave_monthly_average;
    std::optional<std::int64_t> monthly_average_remuneration;
    std::optional<std::int64_t> assessed_worker_unemployment;
    std::optional<std::int64_t> assessed_employer_unemployment;
    std::optional<std::int64_t> assessed_employer_stability_training;
    std::optional<std::int64_t> assessed_total;
    std::optional<std::int64_t> reassessed_worker_unemployment;
    std::optional<std::int64_t> reassessed_employer_unemployment;
    std::optional<std::int64_t> reassessed_employer_stability_training;
    std::optional<std::int64_t> reassessed_total;
    std::optional<std::int64_t> settlement_remuneration_total;
    std::optional<std::int64_t> settlement_worker_unemployment;
    std::optional<std::int64_t> settlement_employer_unemployment;
    std::optional<std::int64_t> settlement_employer_stability_training;
    std::optional<std::int64_t> settlement_total;
    std::optional<std::int64_t> insurance_worker_unemployment;
    std::optional<std::int64_t> insurance_employer_unemployment;
    std::optional<std::int64_t> insurance_employer_stability_training;
    std::optional<std::int64_t> insurance_total;

    friend bool operator==(const EmploymentNoticeRow&, const EmploymentNoticeRow&) = default;
};

struct EmploymentNotice {
    std::vector<EmploymentNoticeRow> rows; // sheet order
    DeclaredTotals declared_totals;        // every amount field; absent where the total cell is blank
};

// The 18 amount fields, monthly_average_remuneration to insurance_total.
extern const std::array<std::string_view, 18> EMPLOYMENT_AMOUNT_FIELDS;

// Reads the notice at `path` through the safe loader. ExcelFormatError for a
// refused file, a changed layout, a bad cell or totals that do not add up.
EmploymentNotice parse_employment_notice(const std::filesystem::path& path);

} // namespace orvane::excel
