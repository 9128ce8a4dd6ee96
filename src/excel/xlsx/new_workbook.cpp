/*
 * Turns a recorded NewWorkbook into an xlsx file through libxlsxwriter. The NewSheet and
 * NewWorkbook methods only append to or overwrite plain records; rows, columns and format ids are
 * checked when write_new_workbook replays them into the library. Formats are created first, in
 * record order, so that a FormatId is an index into the created list, then each sheet is written
 * in turn. The file is complete only once the book is closed, and an XlsxError or DiskError thrown
 * on the way closes it too.
 */
#include "excel/xlsx/new_workbook.h"

#include "excel/xlsx/workbook.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/narrow_path.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace orvane::excel::xlsx {

namespace {

// Above 2^53 a double can no longer hold every whole number: 9007199254740993 would be stored as
// 9007199254740992.
constexpr std::int64_t LARGEST_EXACT_NUMBER = std::int64_t{1} << 53;

// Records count rows from 1, the library from 0, so row 1 becomes 0. Zero has to be refused before
// the subtraction, which would wrap it to 4294967295.
lxw_row_t to_row(std::uint32_t row)
{
    if (row == 0 || row > EXCEL_MAX_ROW)
        throw XlsxError("row out of range");
    return row - 1;
}

// The range is checked before the cast because lxw_col_t is narrower than the record's column:
// 65537 would otherwise silently become column 0.
lxw_col_t to_column(std::uint32_t column)
{
    if (column == 0 || column > EXCEL_MAX_COLUMN)
        throw XlsxError("column out of range");
    return static_cast<lxw_col_t>(column - 1);
}

void check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw XlsxError(lxw_strerror(error));
}

uint8_t horizontal(HorizontalAlignment alignment)
{
    switch (alignment) {
    case HorizontalAlignment::left:
        return LXW_ALIGN_LEFT;
    case HorizontalAlignment::center:
        return LXW_ALIGN_CENTER;
    case HorizontalAlignment::right:
        return LXW_ALIGN_RIGHT;
    case HorizontalAlignment::general:
        break;
    }
    return LXW_ALIGN_NONE;
}

uint8_t vertical(VerticalAlignment alignment)
{
    switch (alignment) {
    case VerticalAlignment::top:
        return LXW_ALIGN_VERTICAL_TOP;
    case VerticalAlignment::center:
        return LXW_ALIGN_VERTICAL_CENTER;
    case VerticalAlignment::bottom:
        break;
    }
    return LXW_ALIGN_VERTICAL_BOTTOM;
}

// The workbook owns the returned format and frees it when it is closed, so the pointer must not be
// used after that. Settings left at their default are not passed on, and the library's own
// defaults stand.
lxw_format* make_format(lxw_workbook* book, const CellFormat& wanted)
{
    lxw_format* format = workbook_add_format(book);
    if (!format)
        throw XlsxError("format not created");
    if (wanted.bold)
        format_set_bold(format);
    if (wanted.font_color)
        format_set_font_color(format, static_cast<lxw_color_t>(*wanted.font_color));
    if (wanted.font_size)
        format_set_font_size(format, *wanted.font_size);
    if (wanted.fill_color) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, static_cast<lxw_color_t>(*wanted.fill_color));
    }
    if (wanted.horizontal != HorizontalAlignment::general)
        format_set_align(format, horizontal(wanted.horizontal));
    if (wanted.vertical != VerticalAlignment::bottom)
        format_set_align(format, vertical(wanted.vertical));
    if (wanted.wrap)
        format_set_text_wrap(format);
    if (!wanted.number_format.empty())
        format_set_num_format(format, wanted.number_format.c_str());
    return format;
}

// Closes the libxlsxwriter workbook (which writes the file) exactly once.
class BookCloser {
  public:
    explicit BookCloser(lxw_workbook* book) : book_(book) {}
    // Runs the close on an exception's way out, since closing is also what frees the library's
    // workbook. Its result is dropped here; only close() reports a failure.
    ~BookCloser()
    {
        if (book_)
            workbook_close(book_);
    }
    BookCloser(const BookCloser&) = delete;
    BookCloser& operator=(const BookCloser&) = delete;

    // The library writes with the C stream functions and keeps no error of
    // the system's; what errno holds after a failed close tells a full disk
    // or a folder it may not write from a workbook it could not make.
    void close()
    {
        lxw_workbook* book = book_;
        // Cleared before the closing, so that the destructor does not close the freed book again
        // when a throw follows.
        book_ = nullptr;
        // A successful call need not reset errno, so a value left by earlier work could pass for
        // the reason of this failure.
        errno = 0;
        const lxw_error result = workbook_close(book);
        // Copied at once, before another call can change errno.
        const int system_error = errno;
        if (result != LXW_NO_ERROR) {
            if (const auto fault = platform::disk_fault_of(std::error_code(system_error, std::generic_category())))
                throw DiskError(*fault);
        }
        check(result);
    }

  private:
    lxw_workbook* book_;
};

void write_sheet(lxw_worksheet* sheet, const NewSheet& wanted, const std::vector<lxw_format*>& formats)
{
    // A null format means the library's default. An id past the end, such as one taken from a
    // workbook with more formats, throws instead of reading outside the list.
    const auto format_of = [&](const std::optional<FormatId>& id) -> lxw_format* {
        if (!id)
            return nullptr;
        if (*id >= formats.size())
            throw XlsxError("format unknown");
        return formats[*id];
    };
    for (const auto& [column, setting] : wanted.columns)
        check(worksheet_set_column(sheet, to_column(column), to_column(column), setting.width,
                                   format_of(setting.format)));
    for (const auto& [row, height] : wanted.row_heights)
        check(worksheet_set_row(sheet, to_row(row), height, nullptr));
    // A cell with neither value nor format writes nothing. Cells go in list order, so of two at
    // the same place the later one stands.
    for (const NewCell& cell : wanted.cells) {
        lxw_format* format = format_of(cell.format);
        const lxw_row_t row = to_row(cell.row);
        const lxw_col_t column = to_column(cell.column);
        if (const auto* text = std::get_if<std::string>(&cell.value))
            check(worksheet_write_string(sheet, row, column, text->c_str(), format));
        else if (const auto* number = std::get_if<double>(&cell.value))
            check(worksheet_write_number(sheet, row, column, *number, format));
        else if (format)
            check(worksheet_write_blank(sheet, row, column, format));
    }
    // Merges follow the cells because the library writes the merge's text into the first cell and,
    // given a format, blanks into the others, replacing what was written there. It refuses a range
    // of a single cell, which check turns into an XlsxError.
    for (const NewMerge& merge : wanted.merges)
        check(worksheet_merge_range(sheet, to_row(merge.range.first_row), to_column(merge.range.first_column),
                                    to_row(merge.range.last_row), to_column(merge.range.last_column),
                                    merge.text.c_str(), format_of(merge.format)));
    // Freezing at row 2, column 1 passes (1, 0): the first row stays in view and no column does.
    if (wanted.frozen_at)
        worksheet_freeze_panes(sheet, to_row(wanted.frozen_at->row), to_column(wanted.frozen_at->column));
    if (wanted.auto_filter)
        check(worksheet_autofilter(sheet, to_row(wanted.auto_filter->first_row),
                                   to_column(wanted.auto_filter->first_column), to_row(wanted.auto_filter->last_row),
                                   to_column(wanted.auto_filter->last_column)));
}

// libxlsxwriter takes the name as the C runtime's fopen reads it. It
// writes every part to a temporary file before it zips them; those go in
// `scratch_folder` when it has a narrow name. Only a folder without one
// leaves them to the system's temporary folder, which happens on Windows
// alone, where libxlsxwriter's part files are deleted by the system when
// they are closed, a killed process's among them.
void write_under_narrow_name(const NewWorkbook& workbook, const std::string& name,
                             std::optional<std::string> scratch_folder)
{
    lxw_workbook_options options{};
    if (scratch_folder)
        options.tmpdir = scratch_folder->data();
    lxw_workbook* book = workbook_new_opt(name.c_str(), &options);
    if (!book)
        throw XlsxError("workbook not created");
    // Guards the book from here on, so that a refused format, sheet name or cell still closes it.
    BookCloser closer(book);
    std::vector<lxw_format*> formats;
    formats.reserve(workbook.formats.size());
    for (const CellFormat& format : workbook.formats)
        formats.push_back(make_format(book, format));
    for (const NewSheet& wanted : workbook.sheets) {
        // Asked before adding the sheet, so that a name too long, already taken or holding a
        // forbidden character gets an error of its own.
        if (workbook_validate_sheet_name(book, wanted.name.c_str()) != LXW_NO_ERROR)
            throw XlsxError("sheet name refused");
        lxw_worksheet* sheet = workbook_add_worksheet(book, wanted.name.c_str());
        if (!sheet)
            throw XlsxError("sheet not created");
        write_sheet(sheet, wanted, formats);
    }
    closer.close();
}

// Random, so that two writers in one folder do not meet on the same staging file.
std::string ascii_staging_name()
{
    return ".xlsx-" + to_hex(platform::random_bytes(8)) + ".tmp";
}

} // namespace

void NewSheet::set_text(std::uint32_t row, std::uint32_t column, std::string text, std::optional<FormatId> format)
{
    cells.push_back(NewCell{row, column, std::move(text), format});
}

void NewSheet::set_number(std::uint32_t row, std::uint32_t column, std::int64_t value, std::optional<FormatId> format)
{
    if (value > LARGEST_EXACT_NUMBER || value < -LARGEST_EXACT_NUMBER)
        throw XlsxError("number too large for a cell");
    cells.push_back(NewCell{row, column, static_cast<double>(value), format});
}

// The format is required here, since a blank cell without one would be skipped in writing.
void NewSheet::set_blank(std::uint32_t row, std::uint32_t column, FormatId format)
{
    cells.push_back(NewCell{row, column, std::monostate{}, format});
}

void NewSheet::merge(const CellRange& range, std::string text, std::optional<FormatId> format)
{
    merges.push_back(NewMerge{range, std::move(text), format});
}

// A second call for the same column replaces both width and format.
void NewSheet::set_column(std::uint32_t column, double width, std::optional<FormatId> format)
{
    columns[column] = ColumnSetting{width, format};
}

// Ids are positions, so formats must not be reordered or removed once handed out. Adding A, B and
// A again gives 0, 1 and 0.
FormatId NewWorkbook::add_format(const CellFormat& format)
{
    for (std::size_t i = 0; i < formats.size(); ++i)
        if (formats[i] == format)
            return i;
    formats.push_back(format);
    return formats.size() - 1;
}

// The reference points into the sheets vector, and the next add_sheet may move its elements:
// finish with one sheet before adding another.
NewSheet& NewWorkbook::add_sheet(std::string name)
{
    sheets.push_back(NewSheet{});
    sheets.back().name = std::move(name);
    return sheets.back();
}

void write_new_workbook(const NewWorkbook& workbook, const std::filesystem::path& path, const WorkbookScratch& scratch)
{
    const std::optional<std::string> scratch_name = platform::narrow_open_name(scratch.path());
    if (const auto name = platform::narrow_open_name(path)) {
        write_under_narrow_name(workbook, *name, scratch_name);
        return;
    }
    // libxlsxwriter opens its file with the narrow fopen, and no narrow name
    // reaches this one (a Korean name outside a Korean code page): the
    // workbook is written under an ASCII name beside it and moved into place.
    const std::filesystem::path staging = path.parent_path() / ascii_staging_name();
    // The folder's own name can still lack a narrow form, however plain the file name.
    const auto staging_name = platform::narrow_open_name(staging);
    if (!staging_name)
        throw XlsxError("no narrow file name");
    // The book is closed by the time the call returns or throws, so the staging file is no longer
    // held open when it is moved or removed.
    try {
        write_under_narrow_name(workbook, *staging_name, scratch_name);
        platform::replace_file(staging, path);
    } catch (...) {
        // A failed removal is ignored so that the caller gets the error that stopped the writing.
        std::error_code ignored;
        std::filesystem::remove(staging, ignored);
        throw;
    }
}

} // namespace orvane::excel::xlsx
