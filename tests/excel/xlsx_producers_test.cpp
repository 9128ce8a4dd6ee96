// Workbooks as other programs write them: namespace prefixes, escaped
// characters, Strict namespaces and the shapes some producers leave out.
// Each is loaded, edited and saved, and the saved parts are read back both
// by our reader and by a namespace-aware parse.

#include "excel/xlsx/workbook.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/raw_workbooks.h"
#include "producer_workbooks.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <set>

namespace orvane::excel::xlsx {
namespace {

using orvane::fixtures::build_zip;
using orvane::fixtures::RawZipEntry;
using orvane::testing::prefixed_package;

constexpr std::string_view MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view RELS = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view TYPES = "http://schemas.openxmlformats.org/package/2006/content-types";
// Searched for as plain text within relationship types, not compared as an element namespace like
// the three above.
constexpr std::string_view DOCUMENT_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::shared_ptr<const Bytes> container(const std::vector<RawZipEntry>& entries)
{
    return std::make_shared<const Bytes>(build_zip(entries));
}

std::string part_of(const Bytes& bytes, const std::string& name)
{
    // A part that is absent comes back as an empty string. Expat rejects an empty document, so
    // element_namespaces then reports it as malformed and the comparison fails.
    const ZipArchive archive(bytes);
    const auto index = archive.find(name);
    return index ? archive.inflate(*index) : std::string();
}

// The namespace of every element of a document, as a namespace-aware
// reader resolves it ("" for an element in no namespace).
std::set<std::string> element_namespaces(const std::string& document)
{
    std::set<std::string> namespaces;
    // With this separator expat reports a name as "uri|local", or as the bare local name when the
    // element is in no namespace. The part before the bar is therefore the namespace.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    XML_SetUserData(parser, &namespaces);
    // Expat takes a plain C function pointer, so the lambda cannot capture the set and receives it
    // through the user data instead.
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
        const std::string_view qualified(name);
        const std::size_t bar = qualified.find('|');
        static_cast<std::set<std::string>*>(data)->emplace(
            bar == std::string_view::npos ? std::string() : std::string(qualified.substr(0, bar)));
    });
    // XML_TRUE marks the only chunk as the last one, which makes an element left open an error.
    const bool parsed =
        XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    // The marker joins whatever namespaces were collected before the error, so a broken document
    // can never equal the single namespace a test expects.
    if (!parsed)
        namespaces.emplace("(malformed)");
    return namespaces;
}

// Comparing with a set of exactly one namespace also catches stray elements: an unprefixed element
// written into a document without a default namespace would add "" to the set.
std::set<std::string> only(std::string_view ns)
{
    return {std::string(ns)};
}

TEST(XlsxProducers, EditsOfAPrefixedWorkbookStayInItsNamespaces)
{
    const std::string m(MAIN);
    // Here the main namespace is bound to the prefix x alone, so an edit that writes a bare row or
    // c element would put it in no namespace.
    const std::string sheet =
        R"(<?xml version="1.0" encoding="UTF-8"?><x:worksheet xmlns:x=")" + m +
        R"("><x:dimension ref="A1:B1"/><x:sheetData><x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c>)"
        R"(<x:c r="B1"><x:v>7</x:v></x:c></x:row></x:sheetData><x:mergeCells count="1"><x:mergeCell ref="A1:B1"/>)"
        R"(</x:mergeCells></x:worksheet>)";
    // The same part with the cell data in the default namespace, declared
    // on sheetData itself, and no dimension element at all.
    const std::string declared_on_sheet_data =
        R"(<?xml version="1.0"?><s:worksheet xmlns:s=")" + m + R"("><sheetData xmlns=")" + m +
        R"("><row><c t="s"><v>0</v></c><c><v>7</v></c></row></sheetData></s:worksheet>)";
    const std::string strings = R"(<?xml version="1.0"?><x:sst xmlns:x=")" + m +
                                R"(" count="1" uniqueCount="1"><x:si><x:t>성명</x:t></x:si></x:sst>)";
    // The root is a self-closing tag, so adding the first text means opening it up, not just
    // inserting before a closing tag.
    const std::string empty_strings = R"(<x:sst xmlns:x=")" + m + R"(" count="0" uniqueCount="0"/>)";
    // Without stored strings the first cell holds its text inline.
    const std::string inline_sheet =
        R"(<x:worksheet xmlns:x=")" + m +
        R"("><x:sheetData><x:row r="1"><x:c r="A1" t="inlineStr"><x:is><x:t>성명</x:t></x:is></x:c>)"
        R"(<x:c r="B1"><x:v>7</x:v></x:c></x:row></x:sheetData></x:worksheet>)";

    struct Case {
        const char* label;
        std::string sheet;
        std::optional<std::string> strings;
    };
    // The cases differ in where the prefix is declared and in what string table exists. The second
    // also leaves out the r attributes, so A1 and B1 must be worked out from the order of the
    // cells.
    for (const Case& c :
         {Case{"prefixed", sheet, strings}, Case{"declared on sheetData", declared_on_sheet_data, strings},
          Case{"empty shared strings", inline_sheet, empty_strings},
          Case{"no shared strings", inline_sheet, std::nullopt}}) {
        SCOPED_TRACE(c.label);
        Workbook workbook = load_workbook(container(prefixed_package(c.sheet, c.strings)));
        Sheet& edited = workbook.sheets().at(0);
        // The text edit reaches the string table as well as the sheet, while the number touches
        // the sheet alone. Row 3 does not exist yet in any of the cases, so it has to be created
        // with the right prefix.
        edited.set_value(3, 1, CellValue::of_text("홍길동"));
        edited.set_value(3, 2, CellValue::of_integer(1234567));
        const auto saved = std::make_shared<const Bytes>(save_workbook(workbook));
        const Workbook reloaded = load_workbook(saved);

        // Expat does not share code with our reader, so a namespace mistake that our reader and
        // writer have in common would still show here.
        EXPECT_EQ(element_namespaces(part_of(*saved, "xl/worksheets/sheet1.xml")), only(MAIN));
        // The part name is taken from the reloaded package because the last case starts without a
        // string table and the save has to create one.
        EXPECT_EQ(element_namespaces(part_of(*saved, reloaded.package().shared_strings_part)), only(MAIN));
        EXPECT_EQ(element_namespaces(part_of(*saved, "xl/_rels/workbook.xml.rels")), only(RELS));
        EXPECT_EQ(element_namespaces(part_of(*saved, "[Content_Types].xml")), only(TYPES));
        const Sheet& back = reloaded.sheets().at(0);
        EXPECT_EQ(back.value(1, 1), CellValue::of_text("성명"));
        EXPECT_EQ(back.value(1, 2), CellValue::of_integer(7));
        EXPECT_EQ(back.value(3, 1), CellValue::of_text("홍길동"));
        EXPECT_EQ(back.value(3, 2), CellValue::of_integer(1234567));
        // The source declares A1:B1 in one case and has no dimension at all in others, yet the
        // edit in row 3 must be counted.
        EXPECT_EQ(back.max_row(), 3u) << "the dimension follows the cells";
    }
}

TEST(XlsxProducers, EscapedCharactersReadAsMeantAndSurviveOurSave)
{
    struct Case {
        const char* written; // as the part holds it
        std::string text;    // what the cell means
    };
    // An escape _xHHHH_ stands for one UTF-16 code unit, with hex digits in either case. _x005F_
    // is an underscore and is not scanned again, so _x005F_x000D_ means the literal text _x000D_.
    // A surrogate pair becomes one character of four UTF-8 bytes. A lone surrogate, a digit that
    // is not hex and a code that is too short stay as written; in __x0041_ the first underscore is
    // literal and the rest gives A.
    const std::vector<Case> cases{
        {"줄1_x000D_\n줄2", "줄1\r\n줄2"},      {"_x005F_x000D_", "_x000D_"},
        {"a_x0041_b_x000d_", "aAb\r"},          {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
        {"_xD83D_ 홀로", "_xD83D_ 홀로"},       {"_x00G1_ _x004 __x0041_", "_x00G1_ _x004 _A"},
        {"탭_x0009_과 _x0001_", "탭\t과 \x01"},
    };
    std::string strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    std::string data;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string row = std::to_string(i + 1);
        // Each spelling is stored three ways: as a run of a shared string, as inline text and as a
        // str value. The second run adds a bar, so column A expects the meaning plus "|" and shows
        // that decoding one run leaves the next intact.
        strings += std::string("<si><r><t>") + cases[i].written + "</t></r><r><t>|</t></r></si>";
        data += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" + std::to_string(i) + "</v></c><c r=\"B" +
                row + "\" t=\"inlineStr\"><is><t>" + cases[i].written + "</t></is></c><c r=\"C" + row +
                "\" t=\"str\"><v>" + cases[i].written + "</v></c></row>";
    }
    strings += "</sst>";
    Workbook workbook = load_workbook(
        container(orvane::fixtures::workbook_entries({{"sheet", orvane::fixtures::worksheet_xml(data)}}, strings)));
    Sheet& sheet = workbook.sheets().at(0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto row = static_cast<std::uint32_t>(i + 1);
        EXPECT_EQ(sheet.value(row, 1), CellValue::of_text(cases[i].text + "|")) << cases[i].written;
        EXPECT_EQ(sheet.value(row, 2), CellValue::of_text(cases[i].text)) << cases[i].written;
        EXPECT_EQ(sheet.value(row, 3), CellValue::of_text(cases[i].text)) << cases[i].written;
        // Column D takes the meaning itself, so the writer has to do the escaping. Written
        // unescaped, the literal text _x000D_ would come back as a carriage return.
        sheet.set_value(row, 4, CellValue::of_text(cases[i].text));
    }
    // U+FFFE and U+FFFF are not allowed in XML 1.0, and a parser turns a raw carriage return into
    // a line feed, so this text survives only if it is escaped. Row 20 lies clear of the rows used
    // by the cases.
    sheet.set_value(20, 1, CellValue::of_text("\xEF\xBF\xBE\xEF\xBF\xBF 끝\r"));

    const Workbook reloaded = load_workbook(std::make_shared<const Bytes>(save_workbook(workbook)));
    const Sheet& back = reloaded.sheets().at(0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto row = static_cast<std::uint32_t>(i + 1);
        // The expected values come from the sheet in memory, whose first three columns were
        // checked against the meanings above.
        for (std::uint32_t column = 1; column <= 4; ++column)
            EXPECT_EQ(back.value(row, column), sheet.value(row, column)) << cases[i].written << " column " << column;
    }
    EXPECT_EQ(back.value(20, 1), sheet.value(20, 1));
}

TEST(XlsxProducers, ShortcutsOfOtherProducersReadAsOtherReadersReadThemAndSaveInPlace)
{
    Workbook workbook = load_workbook(container(orvane::testing::shortcut_package()));
    EXPECT_EQ(workbook.sheet_names(), std::vector<std::string>{"sheet"}) << "the entry without a part is left out";
    // Run once on the loaded sheet and once on the saved one, so a save may neither fill in nor
    // lose what the shortcuts imply.
    const auto expect_shortcut_values = [](const Sheet& sheet) {
        EXPECT_EQ(sheet.value(1, 1), CellValue::of_integer(1));
        EXPECT_EQ(sheet.value(1, 2), CellValue{});
        EXPECT_EQ(sheet.value(1, 3), CellValue::of_integer(3));
        EXPECT_EQ(sheet.value(4, 2), CellValue::of_integer(4));
        EXPECT_EQ(sheet.value(4, 3), CellValue::of_integer(5));
        EXPECT_EQ(sheet.value(5, 2), CellValue::of_text("안녕"));
        EXPECT_EQ(sheet.value(7, 1), CellValue::of_integer(7)) << "a row follows the row before, not a stray cell";
        EXPECT_EQ(sheet.value(9, 1), CellValue::of_integer(9));
        // These cells are empty but styled, and must keep both properties. Among the positions
        // checked here, (1, 5) alone reaches the fifth column, so the width expected below relies
        // on an empty cell being counted.
        for (const auto& [row, column] : {std::pair{1u, 4u}, {1u, 5u}, {5u, 1u}}) {
            EXPECT_EQ(sheet.value(row, column), CellValue{}) << row << "," << column;
            EXPECT_EQ(sheet.style(row, column), 1u) << row << "," << column;
        }
        EXPECT_EQ(sheet.max_row(), 9u);
        EXPECT_EQ(sheet.max_column(), 5u);
    };
    expect_shortcut_values(workbook.sheets()[0]);

    // The edit lands inside the existing range of nine rows and five columns, so the same
    // expectations hold after the save.
    workbook.sheets()[0].set_value(7, 2, CellValue::of_text("추가"));
    const Workbook reloaded = load_workbook(std::make_shared<const Bytes>(save_workbook(workbook)));
    expect_shortcut_values(reloaded.sheets()[0]);
    EXPECT_EQ(reloaded.sheets()[0].value(7, 2), CellValue::of_text("추가"));
}

TEST(XlsxProducers, StrictWorkbooksLoadAndSaveInTheirOwnNamespaces)
{
    // The parts are written in the transitional namespace first; as_strict then converts the whole
    // package.
    const std::string strings = R"(<sst xmlns=")" + std::string(MAIN) + R"("><si><t>성명</t></si></sst>)";
    const std::string styles = R"(<styleSheet xmlns=")" + std::string(MAIN) +
                               R"("><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";
    // Excel's Strict files carry dates, times and spans as ISO 8601 texts.
    const std::string dates = R"(<c r="C1" t="d"><v>2024-03-05</v></c><c r="D1" s="1"><v>45292</v></c>)"
                              R"(<c r="E1" t="d"><v>2024-03-05T10:30:00</v></c><c r="F1" t="d"><v>PT30H15M</v></c>)"
                              R"(<c r="G1" t="d"><v>10:30:00.250</v></c></row>)";
    // The row is opened here and closed at the end of `dates`, so both variants share the same
    // tail.
    const std::string data = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>42</v></c>)" + dates;
    const std::string inline_data =
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t>성명</t></is></c><c r="B1"><v>42</v></c>)" + dates;
    // Without a string table the text edit below forces the save to create one, and its namespace
    // and relationship type must be the Strict ones too.
    for (const bool with_strings : {true, false}) {
        SCOPED_TRACE(with_strings ? "with a string table" : "without one");
        Workbook workbook = load_workbook(container(orvane::testing::as_strict(orvane::fixtures::workbook_entries(
            {{"sheet", orvane::fixtures::worksheet_xml(with_strings ? data : inline_data)}},
            with_strings ? std::optional(strings) : std::nullopt, styles))));
        const auto expect_values = [](const Sheet& sheet) {
            EXPECT_EQ(sheet.value(1, 1), CellValue::of_text("성명"));
            EXPECT_EQ(sheet.value(1, 2), CellValue::of_integer(42));
            // 45292 is 2024-01-01, and 5 March is 31 + 29 + 4 = 64 days later in that leap year,
            // which gives 45356.
            EXPECT_EQ(sheet.value(1, 3), CellValue::of_serial(CellKind::date, 45356));
            EXPECT_EQ(sheet.value(1, 4), CellValue::of_serial(CellKind::date_time, 45292));
            EXPECT_EQ(sheet.value(1, 5), CellValue::of_serial(CellKind::date_time, 45356 + 10.5 / 24));
            // Thirty hours and a quarter are about 1.26 days. A value above one day cannot be a
            // time of day, so the span is read as a duration.
            EXPECT_EQ(sheet.value(1, 6), CellValue::of_serial(CellKind::duration, 30.25 / 24));
            EXPECT_EQ(sheet.value(1, 7).kind, CellKind::time);
            // 10:30:00.250 is 37800.25 seconds out of 86400. The fraction has no exact binary
            // form, so it is compared within a tolerance and the kind is checked separately.
            EXPECT_NEAR(sheet.value(1, 7).number, (10.5 * 3600 + 0.25) / 86400, 1e-12);
        };
        expect_values(workbook.sheets().at(0));
        workbook.sheets()[0].set_value(3, 1, CellValue::of_text("홍길동"));
        workbook.sheets()[0].set_value(3, 2, CellValue::of_integer(7));

        const auto saved = std::make_shared<const Bytes>(save_workbook(workbook));
        const Workbook reloaded = load_workbook(saved);
        expect_values(reloaded.sheets().at(0));
        EXPECT_EQ(reloaded.sheets()[0].value(3, 1), CellValue::of_text("홍길동"));
        EXPECT_EQ(reloaded.sheets()[0].value(3, 2), CellValue::of_integer(7));
        EXPECT_EQ(element_namespaces(part_of(*saved, "xl/worksheets/sheet1.xml")),
                  only(orvane::testing::STRICT_SPREADSHEET_NS));
        EXPECT_EQ(element_namespaces(part_of(*saved, reloaded.package().shared_strings_part)),
                  only(orvane::testing::STRICT_SPREADSHEET_NS));
        // Relationship types are attribute values, which element_namespaces does not look at, so
        // the raw text is searched. The namespace of the part's own elements has "package" where
        // this one has "officeDocument", so it does not match.
        EXPECT_EQ(part_of(*saved, "xl/_rels/workbook.xml.rels").find(DOCUMENT_RELS), std::string::npos)
            << "no transitional relationship type joins a Strict workbook";
    }
}

} // namespace
} // namespace orvane::excel::xlsx
