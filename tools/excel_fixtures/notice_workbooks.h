#pragma once

// Notice workbooks shaped like the agency's downloads, as editable plain
// values, for tests, the benchmark and the fuzzer's seeds.

#include "excel/xlsx/cell_reference.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace orvane::fixtures {

// A date as Excel stores it: a serial day number under a date format.
struct FixtureSerialDate {
    double serial = 0;
};

using FixtureValue = std::variant<std::monostate, std::string, std::int64_t, double, FixtureSerialDate>;
using FixtureRow = std::vector<FixtureValue>;

struct FixtureSheet {
    std::string name = "sheet";
    std::vector<FixtureRow> rows; // row 1 first
    std::vector<excel::xlsx::CellRange> merges;
};

// Writes the sheets through the new-workbook writer (numbers as numbers,
// texts as texts, dates as numbers under "yyyy-mm-dd", merged ranges as
// given).
void write_fixture_workbook(const std::filesystem::path& path, const std::vector<FixtureSheet>& sheets);

// Two header rows with the premium groups merged over their four columns in
// row 1, `workers` worker rows and a total row ("합계" in column B) that
// declares the right totals.
FixtureSheet employment_notice_sheet(std::size_t workers);
// One header row, `workers` worker rows and a right total row.
FixtureSheet industrial_notice_sheet(std::size_t workers);

// Swaps two columns of every row (1-based).
void swap_columns(FixtureSheet& sheet, std::size_t a, std::size_t b);

} // namespace orvane::fixtures
