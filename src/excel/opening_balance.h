#pragma once

// The opening-balance form: one pre-filled row per instructor, where the
// office types what each instructor still owed (positive) or had overpaid
// (negative) at the end of the month before the program took over.

#include "domain/instructor_record.h"
#include "domain/values.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel {

namespace opening_balance {

inline constexpr std::string_view SHEET_NAME = "기초잔액";
inline constexpr std::string_view TITLE = "방과후강사 보험 기초잔액 양식";
inline constexpr std::uint32_t FIRST_DATA_ROW = 4;
inline constexpr std::array<std::string_view, 8> HEADERS = {
    "강사ID", "성명", "생년월일", "강좌", "상태", "기준월", "고용 기초잔액", "산재 기초잔액",
};

} // namespace opening_balance

struct OpeningBalanceExcelRow {
    std::int64_t source_row_number = 0;
    std::int64_t instructor_id = 0;
    std::string name;
    std::string birth_date;
    std::string course;
    std::string status;
    domain::YearMonth as_of_month;
    std::int64_t employment_balance = 0; // signed won
    std::int64_t industrial_balance = 0; // signed won
};

// One row per instructor in the order given; replaces a file at
// `output_path` atomically.
void write_opening_balance_template(const std::filesystem::path& output_path,
                                    const std::vector<domain::InstructorRecord>& instructors);

// Rows with a month or a balance, in sheet order. ExcelFormatError on the
// first bad cell or a changed form.
std::vector<OpeningBalanceExcelRow> parse_opening_balance_workbook(const std::filesystem::path& path);

} // namespace orvane::excel
