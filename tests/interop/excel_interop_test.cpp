/*
 * Cross-checks the xlsx reader and writer against openpyxl, which runs in a separate Python
 * process. Workbooks and tab-separated lists pass between the two sides as files in a temporary
 * folder, and the script's exit status is its verdict. In one direction the peer writes a sample
 * and this side compares the listed cells with what it loads; in the other, this side edits or
 * builds a workbook, saves it and has the peer inspect the result.
 */
#include "excel/common/cell_text.h"
#include "excel/common/output_files.h"
#include "excel/xlsx/new_workbook.h"
#include "excel/xlsx/workbook.h"
#include "platform/files.h"
#include "producer_workbooks.h"
#include "support/python_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvane::excel {
namespace {

using xlsx::CellKind;

// The first argument selects the peer's mode and the rest are paths; an exit status of 0 means
// that the peer was satisfied.
int run_peer(const std::vector<std::string>& arguments)
{
    return orvane::testing::run_python_script("excel_peer.py", arguments);
}

using orvane::testing::python_path;

// The bytes are handed over under shared ownership, so the workbook may keep them after this
// function returns.
xlsx::Workbook load(const std::filesystem::path& path)
{
    return xlsx::load_workbook(std::make_shared<const Bytes>(platform::read_file(path)));
}

// The formula check comes first because a formula cell is listed as "formula" whatever kind its
// stored value has. The words are compared as strings with the peer's kind column, so both sides
// must spell them alike.
std::string kind_name(const xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column)
{
    if (sheet.formula_kind(row, column) != xlsx::FormulaKind::none)
        return "formula";
    switch (sheet.value(row, column).kind) {
    case CellKind::empty:
        return "empty";
    case CellKind::boolean:
        return "boolean";
    case CellKind::integer:
        return "integer";
    case CellKind::real:
        return "real";
    case CellKind::decimal:
        return "decimal";
    case CellKind::text:
        return "text";
    case CellKind::date_time:
        return "date_time";
    case CellKind::date:
        return "date";
    case CellKind::time:
        return "time";
    case CellKind::duration:
        return "duration";
    case CellKind::error:
        return "error";
    }
    // Reached for a kind the switch does not list. With no default label, a compiler that warns
    // about unhandled enumerators can point at the gap.
    return "?";
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    // getline yields nothing after a final tab, so "a\tb\t" gives two fields in the loop and the
    // empty third is added here. An empty line gives no fields at all, on which a caller's at(0)
    // throws.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// Sorting makes the result independent of the order in which the sheet keeps its merges. The order
// is textual, so "A10:B10" comes before "A2:B2", and the peer's list has to be sorted the same
// way.
std::string merges_of(const xlsx::Sheet& sheet)
{
    std::vector<std::string> ranges;
    for (const auto& range : sheet.merged_ranges())
        ranges.push_back(xlsx::format_cell_range(range));
    std::sort(ranges.begin(), ranges.end());
    std::string joined;
    for (const auto& range : ranges)
        joined += (joined.empty() ? "" : ",") + range;
    return joined;
}

// Walks the peer's listing line by line. A "sheet" line gives name, last row, last column and
// merges, and selects the sheet for the cell lines that follow; a cell line has its row, column,
// kind and text in fields 1 to 4.
TEST(ExcelInterop, ReadsWhatOpenpyxlWritesAsOpenpyxlReadsIt)
{
    orvane::testing::TempDir dir;
    const auto sample = dir / "sample.xlsx";
    const auto expected = dir / "expected.tsv";
    ASSERT_EQ(run_peer({"write-sample", python_path(sample), python_path(expected)}), 0);
    const xlsx::Workbook workbook = load(sample);
    std::ifstream lines(expected);
    std::string line;
    const xlsx::Sheet* sheet = nullptr;
    int cells = 0;
    while (std::getline(lines, line)) {
        const auto fields = split(line);
        if (fields.at(0) == "sheet") {
            sheet = workbook.find_sheet(fields.at(1));
            ASSERT_NE(sheet, nullptr) << fields.at(1);
            EXPECT_EQ(std::to_string(sheet->max_row()), fields.at(2)) << sheet->name();
            EXPECT_EQ(std::to_string(sheet->max_column()), fields.at(3)) << sheet->name();
            // The last field may be absent, which counts as no merges.
            EXPECT_EQ(merges_of(*sheet), fields.size() > 4 ? fields[4] : "") << sheet->name();
            continue;
        }
        // Stops the test if a cell line comes before the first "sheet" line, as there is no sheet
        // to look in.
        ASSERT_NE(sheet, nullptr);
        const auto row = static_cast<std::uint32_t>(std::stoul(fields.at(1)));
        const auto column = static_cast<std::uint32_t>(std::stoul(fields.at(2)));
        const std::string& kind = fields.at(3);
        const std::string text = fields.size() > 4 ? fields[4] : "";
        const std::string where = sheet->name() + " " + xlsx::format_cell_reference(row, column);
        EXPECT_EQ(kind_name(*sheet, row, column), kind) << where;
        // The stored formula text lacks the leading "=" that the peer writes, so SUM(A1:A2) is
        // compared as =SUM(A1:A2).
        if (kind == "formula")
            EXPECT_EQ("=" + sheet->formula(row, column)->text, text) << where;
        else
            EXPECT_EQ(text_form(sheet->value(row, column)), text) << where;
        ++cells;
    }
    // An empty or cut-off listing would otherwise pass without comparing much.
    EXPECT_GT(cells, 20);
}

// The peer receives only the two paths, so a change to the cells or values edited here needs a
// matching change in its check-edited mode.
TEST(ExcelInterop, OpenpyxlSeesOurEditsAndEverythingElseIntact)
{
    orvane::testing::TempDir dir;
    const auto sample = dir / "sample.xlsx";
    ASSERT_EQ(run_peer({"write-sample", python_path(sample), python_path(dir / "x.tsv")}), 0);
    xlsx::Workbook workbook = load(sample);
    xlsx::Sheet& values = *workbook.find_sheet("values");
    set_string_cell(values, 2, 2, "수정됨");
    values.set_value(3, 3, xlsx::CellValue::of_integer(42));
    values.clear_value(4, 4);
    set_string_cell(values, 30, 1, "새 행");
    set_string_cell(values, 30, 2, "=2+2");
    const auto edited = dir / "edited.xlsx";
    atomic_save_workbook(workbook, edited);
    EXPECT_EQ(run_peer({"check-edited", python_path(sample), python_path(edited)}), 0);
}

TEST(ExcelInterop, OpenpyxlReadsOurSavesOfOtherProducersWorkbooksWhole)
{
    const std::string m(orvane::testing::SPREADSHEET_NS);
    // The main namespace is bound to the prefix x, so code that looks for unprefixed tag names
    // would miss these elements. A1 holds string index 0, which prefixed_strings resolves to 성명.
    // The dimension names A1 alone although B1 is filled too.
    const std::string prefixed_sheet =
        R"(<x:worksheet xmlns:x=")" + m +
        R"("><x:dimension ref="A1"/><x:sheetData><x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c>)"
        R"(<x:c r="B1"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    const std::string prefixed_strings =
        R"(<x:sst xmlns:x=")" + m + R"(" count="1" uniqueCount="1"><x:si><x:t>성명</x:t></x:si></x:sst>)";
    // Neither row nor cell has an r attribute, so the position follows from order: first cell of
    // the first row, hence A1.
    const std::string inline_sheet =
        R"(<x:worksheet xmlns:x=")" + m +
        R"("><x:sheetData><x:row><x:c t="inlineStr"><x:is><x:t>성명</x:t></x:is></x:c></x:row></x:sheetData>)"
        R"(</x:worksheet>)";
    // A string table the content types declare and nothing relates to:
    // openpyxl takes the first table declared.
    auto orphan_table = orvane::testing::prefixed_package(inline_sheet, {});
    // Relies on the content types part being the first entry. The reference must not be used after
    // the push_back below, which may reallocate the package.
    std::string& types = orphan_table.front().data;
    types.insert(types.rfind("</ct:Types>"),
                 R"(<ct:Override PartName="/xl/strings.xml" )"
                 R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)");
    orphan_table.push_back({"xl/strings.xml", R"(<sst xmlns=")" + m + R"(" count="0" uniqueCount="0"/>)"});
    struct Case {
        const char* label;
        std::vector<orvane::fixtures::RawZipEntry> package;
    };
    for (const Case& c : {Case{"prefixed", orvane::testing::prefixed_package(prefixed_sheet, prefixed_strings)},
                          Case{"prefixed without strings", orvane::testing::prefixed_package(inline_sheet, {})},
                          Case{"string table nothing relates to", orphan_table},
                          Case{"producer shortcuts", orvane::testing::shortcut_package()}}) {
        SCOPED_TRACE(c.label);
        // A fresh folder for each case, since the cases share their file names.
        orvane::testing::TempDir dir;
        orvane::fixtures::write_bytes(dir / "before.xlsx", orvane::fixtures::build_zip(c.package));
        xlsx::Workbook workbook = load(dir / "before.xlsx");
        xlsx::Sheet& sheet = workbook.sheets().at(0);
        std::ofstream edits(dir / "edits.tsv");
        // In the two sheets spelled out above, C1 extends the existing row while A3 and B12 need
        // new ones. The same tuples drive the edits and the list for the peer, so the two cannot
        // drift apart.
        for (const auto& [row, column, text] : {std::tuple{1u, 3u, "새 값"}, {3u, 1u, "=1+1"}, {12u, 2u, "0012"}}) {
            set_string_cell(sheet, row, column, text);
            edits << sheet.name() << '\t' << row << '\t' << column << '\t' << text << '\n';
        }
        // Closing flushes the buffered lines, which the peer could otherwise miss.
        edits.close();
        atomic_save_workbook(workbook, dir / "after.xlsx");
        EXPECT_EQ(run_peer({"check-saved", python_path(dir / "before.xlsx"), python_path(dir / "after.xlsx"),
                            python_path(dir / "edits.tsv")}),
                  0);
    }
}

TEST(ExcelInterop, OpenpyxlReadsTheStylesOfOurNewWorkbooks)
{
    orvane::testing::TempDir dir;
    xlsx::NewWorkbook book;
    const auto title = book.add_format({.bold = true,
                                        .font_color = 0xFFFFFF,
                                        .font_size = 14,
                                        .fill_color = 0x1D2A3A,
                                        .horizontal = xlsx::HorizontalAlignment::center,
                                        .vertical = xlsx::VerticalAlignment::center});
    const auto header = book.add_format({.bold = true,
                                         .font_color = 0x1D2A3A,
                                         .fill_color = 0xEEF1EF,
                                         .horizontal = xlsx::HorizontalAlignment::center,
                                         .vertical = xlsx::VerticalAlignment::center,
                                         .wrap = true});
    // "@" is the text format, and "#,##0" shows 1234567 as 1,234,567.
    const auto text_format = book.add_format({.number_format = "@"});
    const auto money = book.add_format({.horizontal = xlsx::HorizontalAlignment::right, .number_format = "#,##0"});
    xlsx::NewSheet& sheet = book.add_sheet("양식");
    sheet.merge({1, 1, 1, 6}, "방과후강사 일괄등록 양식", title);
    sheet.set_row_height(1, 28);
    sheet.set_text(3, 1, "성명", header);
    sheet.set_column(2, 20, text_format);
    sheet.set_blank(4, 2, text_format);
    set_string_cell(sheet, 4, 1, "=1+1");
    set_string_cell(sheet, 4, 3, "0012");
    sheet.set_number(5, 4, 1234567, money);
    sheet.freeze_panes_at(4, 1);
    sheet.set_auto_filter({3, 1, 13, 6});
    // Gets no cells, so the saved book also holds an empty sheet.
    book.add_sheet("둘째");
    const auto path = dir / "new.xlsx";
    atomic_save_workbook(book, path);
    EXPECT_EQ(run_peer({"check-new", python_path(path)}), 0);
}

} // namespace
} // namespace orvane::excel
