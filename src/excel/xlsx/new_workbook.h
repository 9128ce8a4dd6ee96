#pragma once

// New workbooks (forms, summaries, statements) described as plain records
// and written through libxlsxwriter. Text cells are always written as text:
// a text beginning with "=" never becomes a formula.

#include "excel/xlsx/cell_reference.h"
#include "excel/xlsx/workbook_scratch.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane::excel::xlsx {

enum class HorizontalAlignment : std::uint8_t { general, left, center, right };
enum class VerticalAlignment : std::uint8_t { bottom, top, center };

struct CellFormat {
    bool bold = false;
    std::optional<std::uint32_t> font_color; // 0xRRGGBB
    std::optional<double> font_size;         // points
    std::optional<std::uint32_t> fill_color; // solid fill, 0xRRGGBB
    HorizontalAlignment horizontal = HorizontalAlignment::general;
    VerticalAlignment vertical = VerticalAlignment::bottom;
    bool wrap = false;
    std::string number_format; // "" for General, "@" for text, "#,##0"

    friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

using FormatId = std::size_t;

struct NewCell {
    std::uint32_t row = 0;    // 1-based
    std::uint32_t column = 0; // 1-based
    std::variant<std::monostate, std::string, double> value;
    std::optional<FormatId> format;
};

struct NewMerge {
    CellRange range;
    std::string text;
    std::optional<FormatId> format;
};

struct ColumnSetting {
    double width = 0; // characters
    std::optional<FormatId> format;
};

struct NewSheet {
    std::string name;
    std::vector<NewCell> cells;
    std::vector<NewMerge> merges;
    std::map<std::uint32_t, ColumnSetting> columns;
    std::map<std::uint32_t, double> row_heights; // points
    std::optional<CellReference> frozen_at;      // the first cell that scrolls
    std::optional<CellRange> auto_filter;

    void set_text(std::uint32_t row, std::uint32_t column, std::string text, std::optional<FormatId> format = {});
    // Whole won amounts and counts; exact up to 2^53.
    void set_number(std::uint32_t row, std::uint32_t column, std::int64_t value, std::optional<FormatId> format = {});
    void set_blank(std::uint32_t row, std::uint32_t column, FormatId format);
    void merge(const CellRange& range, std::string text, std::optional<FormatId> format = {});
    void set_column(std::uint32_t column, double width, std::optional<FormatId> format = {});
    void set_row_height(std::uint32_t row, double height) { row_heights[row] = height; }
    void freeze_panes_at(std::uint32_t row, std::uint32_t column) { frozen_at = CellReference{row, column}; }
    void set_auto_filter(const CellRange& range) { auto_filter = range; }
};

struct NewWorkbook {
    std::vector<CellFormat> formats;
    std::vector<NewSheet> sheets;

    // The id of an equal format when there is one, else of the added one.
    FormatId add_format(const CellFormat& format);
    NewSheet& add_sheet(std::string name);
};

// Writes the workbook to `path` (replacing a file there), its parts first
// into `scratch`. Throws XlsxError.
void write_new_workbook(const NewWorkbook& workbook, const std::filesystem::path& path, const WorkbookScratch& scratch);

} // namespace orvane::excel::xlsx
