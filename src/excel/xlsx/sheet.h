#pragma once

// One sheet of a loaded workbook: its cells row by row, merged ranges, row
// properties and used range, plus where it came from in the package so that
// saving can rewrite its cells and keep everything else.

#include "excel/xlsx/cell_reference.h"
#include "excel/xlsx/cell_value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvane::excel::xlsx {

class SharedStrings;

// A cell as stored: 16 bytes whatever it holds, so that a notice of a hundred
// thousand rows stays small. `payload` holds an integer or boolean, a
// number's bits, or an index into the shared strings, by `kind`. Columns
// never pass Excel's 16,384, which the reader and the editor enforce.
struct Cell {
    std::uint64_t payload = 0;
    std::uint32_t style = 0;
    std::uint16_t column = 0;
    CellKind kind = CellKind::empty;
    FormulaKind formula = FormulaKind::none;
};

// A formula's text and attributes, kept so that a saved sheet still has it.
struct Formula {
    FormulaKind kind = FormulaKind::ordinary;
    std::string text;
    std::string reference;    // "ref" of a shared or array formula
    std::string shared_index; // "si" of a shared formula
};

struct RowProperties {
    std::optional<double> height; // points
    bool custom_height = false;
    bool hidden = false;
};

struct Row {
    std::uint32_t number = 0;
    RowProperties properties;
    std::optional<std::uint32_t> style; // a row-wide style (customFormat)
    std::string other_attributes;       // attributes we do not model, as written
    std::vector<Cell> cells;            // ascending column
};

// How an element that saving writes anew was named in its part: the prefix
// of its name and the namespace declarations of its own start tag, so that
// what replaces it (children included) sits in the same namespace.
struct ElementName {
    std::string prefix;       // "" when unprefixed
    std::string declarations; // ` xmlns:x="..."` pairs as written
};

// Where the sheet's part lies and which byte ranges of it saving rewrites.
struct SheetSource {
    std::string part_name;
    bool is_worksheet = true;
    bool utf8 = true;
    std::int64_t sheet_data_begin = -1;
    std::int64_t sheet_data_end = -1;
    std::int64_t dimension_begin = -1;
    std::int64_t dimension_end = -1;
    std::int64_t dimension_insert_at = -1; // where a missing dimension element goes
    ElementName sheet_data_name;
    ElementName dimension_name;            // a missing one takes the root element's prefix
    std::uint64_t shared_string_cells = 0; // cells stored as shared-string references
};

class Sheet {
  public:
    Sheet(std::string name, SheetSource source, SharedStrings& strings);

    const std::string& name() const { return name_; }
    const SheetSource& source() const { return source_; }

    // Highest used row and column, counting every cell present (styled empty
    // ones included) and every cell a merged range covers; 1 x 1 when empty.
    std::uint32_t max_row() const { return max_row_ ? max_row_ : 1; }
    std::uint32_t max_column() const { return max_column_ ? max_column_ : 1; }

    bool has_formula() const { return !formulas_.empty(); }
    // Loading stopped keeping cells once the sheet went past the caller's
    // limits; max_row / max_column still tell how far it went.
    bool exceeded_limits() const { return exceeded_limits_; }
    bool modified() const { return modified_; }

    const std::vector<Row>& rows() const { return rows_; }
    const Row* find_row(std::uint32_t row) const;
    const Cell* find_cell(std::uint32_t row, std::uint32_t column) const;
    CellValue value(const Cell& cell) const;
    CellValue value(std::uint32_t row, std::uint32_t column) const;
    // Values of columns first..last of a row, empty where no cell is.
    std::vector<CellValue> row_values(std::uint32_t row, std::uint32_t first_column, std::uint32_t last_column) const;
    // For scans over many rows: the values of columns 1..last of `row`
    // written into `values`, reusing what it already holds (only the
    // fields of each value's kind are meaningful).
    void read_row_values(const Row& row, std::uint32_t last_column, std::vector<CellValue>& values) const;
    void read_value(const Cell& cell, CellValue& out) const;
    std::uint32_t style(std::uint32_t row, std::uint32_t column) const;
    FormulaKind formula_kind(std::uint32_t row, std::uint32_t column) const;
    const Formula* formula(std::uint32_t row, std::uint32_t column) const;

    const std::vector<CellRange>& merged_ranges() const { return merged_; }
    RowProperties row_properties(std::uint32_t row) const;

    // Edits. Setting a value keeps the cell's style (a new cell takes the
    // row's style when the row has one) and drops any formula of the cell.
    void set_value(std::uint32_t row, std::uint32_t column, const CellValue& value);
    void clear_value(std::uint32_t row, std::uint32_t column);
    void set_style(std::uint32_t row, std::uint32_t column, std::uint32_t style);
    void set_row_properties(std::uint32_t row, const RowProperties& properties);

    // Building, for the reader. Rows and cells are appended as they come;
    // finish_loading puts out-of-order ones in place once, so that a part
    // written backwards costs a sort, not a quadratic run of inserts.
    Row& row_for_loading(std::uint32_t row);
    Cell& cell_for_loading(Row& row, std::uint32_t column);
    void finish_loading();
    void note_used(std::uint32_t row, std::uint32_t column);
    void add_merged_range(const CellRange& range);
    void add_formula(std::uint32_t row, std::uint32_t column, Formula formula);
    void mark_exceeded_limits() { exceeded_limits_ = true; }
    // Joins a sheet read from the rows that follow this one's: its rows,
    // formulas, used range and limits. Returns false, changing nothing, when
    // its first row does not come after this sheet's last, as the rows of
    // one part read in one pass would join differently.
    bool append_loaded(Sheet&& later);
    SheetSource& source_for_loading() { return source_; }
    std::vector<Row>& rows_for_loading() { return rows_; }

    const std::unordered_map<std::uint64_t, Formula>& formulas() const { return formulas_; }

  private:
    Row& row_at(std::uint32_t row);
    Cell& cell_at(std::uint32_t row, std::uint32_t column);
    Cell* mutable_cell(std::uint32_t row, std::uint32_t column);

    std::string name_;
    SheetSource source_;
    SharedStrings* strings_;
    std::vector<Row> rows_;
    std::vector<CellRange> merged_;
    std::unordered_map<std::uint64_t, Formula> formulas_;
    std::uint32_t max_row_ = 0;
    std::uint32_t max_column_ = 0;
    bool exceeded_limits_ = false;
    bool modified_ = false;
    bool unsorted_ = false;
};

std::uint64_t cell_key(std::uint32_t row, std::uint32_t column);

} // namespace orvane::excel::xlsx
