// A sheet read with its rows in chunks on worker threads must be exactly
// the sheet one pass reads: every cell, row, formula, offset and text, and
// the same error for a malformed part. Tiny chunks put a chunk boundary
// between every pair of rows.

#include "excel/xlsx/sheet_reader.h"
#include "excel/xlsx/workbook.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/notice_workbooks.h"
#include "excel_fixtures/raw_workbooks.h"
#include "excel_fixtures/sheet_reads.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace orvane::excel::xlsx {
namespace {

using fixtures::worksheet_xml;

// A worksheet root of the main namespace, for the parts the tests write whole.
const std::string WORKSHEET = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";

// The reference the other tunings are measured against. Next to the smallest chunked tuning below,
// which also has one-byte chunks and no minimum size, the number of workers is the single
// difference: 0 here, 3 there.
const SheetReadTuning ONE_PASS{.min_parallel_bytes = 0, .chunk_bytes = 1, .workers = 0};

// `path` is the one taken when every row is a chunk of its own; bigger
// chunks may hold together rows that single rows cannot join.
void expect_same_as_one_pass(const std::string& xml, SheetReadPath path, const LoadLimits& limits = {},
                             std::uint32_t stored_strings = 2)
{
    // Two stored strings, the default, make the shared string indexes 0 and 1 valid. The rows
    // below use index 1 as a good reference and a malformed case uses index 2 as a bad one, so
    // changing the default changes what those cases test.
    const fixtures::SheetReadOutcome one_pass = fixtures::read_sheet_part(xml, ONE_PASS, limits, stored_strings);
    // One byte puts each row in a chunk of its own, 60 bytes gives small chunks whose edges fall
    // differently, and 1 << 20 is 1,048,576 bytes, more than any of the handwritten parts that are
    // passed here.
    for (const std::size_t chunk_bytes : {std::size_t{1}, std::size_t{60}, std::size_t{1} << 20}) {
        SCOPED_TRACE("chunk bytes " + std::to_string(chunk_bytes));
        const fixtures::SheetReadOutcome chunked = fixtures::read_sheet_part(
            xml, {.min_parallel_bytes = 0, .chunk_bytes = chunk_bytes, .workers = 3}, limits, stored_strings);
        if (chunk_bytes == 1) {
            EXPECT_EQ(chunked.path, path);
        }
        // The errors are compared as text, so a malformed part has to give the same message in
        // chunks as in one pass, and a good part has to fail in neither.
        EXPECT_EQ(chunked.error, one_pass.error);
        EXPECT_EQ(chunked.dump, one_pass.dump);
    }
}

// Some of these rows lean on what stands before them. The first two cells of row 3 have no
// reference and take columns A and B by their order. D4 uses the shared formula that D3 defines,
// so with a row to a chunk the definition and its use are read apart and have to be joined
// afterwards.
const std::string ORDINARY_ROWS =
    R"(<row r="1" ht="20" customHeight="1" x14ac:dyDescent="0.25" xmlns:x14ac="urn:x"><c r="A1" t="s"><v>1</v></c>)"
    R"(<c r="B1" t="inlineStr"><is><t>in</t><r><t>line</t></r><rPh><t>no</t></rPh></is></c></row>)"
    R"(<row r="2" hidden="1" s="1" customFormat="1"><c r="A2" s="1"><v>45000.5</v></c><c r="C2" t="b"><v>1</v></c>)"
    R"(<c r="D2" t="e"><v>#N/A</v></c><c r="E2" t="str"><f>"a"&amp;"b"</f><v>ab</v></c></row>)"
    "\n<row r=\"3\" spans=\"1:4\"><c><v>7</v></c><c><v>-1.5E3</v></c><c r=\"D3\"><f t=\"shared\" ref=\"D3:D4\" "
    "si=\"0\">A3*2</f><v>14</v></c></row>"
    R"(<row r="4"><c r="D4"><f t="shared" si="0"/><v>-3000</v></c><c r="E4" t="inlineStr"><is><t>x_x000D_y</t></is></c>)"
    R"(<c r="F4" t="d"><v>2024-01-05T10:30:00</v></c></row>)";

TEST(XlsxRowChunks, OrdinaryRowsReadInChunksAsInOnePass)
{
    // Merged ranges come after the rows and so belong to no chunk of rows; they still have to
    // reach the finished sheet.
    const std::string after = R"(<mergeCells count="1"><mergeCell ref="A1:B1"/></mergeCells>)";
    expect_same_as_one_pass(worksheet_xml(ORDINARY_ROWS, after), SheetReadPath::row_chunks);
    // Prefixed names, a dimension, and white space between the rows.
    const std::string prefixed = R"(<?xml version="1.0" encoding="utf-8"?>)"
                                 R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                 R"(<x:dimension ref="A1:B3"/><x:sheetData>)"
                                 "\r\n  <x:row r=\"1\"><x:c r=\"A1\"><x:v>1</x:v></x:c></x:row>\r\n"
                                 "  <x:row r=\"3\"><x:c r=\"B3\" t=\"inlineStr\"><x:is><x:t>b</x:t></x:is></x:c>"
                                 "</x:row>\r\n</x:sheetData></x:worksheet>";
    expect_same_as_one_pass(prefixed, SheetReadPath::row_chunks);
}

TEST(XlsxRowChunks, NoticeWrittenByTheWorkbookWriterReadsInChunksAsInOnePass)
{
    // The process id keeps test processes that run at the same time from writing over each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("orvane-row-chunks-" + std::to_string(getpid()));
    fixtures::write_fixture_workbook(path, {fixtures::employment_notice_sheet(1500)});
    const Bytes bytes = platform::read_file(path);
    std::filesystem::remove(path);
    // The archive is given a span over `bytes`, so `bytes` has to stay alive and unchanged while
    // the archive is used. The file on disk is no longer needed, as its content was read before
    // the removal.
    const ZipArchive archive(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    const std::string sheet_xml = archive.inflate(*archive.find("xl/worksheets/sheet1.xml"));
    // The empty braces keep the default limits, so that the string count after them can be raised
    // from 2 to 2000 for a sheet of 1500 notice rows.
    expect_same_as_one_pass(sheet_xml, SheetReadPath::row_chunks, {}, 2000);
}

TEST(XlsxRowChunks, RowsThatOnlyOnePassPlacesAreReadInOnePass)
{
    struct Case {
        const char* name;
        std::string xml;
    };
    // What these cases share is that a chunk cannot be understood alone. A row without a number
    // needs the row before it; a tag inside a comment or CDATA only looks like a row boundary; the
    // DOCTYPE gives each c a default t="b", which a chunk read without that declaration would
    // miss.
    const Case cases[] = {
        {"row without number", worksheet_xml(R"(<row r="1"><c><v>1</v></c></row><row><c><v>2</v></c></row>)")},
        {"rows backwards", worksheet_xml(R"(<row r="5"><c r="A5"><v>1</v></c></row><row r="3"><c r="A3"><v>2</v></c>)"
                                         R"(</row><row r="4"/>)")},
        {"row repeated", worksheet_xml(R"(<row r="2"><c r="A2"><v>1</v></c></row><row r="2" ht="9"><c r="A2">)"
                                       R"(<v>2</v></c></row>)")},
        {"cell of an earlier row", worksheet_xml(R"(<row r="2"><c r="B2"><v>1</v></c></row><row r="3"><c r="A1" )"
                                                 R"(t="inlineStr"><is><t>up</t></is></c></row>)")},
        {"tags in a comment", worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row><!-- <row r="9"> </sheetData> )"
                                            R"(--><row r="2"><c r="A2"><v>2</v></c></row>)")},
        {"tags in CDATA", worksheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t><![CDATA[<row r="7">)"
                                        R"(</sheetData>]]></t></is></c></row><row r="2"/>)")},
        {"attribute defaults", R"(<?xml version="1.0"?><!DOCTYPE worksheet [<!ATTLIST c t CDATA "b">]>)" + WORKSHEET +
                                   R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>)"
                                   R"(</worksheet>)"},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + WORKSHEET +
                               "<sheetData><row r=\"1\">"
                               "<c r=\"A1\" t=\"inlineStr\"><is><t>caf\xe9</t></is></c></row></sheetData></worksheet>"},
        {"cell outside a row",
         worksheet_xml(R"(<x><c r="A1"><v>1</v></c></x><row r="2"><c r="A2"><v>2</v></c></row>)")},
        {"rows in a nested element", worksheet_xml(R"(<g><row r="1"><c r="A1"><v>1</v></c></row></g>)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is checked for one-byte chunks only. A bigger chunk may hold both rows of a
        // case and place them itself, but its sheet must still equal the one-pass sheet.
        expect_same_as_one_pass(c.xml, SheetReadPath::one_pass);
    }
}

TEST(XlsxRowChunks, PartsWithoutRowsAndMalformedPartsReadAsInOnePass)
{
    struct Case {
        const char* name;
        std::string xml;
        SheetReadPath path;
    };
    // Parts without rows in their sheet data still count as read in chunks. A malformed part is
    // expected to end on the one-pass path, even where the damage lies after the rows, as in the
    // merged range, so its error is the one that a single pass reports.
    const Case cases[] = {
        {"empty sheet data", WORKSHEET + R"(<dimension ref="A1"/><sheetData/></worksheet>)", SheetReadPath::row_chunks},
        {"no sheet data", WORKSHEET + R"(<sheetPr/></worksheet>)", SheetReadPath::row_chunks},
        {"row after the rows", worksheet_xml("", R"(<row r="1"/>)"), SheetReadPath::row_chunks},
        {"number malformed",
         worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><v>1x</v>)"
                       R"(</c></row>)"),
         SheetReadPath::one_pass},
        {"row left open", worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c><row r="2"></row>)"),
         SheetReadPath::one_pass},
        {"part ends in the rows", WORKSHEET + R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)",
         SheetReadPath::one_pass},
        {"shared string out of range", worksheet_xml(R"(<row r="1"/><row r="2"><c r="A2" t="s"><v>2</v></c></row>)"),
         SheetReadPath::one_pass},
        {"entity", worksheet_xml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&bad;</t></is></c></row>)"),
         SheetReadPath::one_pass},
        {"merged range malformed", worksheet_xml(R"(<row r="1"/>)", R"(<mergeCells><mergeCell ref="A"/></mergeCells>)"),
         SheetReadPath::one_pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_same_as_one_pass(c.xml, c.path);
    }
}

// The inflating thread stops when the reading stops early, and its errors
// come out as the one-pass read's.
TEST(XlsxRowChunks, InflatingStopsWithTheReadAndFailsAsInOnePass)
{
    // More bytes than the inflating thread queues, so that it waits when the
    // reading stops at the DOCTYPE.
    const std::string padding(1000, 'x');
    // Each row takes about 1,020 bytes, nearly all of it padding, so some 3,080 rows are needed to
    // pass 3 << 20, which is 3,145,728 bytes.
    std::string rows;
    for (int r = 1; rows.size() < (3u << 20); ++r)
        rows += "<row r=\"" + std::to_string(r) + "\" pad=\"" + padding + "\"/>";
    // A chunk of 4096 bytes holds about four of these rows, so the part makes hundreds of chunks
    // for the two workers.
    const SheetReadTuning chunks{.min_parallel_bytes = 0, .chunk_bytes = 4096, .workers = 2};
    // The DOCTYPE stands before the root, so the chunked reading gives up before the first row
    // while nearly the whole part is still to be inflated.
    const std::string with_doctype =
        "<!DOCTYPE worksheet>" + WORKSHEET + "<sheetData>" + rows + "</sheetData></worksheet>";
    const fixtures::SheetReadOutcome read_once = fixtures::read_sheet_part(with_doctype, ONE_PASS);
    const fixtures::SheetReadOutcome read_stopped = fixtures::read_sheet_part(with_doctype, chunks);
    // Giving up must lead to a fresh read from the start of the part. The equal dumps show that no
    // row was lost or read twice on the way.
    EXPECT_EQ(read_stopped.path, SheetReadPath::one_pass);
    EXPECT_EQ(read_stopped.dump, read_once.dump);

    // One byte too few and one too many: the declared size is wrong in both directions, while the
    // data itself is good.
    for (const std::int64_t off_by : {-1, 1}) {
        SCOPED_TRACE(off_by);
        // Built anew in each round, since the loop below changes the declared size of the sheet's
        // entry. The -1 is converted to the unsigned type of the size and wraps, which gives the
        // size less one.
        auto entries = fixtures::workbook_entries({{"S", worksheet_xml(rows)}});
        for (fixtures::RawZipEntry& entry : entries)
            if (entry.name == "xl/worksheets/sheet1.xml")
                entry.declared_size = entry.data.size() + off_by;
        const fixtures::SheetReadOutcome one_pass = fixtures::read_sheet_part(entries, ONE_PASS);
        const fixtures::SheetReadOutcome chunked = fixtures::read_sheet_part(entries, chunks);
        // Without this check, two reads that both let the wrong size pass would compare as equal
        // empty errors.
        EXPECT_FALSE(one_pass.error.empty());
        EXPECT_EQ(chunked.error, one_pass.error);
    }
}

TEST(XlsxRowChunks, RowsPastTheLimitsAreDroppedAsInOnePass)
{
    std::string rows;
    for (int r = 1; r <= 8; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\" ht=\"12\"><c r=\"A" + std::to_string(r) +
                "\" t=\"inlineStr\"><is><t>t" + std::to_string(r) + "</t></is></c><c r=\"C" + std::to_string(r) +
                "\" t=\"s\"><v>0</v></c></row>";
    // The 10 in each pair is above both the eight rows and the three columns, A to C, that are
    // written, so the smaller number is the one that cuts.
    for (const LoadLimits limits : {LoadLimits{3, 10}, LoadLimits{10, 2}}) {
        SCOPED_TRACE(limits.max_rows);
        // Limits alone are no reason to fall back: the rows are still read in chunks, and what
        // lies past a limit is dropped as in one pass.
        expect_same_as_one_pass(worksheet_xml(rows), SheetReadPath::row_chunks, limits);
    }
}

} // namespace
} // namespace orvane::excel::xlsx
