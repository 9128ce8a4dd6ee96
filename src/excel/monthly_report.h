#pragma once

// The agency's monthly remuneration report form (월보수액신고, 전자신고용):
// checks that a template workbook is that form untouched and fills one row
// per instructor, every value as text, into a new file. The template itself
// is never written.

#include "common/dates.h"
#include "domain/entities.h"
#include "domain/values.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

// The layout version this writer fills; recorded with every generated report.
inline constexpr int TEMPLATE_VERSION = 1;

// A1 and A2:F2 as they compare after normalize_header.
inline constexpr std::string_view EXPECTED_TITLE = "고용·산재보험노무제공자월보수액신고전자신고용";
inline constexpr std::array<std::string_view, 6> EXPECTED_HEADERS = {
    "보험구분", "성명", "주민외국인등록번호", "직종부호", "자격취득일", "월보수액",
};

// The one insurance kind the form is filed under.
inline constexpr std::string_view MONTHLY_REPORT_INSURANCE_TYPE = "5";

// One line of the report. Whoever builds one calls validate() before it is
// written.
struct MonthlyReportRow {
    std::string name;
    std::string resident_number; // as it goes into column C
    domain::OccupationCode occupation_code = domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    std::optional<Date> qualification_date; // required for 951, never written for 981
    domain::WonAmount report_amount;
    std::string insurance_type = std::string(MONTHLY_REPORT_INSURANCE_TYPE);

    // DomainError, first failure in this order: "monthly_report_identity_missing",
    // "monthly_report_identity_too_long", "invalid_occupation_code",
    // "invalid_qualification_date", "qualification_date_required_for_951",
    // "invalid_monthly_report_insurance_type".
    void validate() const;
};

// Loads the template safely, checks it is the agency form, fills `rows` in
// order from row 3 and saves atomically to `output_path`, which must not be
// the template (the caller makes sure). Every row is validated before the
// template is opened. ExcelFormatError for a refused or altered template.
void write_monthly_report(const std::filesystem::path& template_path, const std::filesystem::path& output_path,
                          const std::vector<MonthlyReportRow>& rows);

} // namespace orvane::excel
