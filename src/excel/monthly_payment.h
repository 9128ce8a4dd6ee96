#pragma once

// The monthly payment and deduction form: one pre-filled row per instructor
// for a target month, read back once the office has typed the amounts.

#include "domain/instructor_record.h"
#include "domain/values.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

namespace monthly_payment {

inline constexpr std::string_view SHEET_NAME = "월지급공제";
inline constexpr std::string_view TITLE = "방과후강사 월 지급·공제 입력양식";
inline constexpr std::uint32_t HEADER_ROW = 4;
inline constexpr std::uint32_t FIRST_DATA_ROW = 5;
inline constexpr std::array<std::string_view, 6> HEADERS = {
    "강사ID", "성명", "강좌", "실제 지급액", "고용보험 공제액", "산재보험 공제액",
};

} // namespace monthly_payment

struct MonthlyPaymentExcelRow {
    std::int64_t instructor_id = 0;
    std::string name;
    std::string course;
    domain::WonAmount gross_payment;
    domain::WonAmount employment_deduction;
    domain::WonAmount industrial_deduction;
};

struct MonthlyPaymentWorkbook {
    domain::YearMonth year_month;
    std::vector<MonthlyPaymentExcelRow> rows; // sheet order
};

// One row per instructor in the order given; replaces a file at
// `output_path` atomically.
void write_monthly_payment_template(const std::filesystem::path& output_path, const domain::YearMonth& target,
                                    const std::vector<domain::InstructorRecord>& instructors);

// ExcelFormatError on the first bad cell or a changed form. Whether ids,
// names and courses still match the register is the caller's to check.
MonthlyPaymentWorkbook parse_monthly_payment_workbook(const std::filesystem::path& path);

} // namespace orvane::excel
