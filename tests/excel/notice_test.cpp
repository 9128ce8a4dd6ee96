/*
 * Checks the reading of the two insurance notices end to end: a sheet is built in memory, often
 * altered in a few cells, saved as a real workbook and parsed from that file. Refusals are
 * compared by their error code, with "parsed" standing for success. Fixture rows and cells are
 * indexed from 0, while merges use sheet numbers from 1. The employment sheet has two header rows,
 * so its first worker is rows[2]; the industrial sheet has one, so its first worker is rows[1].
 */
#include "excel/common/excel_format_error.h"
#include "excel/employment_notice.h"
#include "excel/industrial_notice.h"
#include "excel/notice_sheet.h"
#include "excel/xlsx/zip_archive.h"
#include "excel_fixtures/notice_workbooks.h"
#include "excel_fixtures/raw_workbooks.h"
#include "platform/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane::excel {
namespace {

using fixtures::FixtureSheet;
using fixtures::FixtureValue;

class NoticeTest : public ::testing::Test {
  protected:
    std::filesystem::path write(const FixtureSheet& sheet)
    {
        // The counter gives each workbook a name of its own, so a test can write several and still
        // read the earlier ones.
        const auto path = dir_ / ("notice" + std::to_string(++count_) + ".xlsx");
        fixtures::write_fixture_workbook(path, {sheet});
        return path;
    }

    // Writes the sheet, parses it and turns the outcome into a string, so that refusals and
    // successes fit in one table. Only ExcelFormatError is turned into its code; another exception
    // passes through and fails the test.
    template <typename Parse> std::string code_of(Parse parse, const FixtureSheet& sheet)
    {
        try {
            parse(write(sheet));
        } catch (const ExcelFormatError& error) {
            return error.code();
        }
        return "parsed";
    }

    orvane::testing::TempDir dir_;
    int count_ = 0;
};

constexpr auto EMPLOYMENT = [](const std::filesystem::path& p) { return parse_employment_notice(p); };
constexpr auto INDUSTRIAL = [](const std::filesystem::path& p) { return parse_industrial_notice(p); };

TEST_F(NoticeTest, ReadsTheEmploymentNoticeWithMergedGroupHeaders)
{
    const EmploymentNotice notice = parse_employment_notice(write(fixtures::employment_notice_sheet(2)));
    ASSERT_EQ(notice.rows.size(), 2u);
    const EmploymentNoticeRow& row = notice.rows[0];
    EXPECT_EQ(row.sequence, 1);
    EXPECT_EQ(row.worker_type, "노무제공자");
    EXPECT_EQ(row.worker_name, "홍길동1");
    EXPECT_EQ(row.birth_date, "1985-03-07");
    EXPECT_EQ(row.worker_ledger_no, "12345678901") << "a ledger number stored as a number";
    EXPECT_EQ(row.employment_date, "2024-03-01");
    EXPECT_EQ(row.employment_end_date, std::nullopt);
    EXPECT_EQ(row.leave_monthly_average, std::nullopt);
    EXPECT_EQ(row.monthly_average_remuneration, 1'000'010);
    EXPECT_EQ(row.assessed_worker_unemployment, 9000);
    EXPECT_EQ(row.assessed_employer_stability_training, 2500);
    EXPECT_EQ(row.assessed_total, 20500);
    EXPECT_EQ(row.settlement_remuneration_total, 12'000'120);
    EXPECT_EQ(row.insurance_worker_unemployment, 9000);
    EXPECT_EQ(row.insurance_total, 20500);
    EXPECT_EQ(notice.declared_totals.size(), EMPLOYMENT_AMOUNT_FIELDS.size());
    // The declared total covers both workers: 2 × 20,500 = 41,000.
    EXPECT_EQ(notice.declared_totals.at("insurance_total"), 41000);
}

TEST_F(NoticeTest, MapsColumnsByHeaderWhereverTheyStand)
{
    FixtureSheet swapped = fixtures::employment_notice_sheet(2);
    fixtures::swap_columns(swapped, 3, 5);
    // The extra column has a header in the first header row and a value for the second worker
    // alone, so it must be passed over in both places.
    swapped.rows[0].push_back(std::string("비고"));
    swapped.rows[3].push_back(std::string("아무 값"));
    const auto plain = parse_employment_notice(write(fixtures::employment_notice_sheet(2)));
    const auto moved = parse_employment_notice(write(swapped));
    EXPECT_EQ(moved.rows, plain.rows) << "swapped columns and an extra column change nothing";

    FixtureSheet industrial = fixtures::industrial_notice_sheet(2);
    fixtures::swap_columns(industrial, 9, 14);
    EXPECT_EQ(parse_industrial_notice(write(industrial)).rows,
              parse_industrial_notice(write(fixtures::industrial_notice_sheet(2))).rows);
}

// Saves the workbook at `path` again as a 1904-date-system workbook saved by
// Excel 2013 and later: date1904 on the workbook's properties, and the
// extension's own workbookPr after them.
void use_1904_dates(const std::filesystem::path& path)
{
    const Bytes bytes = platform::read_file(path);
    // The archive is given a span, so bytes has to outlive it.
    const xlsx::ZipArchive archive(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    std::vector<fixtures::RawZipEntry> entries;
    for (std::size_t i = 0; i < archive.entries().size(); ++i) {
        std::string data = archive.inflate(i);
        if (archive.entries()[i].name == "xl/workbook.xml") {
            // The 11 characters replaced are the opening bracket and tag name, which are put back
            // with the attribute behind them, so attributes already there stay. If the text were
            // not found, replace would throw rather than damage the file.
            data.replace(data.find("<workbookPr"), 11, R"(<workbookPr date1904="1")");
            // Replacing no characters inserts. The file then holds two elements with the local
            // name workbookPr, and the later one has no date1904: a reader that ignored the prefix
            // could let it override the first and fall back to 1900 dates.
            data.replace(data.rfind("</workbook>"), 0,
                         R"(<extLst><ext uri="{140A7094-0E35-4892-8432-C4D2E57EDEB5}" xmlns:x15=")"
                         R"(http://schemas.microsoft.com/office/spreadsheetml/2010/11/main">)"
                         R"(<x15:workbookPr chartTrackingRefBase="1"/></ext></extLst>)");
        }
        entries.push_back({archive.entries()[i].name, std::move(data)});
    }
    fixtures::write_bytes(path, fixtures::build_zip(entries));
}

TEST_F(NoticeTest, ReadsDatesOfA1904DateSystemWorkbook)
{
    // 2024-03-01 and 2024-03-31 as a 1904-system workbook stores them.
    const fixtures::FixtureSerialDate employed{45352 - 1462};
    // The two systems count from days 1,462 apart: 45352 - 1462 = 43890. Read by the 1900 system,
    // 43890 would be 2020-02-29, so a lost flag shows as a wrong date rather than an error.
    const fixtures::FixtureSerialDate ended{45382 - 1462};
    FixtureSheet employment = fixtures::employment_notice_sheet(1);
    employment.rows[2][5] = employed;
    employment.rows[2][6] = ended;
    const auto employment_path = write(employment);
    use_1904_dates(employment_path);
    const EmploymentNoticeRow row = parse_employment_notice(employment_path).rows.at(0);
    EXPECT_EQ(row.employment_date, "2024-03-01");
    EXPECT_EQ(row.employment_end_date, "2024-03-31");

    FixtureSheet industrial = fixtures::industrial_notice_sheet(1);
    industrial.rows[1][5] = employed;
    const auto industrial_path = write(industrial);
    use_1904_dates(industrial_path);
    EXPECT_EQ(parse_industrial_notice(industrial_path).rows.at(0).employment_date, "2024-03-01");
}

TEST_F(NoticeTest, ReadsABaseHeaderMergedOverBothHeaderRows)
{
    FixtureSheet sheet = fixtures::employment_notice_sheet(1);
    // The numbers are first row, first column, last row, last column: A1 to A2.
    sheet.merges.push_back({1, 1, 2, 1});
    EXPECT_EQ(parse_employment_notice(write(sheet)).rows.at(0).sequence, 1);

    // A group header merged down into row 2 is not read from row 1.
    FixtureSheet tall = fixtures::employment_notice_sheet(1);
    // J1 to M2 as one cell covers the second header row, so the column names there are no longer
    // found.
    tall.merges[0] = {1, 10, 2, 13};
    EXPECT_EQ(code_of(EMPLOYMENT, tall), "required_header_missing");
}

TEST_F(NoticeTest, RefusesChangedHeaders)
{
    FixtureSheet duplicated = fixtures::employment_notice_sheet(1);
    duplicated.rows[0].push_back(std::string("근로자명"));
    EXPECT_EQ(code_of(EMPLOYMENT, duplicated), "required_header_duplicated");

    FixtureSheet missing = fixtures::employment_notice_sheet(1);
    missing.rows[0][2] = std::string("성명");
    // The extra column shows that an added header does not make up for the renamed one.
    missing.rows[0].push_back(std::string("비고"));
    EXPECT_EQ(code_of(EMPLOYMENT, missing), "required_header_missing");

    FixtureSheet narrow = fixtures::employment_notice_sheet(1);
    for (auto& row : narrow.rows)
        row.pop_back();
    narrow.merges.back().last_column = 25; // merge-covered cells would still count as used
    EXPECT_EQ(code_of(EMPLOYMENT, narrow), "employment_header_structure_changed");

    FixtureSheet merged = fixtures::industrial_notice_sheet(1);
    // With one worker, row 3 is the total row; a merge there is enough to count as a changed
    // structure.
    merged.merges.push_back({3, 1, 3, 2});
    EXPECT_EQ(code_of(INDUSTRIAL, merged), "industrial_header_structure_changed");

    FixtureSheet renamed = fixtures::industrial_notice_sheet(1);
    renamed.name = "Sheet1";
    EXPECT_EQ(code_of(INDUSTRIAL, renamed), "worksheet_signature_changed");

    FixtureSheet employment_header = fixtures::industrial_notice_sheet(1);
    employment_header.rows[0][8] = std::string("월평균보수금액");
    EXPECT_EQ(code_of(INDUSTRIAL, employment_header), "required_header_missing");
}

TEST_F(NoticeTest, NamesTheOtherInsuranceWhenItsNoticeIsOpened)
{
    EXPECT_EQ(code_of(INDUSTRIAL, fixtures::employment_notice_sheet(2)), "industrial_notice_looks_employment");
    EXPECT_EQ(code_of(EMPLOYMENT, fixtures::industrial_notice_sheet(2)), "employment_notice_looks_industrial");
    EXPECT_EQ(code_of(EMPLOYMENT, fixtures::industrial_notice_sheet(0)), "employment_notice_looks_industrial")
        << "a notice of the total row alone";

    // One wrong header is a changed form, not the other notice.
    FixtureSheet stray = fixtures::employment_notice_sheet(1);
    stray.rows[0][8] = std::string("월평균보수액");
    EXPECT_EQ(code_of(EMPLOYMENT, stray), "required_header_missing");
}

TEST_F(NoticeTest, AppliesTheTotalRowRules)
{
    using Edit = std::function<void(FixtureSheet&)>;
    // The value is the sheet's row number counted from 1, so the cells are reached as rows[total -
    // 1]. The edits hold total and blank by reference, so both must outlive the loop that runs
    // them.
    const std::size_t total = 4; // the industrial sheet of 2 workers: header, 2 rows, total
    const FixtureValue blank{};
    const std::vector<std::tuple<std::string, Edit, std::string>> cases{
        {"spaced total in B", [&](FixtureSheet& s) { s.rows[total - 1][1] = std::string("합 계"); }, "parsed"},
        {"bracketed total in A",
         [&](FixtureSheet& s) {
             s.rows[total - 1][1] = blank;
             s.rows[total - 1][0] = std::string("(총계)");
         },
         "parsed"},
        {"total only in D",
         [&](FixtureSheet& s) {
             // A total word in D is not looked for, so the row is taken as a worker and fails on
             // the cell emptied in B.
             s.rows[total - 1][1] = blank;
             s.rows[total - 1][3] = std::string("합계");
         },
         "required_value_missing"},
        {"no total row", [&](FixtureSheet& s) { s.rows.pop_back(); }, "total_row_missing"},
        {"second total row",
         [&](FixtureSheet& s) {
             // Changing a copy leaves the first total row in place, and the other word shows that
             // both are recognised.
             auto again = s.rows.back();
             again[1] = std::string("총계");
             s.rows.push_back(again);
         },
         "multiple_total_rows"},
        {"data after the total", [&](FixtureSheet& s) { s.rows.push_back(s.rows[1]); }, "data_after_total_row"},
        {"blank rows anywhere",
         [&](FixtureSheet& s) {
             // The later position is filled first, so one blank row ends up between the two
             // workers and the other right below the header. The blank row after the total is not
             // taken as data.
             s.rows.insert(s.rows.begin() + 2, fixtures::FixtureRow(14, std::string(" ")));
             s.rows.insert(s.rows.begin() + 1, fixtures::FixtureRow{});
             s.rows.push_back(fixtures::FixtureRow(3, std::string("")));
         },
         "parsed"},
        {"blank total cells",
         [&](FixtureSheet& s) {
             // These are the six amount columns; an empty declared total is not compared.
             for (std::size_t c = 8; c < 14; ++c)
                 s.rows[total - 1][c] = blank;
         },
         "parsed"},
        {"totals that do not add up", [&](FixtureSheet& s) { s.rows[total - 1][13] = std::int64_t{1}; },
         "declared_total_mismatch"},
        {"total of text amounts", [&](FixtureSheet& s) { s.rows[1][13] = std::string("7,130"); }, "parsed"},
    };
    for (const auto& [label, edit, expected] : cases) {
        FixtureSheet sheet = fixtures::industrial_notice_sheet(2);
        edit(sheet);
        EXPECT_EQ(code_of(INDUSTRIAL, sheet), expected) << label;
    }
}

TEST_F(NoticeTest, ReadsATotalRowWithoutWorkers)
{
    FixtureSheet zero = fixtures::industrial_notice_sheet(0);
    const IndustrialNotice notice = parse_industrial_notice(write(zero));
    EXPECT_TRUE(notice.rows.empty());
    EXPECT_EQ(notice.declared_totals.at("insurance_total"), 0);
    // No rows sum to 0, so a declared 5 cannot match.
    zero.rows.back()[13] = std::int64_t{5};
    EXPECT_EQ(code_of(INDUSTRIAL, zero), "declared_total_mismatch");
}

TEST_F(NoticeTest, RequiresTheIndustrialWorkerTypeBeforeAnyOtherCell)
{
    FixtureSheet spaced = fixtures::industrial_notice_sheet(1);
    spaced.rows[1][1] = std::string(" 산재  노무제공자 월보수 ");
    const IndustrialNotice notice = parse_industrial_notice(write(spaced));
    EXPECT_EQ(notice.rows.at(0).worker_type, "산재  노무제공자 월보수") << "kept as written, only trimmed";

    FixtureSheet other = fixtures::industrial_notice_sheet(1);
    other.rows[1][1] = std::string("노무제공자");
    // Two cells are wrong, and the type's code must be the one reported though the bad amount
    // stands in the same row.
    other.rows[1][9] = std::string("not a number");
    EXPECT_EQ(code_of(INDUSTRIAL, other), "industrial_worker_type_invalid");

    FixtureSheet employment_type = fixtures::employment_notice_sheet(1);
    employment_type.rows[2][1] = std::string("아무 구분");
    EXPECT_EQ(code_of(EMPLOYMENT, employment_type), "parsed") << "the employment notice does not check the type";
}

TEST_F(NoticeTest, ReportsTheFirstBadCellInFieldOrder)
{
    using Edit = std::function<void(FixtureSheet&)>;
    const std::vector<std::tuple<std::string, Edit, std::string>> cases{
        {"missing ledger number", [](FixtureSheet& s) { s.rows[2][4] = FixtureValue{}; },
         "required_identifier_missing"},
        {"fractional ledger number", [](FixtureSheet& s) { s.rows[2][4] = 1.5; }, "invalid_identifier"},
        {"impossible birth date", [](FixtureSheet& s) { s.rows[2][3] = std::string("85.02.30"); }, "invalid_date"},
        {"negative amount", [](FixtureSheet& s) { s.rows[2][8] = std::int64_t{-1}; }, "negative_amount"},
        {"birth date before amount",
         [](FixtureSheet& s) {
             // Both cells are wrong; the birth date is the earlier field, so its code wins over
             // negative_amount.
             s.rows[2][3] = std::string("x");
             s.rows[2][8] = std::int64_t{-1};
         },
         "invalid_date"},
        {"missing worker type", [](FixtureSheet& s) { s.rows[2][1] = FixtureValue{}; }, "required_value_missing"},
    };
    for (const auto& [label, edit, expected] : cases) {
        FixtureSheet sheet = fixtures::employment_notice_sheet(1);
        edit(sheet);
        EXPECT_EQ(code_of(EMPLOYMENT, sheet), expected) << label;
    }
}

// A notice this long has its rows read on several threads; whatever the
// runs, the failure is the one the first failing row gives in sheet order.
TEST_F(NoticeTest, ReadsLongNoticesInRowOrder)
{
    // The count lies 200 rows above the threshold, so the threaded path is taken.
    constexpr std::size_t WORKERS = PARALLEL_NOTICE_ROWS + 200;
    const FixtureSheet long_notice = fixtures::industrial_notice_sheet(WORKERS);
    const IndustrialNotice notice = parse_industrial_notice(write(long_notice));
    ASSERT_EQ(notice.rows.size(), WORKERS);
    // Sequence i + 1 at index i shows that the pieces read by different threads are joined in
    // sheet order.
    for (std::size_t i = 0; i < WORKERS; ++i)
        ASSERT_EQ(notice.rows[i].sequence, static_cast<std::int64_t>(i + 1));

    using Edit = std::function<void(FixtureSheet&)>;
    // Inserts a copy of the last row before the given index; vector insert copes with a source
    // inside the vector itself. An index of rows.size() appends, which gives two total rows at the
    // end.
    const auto total_at = [](FixtureSheet& s, std::size_t at) { s.rows.insert(s.rows.begin() + at, s.rows.back()); };
    const std::vector<std::tuple<std::string, Edit, std::string>> cases{
        {"an early and a late bad cell",
         [](FixtureSheet& s) {
             // The later row would give negative_amount, so a thread that finished first must not
             // decide the result.
             s.rows[WORKERS - 10][8] = std::int64_t{-1};
             s.rows[300][3] = std::string("x");
         },
         "invalid_date"},
        {"a total row amid the rows", [&](FixtureSheet& s) { total_at(s, WORKERS / 2); }, "data_after_total_row"},
        {"a bad cell after a total row",
         [&](FixtureSheet& s) {
             // The bad row is edited before the insertion moves it one place down. The total in
             // the middle comes first, and the worker right below it is refused before the bad
             // cell counts.
             s.rows[WORKERS - 100][3] = std::string("x");
             total_at(s, WORKERS / 2);
         },
         "data_after_total_row"},
        {"a bad cell before two total rows",
         [&](FixtureSheet& s) {
             // Row index 200 precedes both totals, so its code wins over multiple_total_rows.
             s.rows[200][8] = std::int64_t{-1};
             total_at(s, s.rows.size());
         },
         "negative_amount"},
        {"two total rows at the end", [&](FixtureSheet& s) { total_at(s, s.rows.size()); }, "multiple_total_rows"},
        {"a bad total before a second one",
         [&](FixtureSheet& s) {
             // The text is set before the copy, so both totals carry it, and the first one's
             // amount is refused before the second total is reported.
             s.rows.back()[13] = std::string("abc");
             total_at(s, s.rows.size());
         },
         "invalid_amount"},
        {"no total row and a late bad cell",
         [](FixtureSheet& s) {
             // A missing total can be known only at the end of the sheet, so the bad cell a few
             // rows earlier is reported instead.
             s.rows.pop_back();
             s.rows[WORKERS - 5][3] = std::string("x");
         },
         "invalid_date"},
        {"no total row", [](FixtureSheet& s) { s.rows.pop_back(); }, "total_row_missing"},
        {"another worker type late", [](FixtureSheet& s) { s.rows[WORKERS - 7][1] = std::string("노무제공자"); },
         "industrial_worker_type_invalid"},
        {"totals that do not add up", [](FixtureSheet& s) { s.rows.back()[13] = std::int64_t{1}; },
         "declared_total_mismatch"},
    };
    for (const auto& [label, edit, expected] : cases) {
        FixtureSheet sheet = long_notice;
        edit(sheet);
        EXPECT_EQ(code_of(INDUSTRIAL, sheet), expected) << label;
    }
}

} // namespace
} // namespace orvane::excel
