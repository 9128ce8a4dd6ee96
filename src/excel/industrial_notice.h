#pragma once

// The agency's monthly industrial-accident-insurance premium notice (산재보험 고지).

#include "excel/common/declared_totals.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

struct IndustrialNoticeRow {
    std::optional<std::int64_t> sequence;
    std::string worker_type;
    std::optional<std::string> worker_name;
    std::optional<std::string> birth_date; // "YYYY-MM-DD"
    std::string worker_ledger_no;
    std::optional<std::string> employment_date;
    std::optional<std::string> employment_end_date;
    std::optional<std::int64_t> leave_monthly_average;
    std::optional<std::int64_t> monthly_average_remuneration;
    std::optional<std::int64_t> assessed_premium;
    std::optional<std::int64_t> reassessed_premium;
    std::optional<std::int64_t> settlement_remuneration_total;
    std::optional<std::int64_t> settlement_premium;
    std::optional<std::int64_t> insurance_total;

    friend bool operator==(const IndustrialNoticeRow&, const IndustrialNoticeRow&) = default;
};

struct IndustrialNotice {
    std::vector<IndustrialNoticeRow> rows; // sheet order
    DeclaredTotals declared_totals;        // every amount field; absent where the total cell is blank
};

// The 6 amount fields, monthly_average_remuneration to insurance_total.
extern const std::array<std::string_view, 6> INDUSTRIAL_AMOUNT_FIELDS;

// The one worker type the industrial notice lists, normalised.
constexpr std::string_view INDUSTRIAL_WORKER_TYPE = "산재노무제공자월보수";

// Reads the notice at `path` through the safe loader. ExcelFormatError for a
// refused file, a changed layout, a bad cell or totals that do not add up.
IndustrialNotice parse_industrial_notice(const std::filesystem::path& path);

} // namespace orvane::excel
