#pragma once

// The SAX handler that reads a worksheet part into its Sheet. It reads a
// whole part, or the part around its rows while the rows go elsewhere, or a
// run of rows on their own, so that a big sheet's rows can be read a chunk
// at a time on several threads and joined in order.

#include "excel/xlsx/sheet.h"
#include "excel/xlsx/workbook.h"
#include "excel/xlsx/xml_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::excel::xlsx {

// What cells are read against: the texts they add (inline and formula
// strings), how many shared strings the workbook stores, its number formats
// and its date system. Only `added_strings` is written, so handlers on
// several threads share the rest.
struct SheetReadContext {
    SharedStrings& added_strings;
    std::uint32_t stored_strings = 0;
    const StyleTable& styles;
    bool date1904 = false;
    const LoadLimits& limits;
};

// The element fed in place of a run of rows that is read elsewhere.
constexpr std::string_view ROWS_PLACEHOLDER = "<orvane.rows/>";

class SheetHandler final : public XmlHandler {
  public:
    enum class Scope : std::uint8_t {
        whole_part,
        // The part with its rows taken out: a row where the placeholder is
        // not stops the read, since it belongs to the rows read elsewhere.
        around_rows,
        // Rows wrapped in <worksheet><sheetData>: a row without its number,
        // which follows from the rows before, stops the read, and the cells
        // holding added texts are listed, to be renumbered when joined.
        rows_only,
    };

    SheetHandler(const SheetReadContext& context, Sheet& sheet, Scope scope = Scope::whole_part);

    void start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader& reader) override;
    void end_element(const XmlName& name, XmlReader& reader) override;
    void characters(std::string_view text) override;

    // Around rows: the placeholder fed at byte `offset` was seen where the
    // rows stand, inside sheetData.
    void expect_placeholder_at(std::int64_t offset) { placeholder_offset_ = offset; }
    bool placeholder_seen() const { return placeholder_seen_; }

    // Rows only: (row index, cell index) in the sheet of each cell whose
    // payload indexes `added_strings`.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& added_text_cells() const { return added_text_cells_; }

  private:
    enum class Target : std::uint8_t { value, formula, inline_text };
    enum class CellType : std::uint8_t {
        number,
        shared_string,
        boolean,
        error,
        formula_string,
        inline_string,
        iso_date
    };

    // Where a child of the root lies, for the dimension the writer may insert.
    void note_top_level(const XmlName& name, XmlReader& reader);
    void start_top_level(std::string_view name, const XmlAttributes& attributes, XmlReader& reader);
    void start_row(const XmlAttributes& attributes);
    void start_cell(const XmlAttributes& attributes);
    void start_in_cell(std::string_view name, const XmlAttributes& attributes);
    void begin_collecting(Target target);
    void finish_cell();
    void set_cell_value(Cell& cell);
    void set_text(Cell& cell, CellKind kind, const std::string& text);
    void set_number(Cell& cell, std::string_view text);
    static CellType cell_type(std::string_view t);

    Sheet& sheet_;
    SharedStrings& strings_;
    const std::uint32_t stored_strings_;
    const StyleTable& styles_;
    const LoadLimits& limits_;
    const bool date1904_;
    const Scope scope_;

    int depth_ = 0;
    int foreign_depth_ = 0; // of the extension's element being read past
    bool in_sheet_data_ = false;
    bool in_merge_cells_ = false;
    bool in_cell_ = false;
    bool storing_ = true;
    std::int64_t pending_end_ = -1;
    std::int64_t placeholder_offset_ = -1;
    bool placeholder_seen_ = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> added_text_cells_;

    // The row element read last and the column of the cell read last: where
    // a row or cell without a reference goes, as other readers place it.
    std::uint32_t row_counter_ = 0;
    std::uint32_t column_counter_ = 0;
    Row* row_ = nullptr;

    std::uint32_t cell_row_ = 0;
    std::uint32_t cell_column_ = 0;
    std::uint32_t cell_style_ = 0;
    CellType cell_type_ = CellType::number;
    FormulaKind formula_kind_ = FormulaKind::none;
    Formula formula_;
    bool has_value_ = false;

    bool collecting_ = false;
    Target collect_target_ = Target::value;
    int collect_depth_ = 0;
    int phonetic_depth_ = 0;
    std::string text_;
    std::string value_text_;
    std::string inline_text_;
    std::string formula_text_;
};

// Reads an ISO 8601 date, date-time, time or time span ("2024-01-05",
// "2024-01-05T10:30:00", "10:30:00", "PT30H") into its kind and serial;
// nullopt when it is none of them.
std::optional<CellValue> parse_iso_8601_cell(std::string_view text);

} // namespace orvane::excel::xlsx
