/*
 * Checks how text pasted from a spreadsheet becomes payment rows, and how those rows find their
 * instructors. Parsing splits the text into lines and columns, reads the amounts and either
 * returns all rows or throws a DomainError whose code the tests compare. A separate check decides
 * whether a paste holds rows at all or is plain text for a single cell. Matching then takes the
 * parsed rows and a list of instructors and gives an id where exactly one fits.
 */
#include "workflows/clipboard_paste.h"

#include "domain/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace orvane::workflows;

namespace {

// Gives the code of the refusal, or an empty string when the text parses, so a case that is
// wrongly accepted shows up as a mismatch. Other exception types pass through and fail the test.
std::string parse_error(const std::string& text)
{
    try {
        parse_pasted_payment_rows(text);
    } catch (const orvane::domain::DomainError& error) {
        return error.code();
    }
    return "";
}

std::string data_lines(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "강사" + std::to_string(i) + "\t1000\t10\t20\n";
    return text;
}

// A heading is skipped as the first line with content; further down it is read as data, and its
// amount column fails as a number. Blank lines alone, or a heading alone, count as no rows.
TEST(ClipboardPaste, RefusedTexts)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "pasted_rows_missing"},
        {"\n \r\n\t\n", "pasted_rows_missing"},
        {"성명\t지급액\t고용\t산재\n", "pasted_rows_missing"},
        {"성명\t강좌\t지급액\t고용\t산재\t비고\n김민지\t코딩\t1\t2\t3\t4", "pasted_row_columns_invalid"},
        {"김민지\t1000\t10", "pasted_row_columns_invalid"},
        {"김민지\t코딩\t1000\t10\t20\t30", "pasted_row_columns_invalid"},
        {"김민지\t1000\t10\t20\n성명\t지급액\t고용\t산재", "invalid_amount"},
        {"김민지\t-5000\t10\t20", "negative_amount"},
        {"김민지\t1 200 000\t10\t20", "invalid_amount"},
        {"김민지\t1.5\t10\t20", "invalid_amount"},
        {"김민지\t\t10\t20", "invalid_amount"},
        {"김민지\t99999999999999999999\t0\t0", "invalid_amount"},
        {"\t코딩\t1000\t10\t20", "instructor_required"},
        {"김민지,코딩,1,000,10,20", "pasted_row_columns_invalid"}, // commas split thousands in comma lines
        {data_lines(501), "pasted_rows_too_many"},
        {"김민지\t1000\t-1\tx", "negative_amount"}, // the gross first, then the deductions in order
        {"김민지\t1000\tx\t-1", "invalid_amount"},
    };
    for (const auto& [text, code] : cases)
        EXPECT_EQ(parse_error(text), code) << text.substr(0, 60);
}

TEST(ClipboardPaste, LayoutsAmountsAndLineNumbers)
{
    const auto rows =
        parse_pasted_payment_rows("\r\n\r\n성명\t강좌\t지급액\t고용\t산재\n김민지\t미술\t1,200,000원\t10,800\t0\r"
                                  "홍 길동\t\t1200000 원\t0\t５００\n박서준,300000,2700,4500\n");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (PastedPaymentRow{4, "김민지", "미술", 1'200'000, 10'800, 0}));
    EXPECT_EQ(rows[1], (PastedPaymentRow{5, "홍 길동", std::nullopt, 1'200'000, 0, 500}));
    EXPECT_EQ(rows[2], (PastedPaymentRow{6, "박서준", std::nullopt, 300'000, 2'700, 4'500}));
    EXPECT_EQ(parse_pasted_payment_rows(data_lines(500)).size(), 500u);
    EXPECT_EQ(parse_pasted_payment_rows("이름\t지급액\t고용\t산재\n" + data_lines(500)).size(), 500u);
}

// The dash may carry spaces or the won suffix and still be zero, but "--" and "-0" are refused as
// negative.
TEST(ClipboardPaste, ALoneDashIsTheAccountingZero)
{
    const auto rows = parse_pasted_payment_rows("김민지\t300,000\t-\t - \n박서준\t-\t-원\t0\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (PastedPaymentRow{1, "김민지", std::nullopt, 300'000, 0, 0}));
    EXPECT_EQ(rows[1], (PastedPaymentRow{2, "박서준", std::nullopt, 0, 0, 0}));
    EXPECT_EQ(parse_error("김민지\t300000\t--\t0"), "negative_amount");
    EXPECT_EQ(parse_error("김민지\t300000\t-0\t0"), "negative_amount");
}

TEST(ClipboardPaste, RowsAreTextWithATabOrSeveralLines)
{
    const std::pair<const char*, bool> cases[] = {
        {"1,200,000", false},
        {"1,200,000\r\n", false}, // one cell as a spreadsheet copies it
        {"\n\n-\n", false},
        {"", false},
        {"김민지,1000,0,0", false}, // one typed line pastes into the editor as it is
        {"김민지\t1000\t0\t0", true},
        {"1000\t2000", true},
        {"김민지,1000,0,0\n박서준,2000,0,0", true},
        {"1000\r2000", true},
    };
    for (const auto& [text, rows] : cases)
        EXPECT_EQ(holds_pasted_rows(text), rows) << text;
}

// Spaces inside names are ignored, so "김민지" fits ids 1 and 2 and needs the course to decide; row 1
// gets 2, while rows 2 and 4 stay open. A name that fits one instructor wins even with another
// course, as in row 3. Row 5 fits two on both name and course, and the leading space in row 7's
// course keeps it from matching.
TEST(ClipboardPaste, MatchingByCompactNameThenCourse)
{
    std::vector<orvane::domain::InstructorRecord> instructors;
    const std::tuple<std::int64_t, const char*, const char*> registered[] = {{1, "김민지", "코딩"},
                                                                             {2, "김 민지", "미술"},
                                                                             {3, "홍길동", "코딩"},
                                                                             {4, "박서준", "체육"},
                                                                             {5, "박서준", "체육"}};
    for (const auto& [id, name, course] : registered)
        instructors.push_back({.id = id, .name = name, .course = course});
    // Row 8 holds an ideographic space, as Korean input methods type one.
    const std::vector<PastedPaymentRow> rows{
        {1, "김민지", "미술"}, {2, "김민지", std::nullopt},   {3, "홍 길동", "미술"}, {4, "김민지", "음악"},
        {5, "박서준", "체육"}, {6, "없는사람", std::nullopt}, {7, "김민지", " 미술"}, {8, "홍\u3000길동", std::nullopt},
    };
    const auto matched = match_pasted_rows(rows, instructors);
    ASSERT_EQ(matched.size(), rows.size());
    const std::optional<std::int64_t> expected[] = {
        2, std::nullopt, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(matched[i].instructor_id, expected[i]) << "row " << i + 1;
        EXPECT_EQ(matched[i].row, rows[i]);
    }
}

} // namespace
