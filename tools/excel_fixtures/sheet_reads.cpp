/*
 * Reads one worksheet part into a freshly prepared workbook and turns the result into text that
 * can be compared. The overload for sheet XML wraps it into container entries and calls the other
 * one, which packs them in memory, reads the sheet and dumps it. Strings and styles are set up in
 * code, so such parts in the container play no role.
 */
#include "excel_fixtures/sheet_reads.h"

#include "excel/xlsx/workbook.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/raw_workbooks.h"

#include <sstream>

namespace orvane::fixtures {

using namespace excel::xlsx;

namespace {

// Format 1 uses number format 14, a built-in date format, so a cell with s="1" is a date and one
// with s="0" is not.
constexpr std::string_view DATE_STYLES =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";

// Two reads count as equal when these texts match, so a property left out here can differ
// unnoticed. The read path is kept out of the text, as it may differ between equal reads.
std::string dump_sheet(const Workbook& workbook, const Sheet& sheet)
{
    std::ostringstream out;
    const SheetSource& source = sheet.source();
    out << "max " << sheet.max_row() << "x" << sheet.max_column() << " exceeded " << sheet.exceeded_limits() << " utf8 "
        << source.utf8 << " data " << source.sheet_data_begin << "-" << source.sheet_data_end << " dim "
        << source.dimension_begin << "-" << source.dimension_end << " at " << source.dimension_insert_at << " names ["
        << source.sheet_data_name.prefix << source.sheet_data_name.declarations << "][" << source.dimension_name.prefix
        << source.dimension_name.declarations << "] shared " << source.shared_string_cells << "\n";
    for (const Row& row : sheet.rows()) {
        // -1 and 99 stand for an absent height and style, which keeps them apart from a stored 0.
        out << "row " << row.number << " h " << row.properties.height.value_or(-1) << " "
            << row.properties.custom_height << row.properties.hidden << " s " << row.style.value_or(99) << " ["
            << row.other_attributes << "]\n";
        for (const Cell& cell : row.cells) {
            out << "  c " << cell.column << " k " << static_cast<int>(cell.kind) << " s " << cell.style << " f "
                << static_cast<int>(cell.formula) << " p " << cell.payload;
            // For these kinds the payload is an index into the string table. The index and its
            // text are both printed, so a different numbering shows up as well as a different
            // text.
            if (cell.kind == CellKind::text || cell.kind == CellKind::error)
                out << " '" << workbook.strings().at(static_cast<std::uint32_t>(cell.payload)) << "'";
            out << "\n";
        }
    }
    for (const auto& [key, formula] : sheet.formulas())
        out << "formula " << key << " " << static_cast<int>(formula.kind) << " " << formula.text << " "
            << formula.reference << " " << formula.shared_index << "\n";
    for (const CellRange& range : sheet.merged_ranges())
        out << "merged " << format_cell_range(range) << "\n";
    // The count also reveals strings that no cell refers to.
    out << "texts " << workbook.strings().size() << "\n";
    return out.str();
}

} // namespace

SheetReadOutcome read_sheet_part(const std::string& sheet_xml, const SheetReadTuning& tuning, const LoadLimits& limits,
                                 std::uint32_t stored_strings)
{
    return read_sheet_part(workbook_entries({{"S", sheet_xml}}), tuning, limits, stored_strings);
}

SheetReadOutcome read_sheet_part(const std::vector<RawZipEntry>& entries, const SheetReadTuning& tuning,
                                 const LoadLimits& limits, std::uint32_t stored_strings)
{
    const Bytes bytes = build_zip(entries);
    // The archive gets a view of bytes, which therefore stays alive until the read is over.
    const ZipArchive archive(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    auto strings = std::make_unique<SharedStrings>();
    // The entries are named by index, "stored 0" and "stored 1" for the default of two, so a dump
    // shows which one a cell refers to.
    for (std::uint32_t i = 0; i < stored_strings; ++i)
        strings->add("stored " + std::to_string(i));
    strings->mark_all_stored();
    // Ownership of the table moves to the workbook, so strings is null from here on and has to be
    // filled before.
    Workbook workbook(std::move(strings), PackageSource{});
    workbook.set_styles(read_styles(DATE_STYLES));
    Sheet& sheet = workbook.add_sheet("S", SheetSource{});
    SheetReadOutcome outcome;
    // Only reading and dumping are caught. An exception from packing, opening the archive or
    // setting up the workbook reaches the caller.
    try {
        // The entries must include this part name, because the result of find is dereferenced
        // directly.
        outcome.path = read_sheet(archive, *archive.find("xl/worksheets/sheet1.xml"), workbook, sheet, limits, tuning);
        outcome.dump = dump_sheet(workbook, sheet);
    } catch (const std::exception& error) {
        // After a failed read the dump stays empty and path keeps its default, so only the error
        // text tells outcomes apart.
        outcome.error = error.what();
    }
    return outcome;
}

} // namespace orvane::fixtures
