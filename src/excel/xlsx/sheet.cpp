/*
 * Keeps a sheet as rows ordered by number, each with cells ordered by column, and finds both by
 * binary search. A cell's value sits in one 64-bit payload, either the value's own bits or, for
 * text, error and decimal cells, an index into the shared table. Loading only appends and records
 * any disorder in unsorted_; finish_loading has to put that right before lookups or edits can rely
 * on the order. Formulas lie apart in formulas_ under cell_key, while the cell's `formula` tells
 * whether it has one, so edits must keep the two in step.
 */
#include "excel/xlsx/sheet.h"

#include "excel/xlsx/shared_strings.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace orvane::excel::xlsx {

namespace {

Cell empty_cell(std::uint32_t column, std::uint32_t style)
{
    // Checked before the cast below narrows the column to 16 bits, which would otherwise turn a
    // large column into a wrong one.
    if (column == 0 || column > EXCEL_MAX_COLUMN)
        throw std::out_of_range("column outside the sheet");
    return Cell{0, style, static_cast<std::uint16_t>(column), CellKind::empty, FormulaKind::none};
}

} // namespace

// Puts the row in the upper 32 bits and the column in the lower, so row 3, column 2 gives 3 * 2^32
// + 2. finish_loading takes the key apart the same way.
std::uint64_t cell_key(std::uint32_t row, std::uint32_t column)
{
    return (static_cast<std::uint64_t>(row) << 32) | column;
}

Sheet::Sheet(std::string name, SheetSource source, SharedStrings& strings)
    : name_(std::move(name)), source_(std::move(source)), strings_(&strings)
{
}

// Needs rows_ in ascending order, so after an out-of-order load it holds only once finish_loading
// has run. The pointer goes stale when a row is inserted.
const Row* Sheet::find_row(std::uint32_t row) const
{
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                     [](const Row& r, std::uint32_t number) { return r.number < number; });
    return (it != rows_.end() && it->number == row) ? &*it : nullptr;
}

const Cell* Sheet::find_cell(std::uint32_t row, std::uint32_t column) const
{
    const Row* r = find_row(row);
    if (!r)
        return nullptr;
    const auto it = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                                     [](const Cell& c, std::uint32_t col) { return c.column < col; });
    return (it != r->cells.end() && it->column == column) ? &*it : nullptr;
}

CellValue Sheet::value(const Cell& cell) const
{
    switch (cell.kind) {
    case CellKind::empty:
        return {};
    case CellKind::boolean:
        return CellValue::of_boolean(cell.payload != 0);
    case CellKind::integer:
        return CellValue::of_integer(static_cast<std::int64_t>(cell.payload));
    case CellKind::real:
        return CellValue::of_real(std::bit_cast<double>(cell.payload));
    case CellKind::text:
    case CellKind::error:
    case CellKind::decimal:
        // The payload is an index here, and the text is copied out because a view into the table
        // lasts only until the next add.
        return {cell.kind, false, 0, 0, std::string(strings_->at(static_cast<std::uint32_t>(cell.payload)))};
    case CellKind::date_time:
    case CellKind::date:
    case CellKind::time:
    case CellKind::duration:
        return CellValue::of_serial(cell.kind, std::bit_cast<double>(cell.payload));
    }
    return {};
}

// Writes the kind and the one field that belongs to it; the other fields keep whatever an earlier
// cell left in `out`, so a caller must look at the kind first. Assigning into the existing string
// lets its storage be used again from row to row.
void Sheet::read_value(const Cell& cell, CellValue& out) const
{
    out.kind = cell.kind;
    switch (cell.kind) {
    case CellKind::text:
    case CellKind::error:
    case CellKind::decimal:
        out.text.assign(strings_->at(static_cast<std::uint32_t>(cell.payload)));
        return;
    case CellKind::boolean:
        out.boolean = cell.payload != 0;
        return;
    case CellKind::integer:
        out.integer = static_cast<std::int64_t>(cell.payload);
        return;
    case CellKind::empty:
        return;
    case CellKind::real:
    case CellKind::date_time:
    case CellKind::date:
    case CellKind::time:
    case CellKind::duration:
        out.number = std::bit_cast<double>(cell.payload);
        return;
    }
}

void Sheet::read_row_values(const Row& row, std::uint32_t last_column, std::vector<CellValue>& values) const
{
    // Entries kept from the previous row are only marked empty, not rebuilt, so their text buffers
    // survive. Column 1 goes to index 0, and cells past last_column are skipped.
    values.resize(last_column);
    for (CellValue& value : values)
        value.kind = CellKind::empty;
    for (const Cell& cell : row.cells)
        if (cell.column >= 1 && cell.column <= last_column)
            read_value(cell, values[cell.column - 1]);
}

CellValue Sheet::value(std::uint32_t row, std::uint32_t column) const
{
    const Cell* cell = find_cell(row, column);
    return cell ? value(*cell) : CellValue{};
}

std::vector<CellValue> Sheet::row_values(std::uint32_t row, std::uint32_t first_column, std::uint32_t last_column) const
{
    std::vector<CellValue> values;
    // The subtraction below is unsigned and would wrap to a huge size for a reversed range.
    if (last_column < first_column)
        return values;
    values.resize(last_column - first_column + 1);
    if (const Row* r = find_row(row)) {
        for (const Cell& cell : r->cells)
            if (cell.column >= first_column && cell.column <= last_column)
                values[cell.column - first_column] = value(cell);
    }
    return values;
}

std::uint32_t Sheet::style(std::uint32_t row, std::uint32_t column) const
{
    const Cell* cell = find_cell(row, column);
    return cell ? cell->style : 0;
}

FormulaKind Sheet::formula_kind(std::uint32_t row, std::uint32_t column) const
{
    const Cell* cell = find_cell(row, column);
    return cell ? cell->formula : FormulaKind::none;
}

const Formula* Sheet::formula(std::uint32_t row, std::uint32_t column) const
{
    const auto it = formulas_.find(cell_key(row, column));
    return it == formulas_.end() ? nullptr : &it->second;
}

RowProperties Sheet::row_properties(std::uint32_t row) const
{
    const Row* r = find_row(row);
    return r ? r->properties : RowProperties{};
}

// Finds or creates the row while keeping rows_ sorted. Rows added in ascending order take the
// quick path at the end; others are inserted in the middle, which moves the rows behind them. The
// reference lasts until the next row is added.
Row& Sheet::row_at(std::uint32_t row)
{
    if (rows_.empty() || rows_.back().number < row) {
        rows_.push_back(Row{row, {}, std::nullopt, {}, {}});
        return rows_.back();
    }
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                     [](const Row& r, std::uint32_t number) { return r.number < number; });
    if (it != rows_.end() && it->number == row)
        return *it;
    return *rows_.insert(it, Row{row, {}, std::nullopt, {}, {}});
}

// Returns the last row again when the number repeats directly, and otherwise appends without
// searching. A repeat further apart, as in 5, 6, 5, has to step down somewhere, so the comparison
// with the last row is enough to set unsorted_.
Row& Sheet::row_for_loading(std::uint32_t row)
{
    if (rows_.empty() || rows_.back().number != row) {
        // Read before the push, after which back() is the new, empty row.
        const std::size_t width = rows_.empty() ? 0 : rows_.back().cells.size();
        if (!rows_.empty() && rows_.back().number > row)
            unsorted_ = true;
        rows_.push_back(Row{row, {}, std::nullopt, {}, {}});
        // Rows of a sheet tend to be as wide as the one before.
        rows_.back().cells.reserve(width);
    }
    return rows_.back();
}

Cell& Sheet::cell_for_loading(Row& row, std::uint32_t column)
{
    // Equal columns count as disorder too, so that finish_loading gets to drop the earlier of two
    // cells at one place.
    if (!row.cells.empty() && row.cells.back().column >= column)
        unsorted_ = true;
    row.cells.push_back(empty_cell(column, 0));
    return row.cells.back();
}

namespace {

bool has_properties(const Row& row)
{
    return row.properties.height || row.properties.hidden || row.style || !row.other_attributes.empty();
}

// Sorts by column and keeps the last of cells that share one, as
// spreadsheet programs read a repeated cell.
void settle_cells(std::vector<Cell>& cells)
{
    // Stability keeps cells of one column in the order they were read: columns 3, 1, 3 become 1,
    // 3, 3, and the loop then overwrites the first 3 with the second.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.column < b.column; });
    std::vector<Cell> kept;
    kept.reserve(cells.size());
    for (const Cell& cell : cells) {
        if (!kept.empty() && kept.back().column == cell.column)
            kept.back() = cell;
        else
            kept.push_back(cell);
    }
    cells = std::move(kept);
}

} // namespace

void Sheet::finish_loading()
{
    // A part already in order, the usual case, costs nothing more.
    if (!unsorted_)
        return;
    unsorted_ = false;
    // Must be stable as well, so that the parts of a repeated row are merged in the order they
    // were read.
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.number < b.number; });
    std::vector<Row> merged;
    merged.reserve(rows_.size());
    for (Row& row : rows_) {
        if (merged.empty() || merged.back().number != row.number) {
            merged.push_back(std::move(row));
            continue;
        }
        Row& into = merged.back();
        // A repeated row that carries no properties leaves the earlier ones alone; one that has
        // some replaces the whole set.
        if (has_properties(row)) {
            into.properties = row.properties;
            into.style = row.style;
            into.other_attributes = std::move(row.other_attributes);
        }
        // Appended behind the earlier cells, so settle_cells lets the later cell win where columns
        // coincide.
        into.cells.insert(into.cells.end(), row.cells.begin(), row.cells.end());
    }
    rows_ = std::move(merged);
    for (Row& row : rows_)
        settle_cells(row.cells);
    // A repeated cell may have replaced one that held a formula.
    for (auto it = formulas_.begin(); it != formulas_.end();) {
        // The lookup works only now that rows and cells are sorted. The second cast drops the
        // row's half of the key.
        const Cell* cell =
            find_cell(static_cast<std::uint32_t>(it->first >> 32), static_cast<std::uint32_t>(it->first));
        it = (cell && cell->formula != FormulaKind::none) ? std::next(it) : formulas_.erase(it);
    }
}

// Finds or creates the cell for an edit. A new one starts empty with its row's style, or 0 where
// the row has none, and widens the used area; an existing one is returned untouched. The reference
// lasts until a cell or row is inserted.
Cell& Sheet::cell_at(std::uint32_t row, std::uint32_t column)
{
    Row& r = row_at(row);
    const auto it = std::lower_bound(r.cells.begin(), r.cells.end(), column,
                                     [](const Cell& c, std::uint32_t col) { return c.column < col; });
    if (it != r.cells.end() && it->column == column)
        return *it;
    const Cell cell = empty_cell(column, r.style.value_or(0));
    note_used(row, column);
    return *r.cells.insert(it, cell);
}

Cell* Sheet::mutable_cell(std::uint32_t row, std::uint32_t column)
{
    // The cast is sound because this method is not const, so the cells found are not const either.
    return const_cast<Cell*>(find_cell(row, column));
}

// Joins the rows of a chunk read separately. Payloads are taken over as they are, so text indexes
// must already refer to this sheet's table; RowChunkRead::join shifts them beforehand.
bool Sheet::append_loaded(Sheet&& later)
{
    // Refuses before anything is changed. A row number equal to the last one here is refused too,
    // as one row split over both sheets would need merging.
    if (!later.rows_.empty() && !rows_.empty() && later.rows_.front().number <= rows_.back().number)
        return false;
    max_row_ = std::max(max_row_, later.max_row_);
    max_column_ = std::max(max_column_, later.max_column_);
    unsorted_ = unsorted_ || later.unsorted_;
    exceeded_limits_ = exceeded_limits_ || later.exceeded_limits_;
    if (rows_.empty()) {
        rows_ = std::move(later.rows_);
    } else {
        rows_.insert(rows_.end(), std::make_move_iterator(later.rows_.begin()),
                     std::make_move_iterator(later.rows_.end()));
    }
    // A cell may name a row other than its own, so a later formula can stand
    // where an earlier one did; the later one wins, as in one pass.
    if (formulas_.empty()) {
        formulas_ = std::move(later.formulas_);
    } else {
        for (auto& [key, formula] : later.formulas_)
            formulas_.insert_or_assign(key, std::move(formula));
    }
    // Moving the elements out leaves the old containers holding emptied rows and formulas, so they
    // are cleared.
    later.rows_.clear();
    later.formulas_.clear();
    return true;
}

void Sheet::note_used(std::uint32_t row, std::uint32_t column)
{
    max_row_ = std::max(max_row_, row);
    max_column_ = std::max(max_column_, column);
}

void Sheet::add_merged_range(const CellRange& range)
{
    merged_.push_back(range);
    // A merged range counts as used even where it has no cells of its own.
    note_used(range.last_row, range.last_column);
}

// Stores the formula only; the cell's `formula` kind is not set here, and a formula already at
// that place is replaced.
void Sheet::add_formula(std::uint32_t row, std::uint32_t column, Formula formula)
{
    formulas_[cell_key(row, column)] = std::move(formula);
}

void Sheet::set_value(std::uint32_t row, std::uint32_t column, const CellValue& value)
{
    Cell& cell = cell_at(row, column);
    modified_ = true;
    // A plain value replaces the formula, so the stored entry and the cell's mark go together.
    if (cell.formula != FormulaKind::none) {
        formulas_.erase(cell_key(row, column));
        cell.formula = FormulaKind::none;
    }
    cell.kind = value.kind;
    switch (value.kind) {
    case CellKind::empty:
        cell.payload = 0;
        break;
    case CellKind::boolean:
        cell.payload = value.boolean ? 1 : 0;
        break;
    case CellKind::integer:
        cell.payload = static_cast<std::uint64_t>(value.integer);
        break;
    case CellKind::text:
    case CellKind::error:
    case CellKind::decimal:
        // Adds a new entry on every call and never rewrites the old one, which other cells may
        // still refer to.
        cell.payload = strings_->add(value.text);
        break;
    case CellKind::real:
    case CellKind::date_time:
    case CellKind::date:
    case CellKind::time:
    case CellKind::duration:
        cell.payload = std::bit_cast<std::uint64_t>(value.number);
        break;
    }
}

// Does nothing where no cell exists, since set_value would create one. An existing cell stays in
// place, empty, and keeps its style.
void Sheet::clear_value(std::uint32_t row, std::uint32_t column)
{
    if (mutable_cell(row, column))
        set_value(row, column, CellValue{});
}

// Creates an empty cell where there is none, so that the style has somewhere to stay.
void Sheet::set_style(std::uint32_t row, std::uint32_t column, std::uint32_t style)
{
    cell_at(row, column).style = style;
    modified_ = true;
}

void Sheet::set_row_properties(std::uint32_t row, const RowProperties& properties)
{
    row_at(row).properties = properties;
    modified_ = true;
}

} // namespace orvane::excel::xlsx
