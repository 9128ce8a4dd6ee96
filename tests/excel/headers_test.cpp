/*
 * Checks the helpers that recognise a sheet's structure from its text: headers brought to one
 * spelling, blank and total rows told from data, and declared totals compared with the sums of the
 * rows. The single spelling makes differently typed forms comparable, and the header map gives
 * each name its column number. A wrong structure is reported as an ExcelFormatError, whose code
 * tells the kind of trouble.
 */
#include "excel/common/declared_totals.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/headers.h"

#include <gtest/gtest.h>

namespace orvane::excel {
namespace {

using xlsx::CellValue;

// Spaces, line breaks and brackets go, circled and full-width digits become plain ones, and three
// look-alike middle dots become one. NFKC turns ㆍ into ᆞ, so that form has to end as · too.
TEST(Headers, NormaliseTitlesAndHeaders)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"주민(외국인)등록번호", "주민외국인등록번호"},
        {"고용·산재보험 노무제공자 월보수액신고 (전자신고용)", "고용·산재보험노무제공자월보수액신고전자신고용"},
        {"고용ㆍ산재보험노무제공자월보수액신고(전자신고용)", "고용·산재보험노무제공자월보수액신고전자신고용"},
        {"고용ᆞ산재", "고용·산재"},
        {"보험료합계(①+②+③)", "보험료합계1+2+3"},
        {"ＡＢＣ［１］", "ABC1"},
        {" 합\u3000계 ", "합계"},
        {"{a}\t[b]\n(c)", "abc"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(normalize_header(CellValue::of_text(input)), expected) << input;
    EXPECT_EQ(normalize_header(CellValue{}), "");
    // A real number keeps its fraction, so 12.0 does not become 12.
    EXPECT_EQ(normalize_header(CellValue::of_real(12.0)), "12.0");
}

TEST(Headers, TellBlankAndTotalRows)
{
    const std::vector<CellValue> blank{CellValue{}, CellValue::of_text(" \t"), CellValue::of_text("")};
    EXPECT_TRUE(is_blank_row(blank));
    EXPECT_TRUE(is_blank_row({}));
    // A zero is content; blank means no value or white space alone.
    EXPECT_FALSE(is_blank_row(std::vector{CellValue{}, CellValue::of_integer(0)}));

    for (const std::string total : {"합계", "합 계", "(합계)", "총계"})
        EXPECT_TRUE(is_total_row(std::vector{CellValue{}, CellValue::of_text(total)})) << total;
    EXPECT_FALSE(is_total_row(std::vector{CellValue::of_text("소계")}));
    // The whole text has to be a total word; beginning with one is not enough.
    EXPECT_FALSE(is_total_row(std::vector{CellValue::of_text("합계금액")}));
}

TEST(Headers, TellTotalRowsRowAfterRow)
{
    // What an earlier row held in a column says nothing of another column
    // or of a text that differs.
    struct Case {
        std::vector<std::string> texts;
        bool total;
    };
    const std::vector<Case> rows{
        {{"일용", "홍길동"}, false},   {{"일용", "홍길동"}, false}, {{"일용", "합계"}, true},
        {{"합계", "일용"}, true},      {{"일용", ""}, false},       {{"", "총 계"}, true},
        {{"일용", "합계금액"}, false},
    };
    // One TotalRowCheck sees all rows in turn, and its answer must equal that of is_total_row,
    // which is given one row at a time. Rows 2 and 3 share their first text but differ in the
    // second, so an answer remembered from row 2 would be wrong for row 3.
    TotalRowCheck check;
    for (const Case& row : rows) {
        std::vector<CellValue> values;
        for (const std::string& text : row.texts)
            values.push_back(CellValue::of_text(text));
        EXPECT_EQ(check.is_total_row(values), row.total) << row.texts[0] << "|" << row.texts[1];
        EXPECT_EQ(is_total_row(values), row.total) << row.texts[0] << "|" << row.texts[1];
    }
}

TEST(Headers, BuildAndCheckHeaderMaps)
{
    const std::vector<std::pair<std::string, std::uint32_t>> pairs{{"name", 2}, {"id", 1}};
    const HeaderMap map = unique_header_map(pairs);
    EXPECT_EQ(map.at("name"), 2u);
    const std::vector<std::string_view> present{"name", "id"};
    EXPECT_NO_THROW(require_headers(map, present));
    const std::vector<std::string_view> absent{"name", "amount"};
    EXPECT_THROW(require_headers(map, absent), ExcelFormatError);

    const std::vector<std::pair<std::string, std::uint32_t>> twice{{"name", 2}, {"id", 1}, {"name", 5}};
    try {
        unique_header_map(twice);
        FAIL();
    } catch (const ExcelFormatError& error) {
        EXPECT_EQ(error.code(), "required_header_duplicated");
    }
}

struct Amounts {
    std::optional<std::int64_t> a;
    std::optional<std::int64_t> b;
};

TEST(DeclaredTotals, CompareSumsWithTheDeclaredTotals)
{
    // An absent amount adds nothing: a is 1 + 2 = 3 and b is 5 alone.
    const std::vector<Amounts> rows{{1, std::nullopt}, {2, 5}};
    const std::vector<AmountField<Amounts>> fields{{"a", &Amounts::a}, {"b", &Amounts::b}};
    EXPECT_NO_THROW(verify_declared_totals<Amounts>(rows, {{"a", 3}, {"b", 5}}, fields));
    // A total left undeclared is not compared, although the rows sum to 3.
    EXPECT_NO_THROW(verify_declared_totals<Amounts>(rows, {{"a", std::nullopt}, {"b", 5}}, fields));
    EXPECT_THROW(verify_declared_totals<Amounts>(rows, {{"a", 3}, {"b", 6}}, fields), ExcelFormatError);
    // INT64_MAX + 1 in wrapping arithmetic is INT64_MIN, the very total declared below.
    const std::vector<Amounts> huge{{INT64_MAX, 0}, {1, 0}};
    EXPECT_THROW(verify_declared_totals<Amounts>(huge, {{"a", INT64_MIN}, {"b", 0}}, fields), ExcelFormatError)
        << "a sum past 64 bits never wraps into a match";
}

} // namespace
} // namespace orvane::excel
