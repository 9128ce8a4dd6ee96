#pragma once

// The instructor bulk-registration form: a blank workbook the office fills
// with new instructors, and its reader. The reader also takes the older form
// that had no contract-start column.

#include "common/dates.h"
#include "domain/entities.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

namespace instructor_bulk {

inline constexpr std::string_view SHEET_NAME = "강사일괄등록";
inline constexpr std::string_view TITLE = "방과후강사 일괄등록 양식";
inline constexpr std::uint32_t FIRST_DATA_ROW = 4;
inline constexpr std::array<std::string_view, 6> HEADERS = {
    "성명", "주민등록번호", "강좌", "직종부호", "노무제공자 취득일", "계약 시작일",
};
// The older form: the first five headers, no contract-start column.
inline constexpr std::array<std::string_view, 5> LEGACY_HEADERS = {
    HEADERS[0], HEADERS[1], HEADERS[2], HEADERS[3], HEADERS[4],
};

} // namespace instructor_bulk

struct InstructorBulkRow {
    std::int64_t source_row_number = 0; // the sheet row
    std::string name;
    std::string resident_number; // "######-#######"
    std::string course;
    domain::OccupationCode occupation_code = domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    std::optional<Date> qualification_date; // always absent for 981
    Date contract_start;
};

// The blank form; replaces a file at `output_path` atomically.
void write_instructor_bulk_template(const std::filesystem::path& output_path);

// The filled form's rows in sheet order. ExcelFormatError on the first bad
// cell or a changed form.
std::vector<InstructorBulkRow> parse_instructor_bulk_workbook(const std::filesystem::path& path);

} // namespace orvane::excel
