#pragma once

// Fixture workbooks for the report and form tests, written with libxlsxwriter
// cell by cell: any sheet name, value kind, merge, style and row setting, so
// a test can build exactly the altered form it needs.

#include "excel/xlsx/cell_reference.h"
#include "support/coded_errors.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane::testing {

struct FixtureDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

using FixtureValue = std::variant<std::monostate, std::string, double, bool, FixtureDate>;

struct FixtureStyle {
    bool bold = false;
    std::optional<std::uint32_t> fill; // 0xRRGGBB
    std::string number_format;         // "" for General
    bool border = false;
};

struct FixtureCell {
    std::uint32_t row = 0; // 1-based
    std::uint32_t column = 0;
    FixtureValue value;
    std::optional<FixtureStyle> style;
};

struct FixtureRow {
    std::optional<double> height;
    bool hidden = false;
};

struct FixtureSheet {
    std::string name = "sheet";
    std::vector<FixtureCell> cells;
    std::vector<excel::xlsx::CellRange> merges; // their first cell's value comes from `cells`
    std::map<std::uint32_t, FixtureRow> rows;

    // Sets (or replaces) the value of a cell, keeping a style it was given.
    FixtureSheet& set(std::uint32_t row, std::uint32_t column, FixtureValue value);
    FixtureSheet& style(std::uint32_t row, std::uint32_t column, FixtureStyle style);
    // Sets columns A, B, ... of `row` to `texts`.
    FixtureSheet& set_row(std::uint32_t row, const std::vector<std::string>& texts);
};

void write_fixture(const std::filesystem::path& path, const std::vector<FixtureSheet>& sheets);
void write_fixture(const std::filesystem::path& path, const FixtureSheet& sheet);

} // namespace orvane::testing
