/*
 * Turns in-memory sheet descriptions into a real .xlsx file through libxlsxwriter. Tests fill a
 * FixtureSheet with chained setters, which find or append cells in a flat vector; write_fixture
 * then opens one workbook, writes the sheets in the order given and closes it, and that close is
 * what produces the file. Coordinates stay 1-based in the fixtures and become zero-based just
 * where they are handed to the library.
 */
#include "workbook_fixture.h"

#include "common/coded_error.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <stdexcept>

namespace orvane::testing {

namespace {

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(lxw_strerror(error));
}

// Searches linearly, so setters that go through here keep one cell per position; an absent cell is
// appended with no value and no style. The reference points into the vector and a later append may
// invalidate it, so callers use it at once.
FixtureCell& cell_at(FixtureSheet& sheet, std::uint32_t row, std::uint32_t column)
{
    const auto found = std::find_if(sheet.cells.begin(), sheet.cells.end(),
                                    [&](const FixtureCell& c) { return c.row == row && c.column == column; });
    if (found != sheet.cells.end())
        return *found;
    return sheet.cells.emplace_back(FixtureCell{row, column, {}, {}});
}

lxw_format* make_format(lxw_workbook* book, const std::optional<FixtureStyle>& style, bool is_date)
{
    // A null format means the library's default. A date still gets a format without any style,
    // because a spreadsheet stores dates as plain numbers and would otherwise show a number.
    if (!style && !is_date)
        return nullptr;
    lxw_format* format = workbook_add_format(book);
    if (style && style->bold)
        format_set_bold(format);
    if (style && style->fill) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, *style->fill);
    }
    if (style && style->border)
        format_set_border(format, LXW_BORDER_THIN);
    // An explicit number format wins over the date default; a date cell styled as bold alone still
    // gets yyyy-mm-dd.
    if (style && !style->number_format.empty())
        format_set_num_format(format, style->number_format.c_str());
    else if (is_date)
        format_set_num_format(format, "yyyy-mm-dd");
    return format;
}

void write_sheet(lxw_workbook* book, const FixtureSheet& fixture)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book, fixture.name.c_str());
    if (!sheet)
        throw std::runtime_error("sheet not added");
    for (const auto& [row, options] : fixture.rows) {
        lxw_row_col_options row_options{};
        row_options.hidden = options.hidden ? 1 : 0;
        check(
            worksheet_set_row_opt(sheet, row - 1, options.height.value_or(LXW_DEF_ROW_HEIGHT), nullptr, &row_options));
    }
    // The first cell of a merge is left to worksheet_merge_range below, which writes that cell
    // itself along with the range.
    const auto is_merge_anchor = [&](const FixtureCell& cell) {
        return std::any_of(fixture.merges.begin(), fixture.merges.end(), [&](const auto& range) {
            return range.first_row == cell.row && range.first_column == cell.column;
        });
    };
    for (const FixtureCell& cell : fixture.cells) {
        if (is_merge_anchor(cell))
            continue;
        const lxw_row_t row = cell.row - 1;
        const lxw_col_t column = static_cast<lxw_col_t>(cell.column - 1);
        lxw_format* format = make_format(book, cell.style, std::holds_alternative<FixtureDate>(cell.value));
        if (const auto* text = std::get_if<std::string>(&cell.value))
            check(worksheet_write_string(sheet, row, column, text->c_str(), format));
        else if (const auto* number = std::get_if<double>(&cell.value))
            check(worksheet_write_number(sheet, row, column, *number, format));
        else if (const auto* flag = std::get_if<bool>(&cell.value))
            check(worksheet_write_boolean(sheet, row, column, *flag ? 1 : 0, format));
        else if (const auto* date = std::get_if<FixtureDate>(&cell.value)) {
            lxw_datetime value{date->year, date->month, date->day, 0, 0, 0};
            check(worksheet_write_datetime(sheet, row, column, &value, format));
        } else if (format)
            check(worksheet_write_blank(sheet, row, column, format));
    }
    for (const auto& range : fixture.merges) {
        std::string text;
        std::optional<FixtureStyle> style;
        for (const FixtureCell& cell : fixture.cells)
            if (cell.row == range.first_row && cell.column == range.first_column) {
                if (const auto* value = std::get_if<std::string>(&cell.value))
                    text = *value;
                style = cell.style;
            }
        // A merge of A1:D2, held as rows 1 to 2 and columns 1 to 4, is passed as 0, 0, 1, 3.
        check(worksheet_merge_range(sheet, range.first_row - 1, static_cast<lxw_col_t>(range.first_column - 1),
                                    range.last_row - 1, static_cast<lxw_col_t>(range.last_column - 1), text.c_str(),
                                    make_format(book, style, false)));
    }
}

} // namespace

FixtureSheet& FixtureSheet::set(std::uint32_t row, std::uint32_t column, FixtureValue value)
{
    cell_at(*this, row, column).value = std::move(value);
    return *this;
}

FixtureSheet& FixtureSheet::style(std::uint32_t row, std::uint32_t column, FixtureStyle style)
{
    cell_at(*this, row, column).style = std::move(style);
    return *this;
}

FixtureSheet& FixtureSheet::set_row(std::uint32_t row, const std::vector<std::string>& texts)
{
    for (std::uint32_t column = 1; column <= texts.size(); ++column)
        set(row, column, texts[column - 1]);
    return *this;
}

void write_fixture(const std::filesystem::path& path, const std::vector<FixtureSheet>& sheets)
{
    lxw_workbook* book = workbook_new(path.string().c_str());
    if (!book)
        throw std::runtime_error("workbook not created");
    try {
        for (const FixtureSheet& sheet : sheets)
            write_sheet(book, sheet);
    } catch (...) {
        // Closing releases the book even after a failure. Its result is dropped so that the first
        // exception reaches the caller.
        workbook_close(book);
        throw;
    }
    // The file is written here, so an unwritable path shows up only in this result. The call stays
    // outside the try block, or a failed close would lead to a second close of a freed book.
    check(workbook_close(book));
}

void write_fixture(const std::filesystem::path& path, const FixtureSheet& sheet)
{
    write_fixture(path, std::vector<FixtureSheet>{sheet});
}

} // namespace orvane::testing
