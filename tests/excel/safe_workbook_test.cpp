#include "excel/common/excel_format_error.h"
#include "excel/common/limits.h"
#include "excel/common/safe_workbook.h"
#include "excel/xlsx/xml_reader.h"
#include "excel_fixtures/compound_files.h"
#include "excel_fixtures/raw_workbooks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace orvane::excel {
namespace {

using fixtures::RawZipEntry;
using fixtures::SheetPart;
using fixtures::workbook_entries;
using fixtures::worksheet_xml;

std::string code_of_loading(const std::filesystem::path& path)
{
    try {
        load_safe_workbook(path);
    } catch (const ExcelFormatError& error) {
        return error.code();
    }
    return "loaded";
}

class SafeWorkbookTest : public ::testing::Test {
  protected:
    std::string load(const std::vector<RawZipEntry>& entries, const std::string& name = "book.xlsx")
    {
        const auto path = dir_ / name;
        fixtures::write_bytes(path, fixtures::build_zip(entries));
        return code_of_loading(path);
    }

    static std::vector<RawZipEntry> one_sheet(const std::string& sheet_data, const std::string& after = "")
    {
        return workbook_entries({{"sheet", worksheet_xml(sheet_data, after)}});
    }

    orvane::testing::TempDir dir_;
};

TEST_F(SafeWorkbookTest, RefusesFilesByExistenceThenNameThenSize)
{
    EXPECT_EQ(code_of_loading(dir_ / "notice.xls"), "input_file_unavailable");
    fixtures::write_bytes(dir_ / "notice.xls", fixtures::build_zip(one_sheet("")));
    EXPECT_EQ(code_of_loading(dir_ / "notice.xls"), "xlsx_extension_required");
    fixtures::write_bytes(dir_ / ".xlsx", fixtures::build_zip(one_sheet("")));
    EXPECT_EQ(code_of_loading(dir_ / ".xlsx"), "xlsx_extension_required");
    fixtures::write_bytes(dir_ / "a.XLSX", {});
    EXPECT_EQ(code_of_loading(dir_ / "a.XLSX"), "input_file_size_invalid");
    fixtures::write_bytes(dir_ / "upper.XLSX", fixtures::build_zip(one_sheet("")));
    EXPECT_EQ(code_of_loading(dir_ / "upper.XLSX"), "loaded");
    EXPECT_EQ(code_of_loading(dir_.path()), "input_file_unavailable");
}

TEST_F(SafeWorkbookTest, AcceptsExactlyTheSizeLimit)
{
    // A stored padding entry grows the file byte for byte.
    auto entries = one_sheet("");
    entries.push_back({"pad.bin", ""});
    const std::size_t base = fixtures::build_zip(entries).size();
    entries.back().data.assign(MAX_INPUT_BYTES - base, 'x');
    ASSERT_EQ(fixtures::build_zip(entries).size(), MAX_INPUT_BYTES);
    EXPECT_EQ(load(entries), "loaded");
    entries.back().data.push_back('x');
    EXPECT_EQ(load(entries), "input_file_size_invalid");
}

TEST_F(SafeWorkbookTest, RefusesContainersInTheirOrder)
{
    EXPECT_EQ(load({}), "invalid_xlsx_container") << "an empty archive is only its end record";
    {
        const auto path = dir_ / "text.xlsx";
        fixtures::write_bytes(path, Bytes{'n', 'o', 't', ' ', 'z', 'i', 'p'});
        EXPECT_EQ(code_of_loading(path), "invalid_xlsx_container");
    }

    auto entries = one_sheet("");
    while (entries.size() < MAX_ZIP_ENTRIES)
        entries.push_back({"pad/" + std::to_string(entries.size()), ""});
    EXPECT_EQ(load(entries), "loaded");
    entries.push_back({"pad/last", ""});
    EXPECT_EQ(load(entries), "xlsx_too_many_entries");

    auto encrypted = one_sheet("");
    encrypted.push_back({"secret.bin", "abc", 0, std::nullopt, 0x0001});
    EXPECT_EQ(load(encrypted), "encrypted_xlsx_not_supported");

    auto huge = one_sheet("");
    huge.push_back({"huge.bin", std::string(600'000, 'z'), 8, MAX_UNCOMPRESSED_BYTES});
    EXPECT_EQ(load(huge), "xlsx_uncompressed_size_exceeded") << "declared sizes add up past the limit";

    auto no_types = one_sheet("");
    no_types.erase(no_types.begin());
    EXPECT_EQ(load(no_types), "invalid_xlsx_container");
}

TEST_F(SafeWorkbookTest, ComparesTheCompressionRatioExactly)
{
    // Stored parts count 1:1; an unreferenced padding entry declares the rest.
    auto entries = one_sheet("");
    std::uint64_t stored = 0;
    for (const auto& entry : entries)
        stored += entry.data.size();
    const std::uint64_t padding = 1000;
    const std::uint64_t declared = 200 * (stored + padding) - stored;
    entries.push_back({"pad.bin", std::string(padding, 'p'), 8, declared});
    EXPECT_EQ(load(entries), "loaded");
    entries.back().declared_size = declared + 1;
    EXPECT_EQ(load(entries), "xlsx_compression_ratio_exceeded");

    // Nothing compressed at all: no ratio to compare, the next checks decide.
    std::vector<RawZipEntry> empty_entries{{"[Content_Types].xml", "", 8, 10}};
    EXPECT_EQ(load(empty_entries), "xlsx_open_failed");
}

TEST_F(SafeWorkbookTest, RefusesEntityDeclarationsAndExternalDocumentTypes)
{
    const std::string head = R"(<?xml version="1.0"?>)";
    const std::string body =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";
    const std::vector<std::pair<std::string, std::string>> refused{
        {"internal entity", R"(<!DOCTYPE worksheet [<!ENTITY a "b">]>)"},
        {"external entity", R"(<!DOCTYPE worksheet [<!ENTITY a SYSTEM "file:///etc/passwd">]>)"},
        {"parameter entity", R"(<!DOCTYPE worksheet [<!ENTITY % p "x">]>)"},
        {"external DTD", R"(<!DOCTYPE worksheet SYSTEM "http://example.invalid/x.dtd">)"},
        {"billion laughs",
         R"(<!DOCTYPE worksheet [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]>)"},
    };
    for (const auto& [label, doctype] : refused)
        EXPECT_EQ(load(workbook_entries({{"sheet", head + doctype + body}})), "xlsx_open_failed") << label;
    EXPECT_EQ(load(workbook_entries({{"sheet", head + "<!DOCTYPE worksheet>" + body}})), "loaded");
    EXPECT_EQ(load(workbook_entries({{"sheet", head + "<!DOCTYPE worksheet [<!ELEMENT worksheet ANY>]>" + body}})),
              "loaded");
    EXPECT_EQ(load(workbook_entries({{"sheet", "<worksheet><sheetData>"}})), "xlsx_open_failed");
    const auto entity_in_strings = workbook_entries(
        {{"sheet", worksheet_xml("")}}, head + R"(<!DOCTYPE sst [<!ENTITY x "y">]><sst><si><t>&x;</t></si></sst>)");
    EXPECT_EQ(load(entity_in_strings), "xlsx_open_failed");
}

TEST_F(SafeWorkbookTest, ParsesEveryXmlPartOfThePackageHardened)
{
    const std::string bomb = R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY a "aaaaaaaaaa">]><r>&a;</r>)";
    const auto with_part = [](std::string name, std::string data) {
        auto entries = workbook_entries({{"sheet", worksheet_xml("")}});
        entries.push_back({std::move(name), std::move(data)});
        return entries;
    };
    EXPECT_EQ(load(with_part("docProps/core.xml", bomb)), "xlsx_open_failed");
    EXPECT_EQ(load(with_part("xl/drawings/_rels/drawing1.xml.rels", bomb)), "xlsx_open_failed");
    EXPECT_EQ(load(with_part("docProps/app.xml", "<Properties><Pages>1</Page>")), "loaded")
        << "malformed within a part nothing reads, as other readers pass it";
    EXPECT_EQ(load(with_part("docProps/custom.xml", "<!DOCTYPE r [<!ENTITY a")), "xlsx_open_failed")
        << "malformed before its root";
    EXPECT_EQ(load(with_part("xl/media/image1.png", bomb)), "loaded") << "not an XML part";

    // The content types say which parts hold XML, whatever their names.
    auto typed = with_part("customXml/item1.data", bomb);
    typed.front().data.insert(typed.front().data.rfind("</Types>"),
                              R"(<Override PartName="/customXml/item1.data" ContentType="application/xml"/>)");
    EXPECT_EQ(load(typed), "xlsx_open_failed");
    auto types_bomb = workbook_entries({{"sheet", worksheet_xml("")}});
    types_bomb.front().data.insert(types_bomb.front().data.find("<Types"), R"(<!DOCTYPE Types [<!ENTITY a "b">]>)");
    EXPECT_EQ(load(types_bomb), "xlsx_open_failed");
}

// Excel saves a workbook with a password to open it as an OLE compound file
// holding the encrypted package, which the user can save again unprotected.
TEST_F(SafeWorkbookTest, TellsAPasswordProtectedWorkbookFromOneThatIsNone)
{
    using fixtures::compound_file;
    using fixtures::ENCRYPTED_PACKAGE_STREAMS;
    const auto code_of_bytes = [this](const Bytes& bytes) {
        const auto path = dir_ / "protected.xlsx";
        fixtures::write_bytes(path, bytes);
        return code_of_loading(path);
    };
    // Root entry, four fillers, then the two streams in the second directory sector.
    std::vector<std::string> spread{"a", "b", "c", "d"};
    spread.insert(spread.end(), ENCRYPTED_PACKAGE_STREAMS.begin(), ENCRYPTED_PACKAGE_STREAMS.end());
    Bytes truncated = compound_file(spread);
    truncated.resize(truncated.size() - 512);
    Bytes looping = compound_file(spread);
    // The first directory sector's chain points back at itself.
    looping[512 + 4] = 1;
    looping[512 + 5] = looping[512 + 6] = looping[512 + 7] = 0;

    struct Case {
        const char* name;
        Bytes bytes;
        const char* code;
    };
    const Case cases[] = {
        {"encrypted package", compound_file(ENCRYPTED_PACKAGE_STREAMS), "workbook_encrypted"},
        {"its directory over two sectors", compound_file(spread), "workbook_encrypted"},
        {"its table listed through a DIFAT sector",
         compound_file(ENCRYPTED_PACKAGE_STREAMS, {.table_through_difat = true}), "workbook_encrypted"},
        {"a legacy workbook", compound_file({"Workbook", "SummaryInformation"}), "invalid_xlsx_container"},
        {"only one of the two streams", compound_file({"EncryptionInfo"}), "invalid_xlsx_container"},
        {"directory cut off", truncated, "invalid_xlsx_container"},
        {"directory chain looping", looping, "invalid_xlsx_container"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code_of_bytes(c.bytes), c.code) << c.name;
}

// Expat parses a token that is not finished again with every piece fed, so
// one long token would cost seconds growing with its square.
TEST_F(SafeWorkbookTest, RefusesOneXmlTokenLongerThanAnyWorkbookHolds)
{
    // Twice the bound: the reader finds a token past it within a piece or two.
    const std::string long_run(2 * xlsx::MAX_XML_TOKEN_BYTES, 'a');
    const auto with_part = [](std::vector<RawZipEntry> entries, std::string name, std::string data) {
        entries.push_back({std::move(name), std::move(data)});
        return entries;
    };
    auto long_shared_string_tag = workbook_entries(
        {{"sheet", worksheet_xml("")}},
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" pad=")" + long_run + R"("/>)");
    struct Case {
        const char* name;
        std::vector<RawZipEntry> entries;
        const char* code;
    };
    const Case cases[] = {
        {"attribute in a sheet", one_sheet(R"(<row r="1" pad=")" + long_run + R"("/>)"), "xlsx_xml_token_too_long"},
        {"comment in a sheet", one_sheet("<!--" + long_run + "-->"), "xlsx_xml_token_too_long"},
        {"attribute in the shared strings", long_shared_string_tag, "xlsx_xml_token_too_long"},
        {"comment in a part nothing reads",
         with_part(one_sheet(""), "docProps/custom.xml", "<Properties><!--" + long_run + "--></Properties>"),
         "xlsx_xml_token_too_long"},
        {"instruction in the workbook part",
         with_part(one_sheet(""), "xl/theme/theme1.xml", "<a><?pi " + long_run + "?></a>"), "xlsx_xml_token_too_long"},
        // Text is reported as it comes, so it is no single token.
        {"long text", one_sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + long_run + "</t></is></c></row>"),
         "loaded"},
        {"long CDATA",
         one_sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t><![CDATA[)" + long_run + "]]></t></is></c></row>"),
         "loaded"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(c.entries), c.code) << c.name;
}

TEST_F(SafeWorkbookTest, RefusesPackagesThatReadersWouldReadDifferently)
{
    auto repeated = one_sheet("");
    repeated.push_back(repeated.back());
    EXPECT_EQ(load(repeated), "invalid_xlsx_container");
    auto case_variant = one_sheet("");
    case_variant.push_back({"XL/Worksheets/Sheet1.xml", worksheet_xml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")});
    EXPECT_EQ(load(case_variant), "invalid_xlsx_container");

    // Two sheets on one part: each would cost the part's whole read.
    auto shared = workbook_entries({{"first", worksheet_xml("")}, {"second", worksheet_xml("")}});
    for (RawZipEntry& entry : shared)
        if (entry.name == "xl/_rels/workbook.xml.rels")
            entry.data.replace(entry.data.find("worksheets/sheet2.xml"), 21, "worksheets/sheet1.xml");
    EXPECT_EQ(load(shared), "xlsx_open_failed");
}

TEST_F(SafeWorkbookTest, CountsSheetsBeforeLookingAtThem)
{
    std::vector<SheetPart> sheets;
    for (int i = 1; i <= 10; ++i)
        sheets.push_back({"s" + std::to_string(i), worksheet_xml("")});
    EXPECT_EQ(load(workbook_entries(sheets)), "loaded");
    sheets.push_back({"s11", worksheet_xml(R"(<row r="1"><c r="A1"><f>1+1</f></c></row>)")});
    EXPECT_EQ(load(workbook_entries(sheets)), "xlsx_too_many_sheets");
}

TEST_F(SafeWorkbookTest, RefusesSheetsPastTheRowAndColumnLimits)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"A100000", "loaded"},
        {"A100001", "xlsx_dimensions_exceeded"},
        {"GR1", "loaded"},
        {"GS1", "xlsx_dimensions_exceeded"},
    };
    for (const auto& [reference, expected] : cases) {
        const std::string row = reference.substr(reference.find_first_of("0123456789"));
        EXPECT_EQ(load(one_sheet("<row r=\"" + row + "\"><c r=\"" + reference + "\" s=\"0\"/></row>")), expected)
            << reference;
    }
    EXPECT_EQ(load(one_sheet("", R"(<mergeCells count="1"><mergeCell ref="A1:GS2"/></mergeCells>)")),
              "xlsx_dimensions_exceeded")
        << "cells covered by a merged range count";
}

TEST_F(SafeWorkbookTest, RefusesEveryKindOfFormulaButNotTextThatLooksLikeOne)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ordinary", R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c></row>)"},
        {"shared", R"(<row r="1"><c r="A1"><f t="shared" ref="A1:A2" si="0">B1</f><v>0</v></c></row>)"
                   R"(<row r="2"><c r="A2"><f t="shared" si="0"/><v>0</v></c></row>)"},
        {"array", R"(<row r="1"><c r="A1"><f t="array" ref="A1">SUM(B1:B2)</f><v>0</v></c></row>)"},
    };
    for (const auto& [label, data] : cases)
        EXPECT_EQ(load(one_sheet(data)), "xlsx_formula_forbidden") << label;
    EXPECT_EQ(load(one_sheet(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>=1+1</t></is></c></row>)")), "loaded");
}

TEST_F(SafeWorkbookTest, ChecksSheetsInOrderSizeBeforeFormula)
{
    const SheetPart too_large{"big", worksheet_xml(R"(<row r="100001"><c r="A100001"><v>1</v></c></row>)")};
    const SheetPart formula{"formula", worksheet_xml(R"(<row r="1"><c r="A1"><f>1</f></c></row>)")};
    EXPECT_EQ(load(workbook_entries({too_large, formula})), "xlsx_dimensions_exceeded");
    EXPECT_EQ(load(workbook_entries({formula, too_large})), "xlsx_formula_forbidden");
}

TEST_F(SafeWorkbookTest, RequiresOneSheetOfTheExpectedName)
{
    const auto path = dir_ / "book.xlsx";
    fixtures::write_bytes(path, fixtures::build_zip(workbook_entries({{"sheet", worksheet_xml("")}})));
    const xlsx::Workbook workbook = load_safe_workbook(path);
    EXPECT_EQ(require_single_sheet(workbook).name(), "sheet");
    EXPECT_THROW(require_single_sheet(workbook, "Sheet"), ExcelFormatError);

    fixtures::write_bytes(
        path, fixtures::build_zip(workbook_entries({{"sheet", worksheet_xml("")}, {"other", worksheet_xml("")}})));
    const xlsx::Workbook two = load_safe_workbook(path);
    try {
        require_single_sheet(two);
        FAIL() << "two sheets accepted";
    } catch (const ExcelFormatError& error) {
        EXPECT_EQ(error.code(), "worksheet_signature_changed");
    }
}

} // namespace
} // namespace orvane::excel
