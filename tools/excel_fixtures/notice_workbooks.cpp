/*
 * Builds premium notice sheets for tests and writes them as workbooks. A sheet is first a plain
 * grid of rows with a list of merged ranges, which a test can change, for instance by swapping
 * columns, before write_fixture_workbook turns it into a file. The employment sheet has two header
 * rows with merged group titles and the industrial sheet has one; both put a total row under the
 * workers. Grid indexes count from zero, while merged ranges and swap_columns count from one as
 * Excel does.
 */
#include "excel_fixtures/notice_workbooks.h"

#include "excel/xlsx/new_workbook.h"

#include <algorithm>

namespace orvane::fixtures {

namespace {

using excel::xlsx::CellRange;

const std::vector<std::string> EMPLOYMENT_BASE{"순번",       "근로자구분",      "근로자명",
                                               "생년월일",   "근로자 원부번호", "고용일",
                                               "고용종료일", "휴직자 월평",     "월평균 보수금액"};
// The fourth heading is the sum of the three before it, and add_group relies on there being four
// when it sets the width of a merge.
const std::vector<std::string> SUB_HEADERS{"근로자 실업급여 보험료", "사업주 실업급여 보험료", "사업주 고안직능 보험료",
                                           "합계"};

FixtureRow worker_identity(std::size_t i, const std::string& worker_type)
{
    // These are the first eight columns of either notice, the last two left empty; the caller
    // appends the amounts from the ninth on. The ledger number is past the 32-bit range and is
    // therefore kept as a 64-bit integer.
    return {static_cast<std::int64_t>(i),
            worker_type,
            "홍길동" + std::to_string(i),
            std::string("85.03.07"),
            static_cast<std::int64_t>(12345678900 + static_cast<std::int64_t>(i)),
            std::string("2024-03-01"),
            std::monostate{},
            std::monostate{}};
}

// Appends a total row: "합계" in column B and, from `first_amount` on, the
// column sums of the worker rows.
void add_total_row(FixtureSheet& sheet, std::size_t first_data_row, std::size_t first_amount)
{
    // The first row sets the width, so the sheet must not be empty and every worker row must be at
    // least as wide.
    const std::size_t width = sheet.rows.front().size();
    FixtureRow total(width);
    total[1] = std::string("합계");
    for (std::size_t column = first_amount; column < width; ++column) {
        std::int64_t sum = 0;
        // Only integer cells are added. Text and empty cells are passed over, and a column without
        // integers totals 0.
        for (std::size_t r = first_data_row; r < sheet.rows.size(); ++r)
            if (const auto* value = std::get_if<std::int64_t>(&sheet.rows[r][column]))
                sum += *value;
        total[column] = sum;
    }
    sheet.rows.push_back(std::move(total));
}

} // namespace

void write_fixture_workbook(const std::filesystem::path& path, const std::vector<FixtureSheet>& sheets)
{
    excel::xlsx::NewWorkbook workbook;
    for (const FixtureSheet& fixture : sheets) {
        excel::xlsx::NewSheet& sheet = workbook.add_sheet(fixture.name);
        for (const CellRange& range : fixture.merges) {
            // The range counts from one and the grid from zero. at() throws when a merge begins
            // outside the rows given.
            const FixtureValue& first = fixture.rows.at(range.first_row - 1).at(range.first_column - 1);
            const auto* text = std::get_if<std::string>(&first);
            sheet.merge(range, text ? *text : "");
        }
        for (std::size_t r = 0; r < fixture.rows.size(); ++r) {
            for (std::size_t c = 0; c < fixture.rows[r].size(); ++c) {
                const auto row = static_cast<std::uint32_t>(r + 1);
                const auto column = static_cast<std::uint32_t>(c + 1);
                const bool merged = std::any_of(fixture.merges.begin(), fixture.merges.end(),
                                                [&](const CellRange& range) { return range.contains(row, column); });
                // The first cell is skipped as well, since merge() has already been given its
                // text.
                if (merged)
                    continue;
                const FixtureValue& value = fixture.rows[r][c];
                // An empty cell matches none of the branches and is not written at all.
                if (const auto* text = std::get_if<std::string>(&value))
                    sheet.set_text(row, column, *text);
                else if (const auto* integer = std::get_if<std::int64_t>(&value))
                    sheet.set_number(row, column, *integer);
                else if (const auto* real = std::get_if<double>(&value))
                    sheet.cells.push_back({row, column, *real, std::nullopt});
                else if (const auto* date = std::get_if<FixtureSerialDate>(&value))
                    sheet.cells.push_back(
                        {row, column, date->serial, workbook.add_format({.number_format = "yyyy-mm-dd"})});
            }
        }
    }
    excel::xlsx::write_new_workbook(workbook, path, excel::xlsx::WorkbookScratch(path.parent_path()));
}

FixtureSheet employment_notice_sheet(std::size_t workers)
{
    FixtureSheet sheet;
    FixtureRow top(EMPLOYMENT_BASE.begin(), EMPLOYMENT_BASE.end());
    FixtureRow sub(EMPLOYMENT_BASE.size());
    const auto add_group = [&](const std::string& title) {
        // The number of the group's first column, counted from one. After the nine base columns
        // the first group begins at 10 and its title is merged over columns 10 to 13 of row 1.
        const auto first = static_cast<std::uint32_t>(top.size() + 1);
        for (std::size_t i = 0; i < SUB_HEADERS.size(); ++i) {
            top.push_back(i == 0 ? FixtureValue(title) : FixtureValue());
            sub.push_back(SUB_HEADERS[i]);
        }
        sheet.merges.push_back(CellRange{1, first, 1, first + 3});
    };
    add_group("산정보험료(해당월)①");
    add_group("재산정보험료(해당년도)②");
    // This single column stands between the groups and has no sub-heading. With it the headers
    // come to 26 columns, and each worker row below must fill the same 26.
    top.push_back(std::string("정산보수총액"));
    sub.push_back(std::monostate{});
    add_group("정산보험료③");
    add_group("보험료합계(①+②+③)");
    sheet.rows = {top, sub};
    for (std::size_t i = 1; i <= workers; ++i) {
        FixtureRow row = worker_identity(i, "노무제공자");
        // The pay differs by worker: the first gets 1,000,010, and 12,000,120 as the yearly figure
        // further on.
        const auto base = static_cast<std::int64_t>(1'000'000 + i * 10);
        row.push_back(base);
        // The fourth figure is the sum of the others: 9000 + 9000 + 2500 = 20500.
        for (const std::int64_t premium :
             {std::int64_t{9000}, std::int64_t{9000}, std::int64_t{2500}, std::int64_t{20500}})
            row.push_back(premium);
        for (int k = 0; k < 4; ++k)
            row.push_back(std::int64_t{0});
        row.push_back(base * 12);
        for (int k = 0; k < 4; ++k)
            row.push_back(std::int64_t{0});
        // The recalculated and settled groups are all zero, so the group of totals repeats the
        // first one.
        for (const std::int64_t premium :
             {std::int64_t{9000}, std::int64_t{9000}, std::int64_t{2500}, std::int64_t{20500}})
            row.push_back(premium);
        sheet.rows.push_back(std::move(row));
    }
    // The workers begin at index 2, below two header rows, and the amounts at index 8, the ninth
    // column.
    add_total_row(sheet, 2, 8);
    return sheet;
}

FixtureSheet industrial_notice_sheet(std::size_t workers)
{
    FixtureSheet sheet;
    sheet.rows.push_back({std::string("순번"), std::string("근로자구분"), std::string("근로자명"),
                          std::string("생년월일"), std::string("근로자원부번호"), std::string("고용일"),
                          std::string("고용종료일"), std::string("휴직자월평"), std::string("월평균보수액"),
                          std::string("산정보험료(해당월)①"), std::string("재산정보험료(해당년도)②"),
                          std::string("정산보수총액"), std::string("정산보험료③"), std::string("보험료합계(①+②+③)")});
    for (std::size_t i = 1; i <= workers; ++i) {
        FixtureRow row = worker_identity(i, "산재 노무제공자 월보수");
        const auto base = static_cast<std::int64_t>(1'000'000 + i * 10);
        // Six amounts after the eight identity cells fill the 14 headed columns. The last is the
        // total of the three premiums, 7130 + 0 + 0.
        for (const std::int64_t amount :
             {base, std::int64_t{7130}, std::int64_t{0}, base * 12, std::int64_t{0}, std::int64_t{7130}})
            row.push_back(amount);
        sheet.rows.push_back(std::move(row));
    }
    // With a single header row the workers begin at index 1.
    add_total_row(sheet, 1, 8);
    return sheet;
}

void swap_columns(FixtureSheet& sheet, std::size_t a, std::size_t b)
{
    // Headers and total row move with their columns. A row too short to hold both columns stays as
    // it is, and merged ranges are not moved.
    for (FixtureRow& row : sheet.rows)
        if (row.size() >= std::max(a, b))
            std::swap(row[a - 1], row[b - 1]);
}

} // namespace orvane::fixtures
