/*
 * Checks the period summary and settlement statement workbooks by writing them to a temporary
 * folder, loading them back and comparing cells, merged ranges and row counts with worked figures.
 * sample_summary and sample_statement supply the data. The settlement file tests go on to file
 * naming and batch writing, where batches_of acts as the source that write_settlement_statements
 * draws from and files_in shows what the folder holds afterwards. Cancellation, threads that
 * cannot start and a target that cannot be replaced are covered too.
 */
#include "excel/period_summary.h"
#include "excel/settlement_statement.h"

#include "common/coded_error.h"
#include "common/utf8_path.h"
#include "excel/common/safe_workbook.h"
#include "platform/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orvane::excel {
namespace {

using domain::YearMonth;
using xlsx::CellKind;
using xlsx::CellValue;

CellValue text(const char* value)
{
    return CellValue::of_text(value);
}
CellValue number(std::int64_t value)
{
    return CellValue::of_integer(value);
}

// The data has awkward cases built in: a name that looks like a formula, a month without rows
// (February), an instructor without a birth date and a status with no translation. The first
// instructor's totals agree with the rows, for example 2,700 + 900 = 3,600 deducted for employment
// insurance.
domain::PeriodSummary sample_summary()
{
    domain::PeriodSummary summary{.start = YearMonth(2025, 1), .end = YearMonth(2025, 3)};
    // The differences are stored in the rows as deducted minus paid, so 2,700 - 2,000 gives 700
    // and 0 - 900 gives -900.
    summary.rows = {
        {YearMonth(2025, 1), 1, "김하늘", "코딩", 300'000, 2'700, 2'000, 700, 4'000, 3'000, 1'000},
        {YearMonth(2025, 1), 2, "=HYPERLINK(\"x\")", "미술", 0, 0, 900, -900, 0, 0, 0},
        {YearMonth(2025, 3), 1, "김하늘", "코딩", 100'000, 900, 900, 0, 1'000, 1'000, 0},
    };
    summary.instructor_totals = {
        {.instructor_id = 1,
         .name = "김하늘",
         .course = "코딩",
         .status = "ended",
         .employment_deducted = 3'600,
         .employment_paid = 2'900,
         .industrial_deducted = 5'000,
         .industrial_paid = 4'000,
         .opening_employment_balance = -300},
        {.instructor_id = 2, .name = "=HYPERLINK(\"x\")", .course = "미술", .status = "paused"},
    };
    summary.birth_dates = {{1, "1990-01-01"}};
    return summary;
}

TEST(PeriodSummaryWorkbook, ThreeSheetsWithTheirRows)
{
    testing::TempDir dir;
    write_period_summary(dir / "summary.xlsx", sample_summary());
    const auto workbook = load_safe_workbook(dir / "summary.xlsx");
    ASSERT_EQ(workbook.sheets().size(), 3u);

    const auto& monthly = workbook.sheets()[0];
    EXPECT_EQ(monthly.name(), "강사월별");
    EXPECT_EQ(monthly.value(1, 1), text("보험정산집계 2025-01 ~ 2025-03"));
    // A range lists first row, first column, last row, last column: here the title spans ten
    // columns of row 1.
    EXPECT_EQ(monthly.merged_ranges(), (std::vector<xlsx::CellRange>{{1, 1, 1, 10}}));
    EXPECT_TRUE(monthly.value(2, 1).is_empty());
    EXPECT_EQ(monthly.value(3, 10), text("산재 차액"));
    EXPECT_EQ(monthly.row_values(4, 1, 10),
              (std::vector<CellValue>{text("2025-01"), text("김하늘"), text("코딩"), number(300'000), number(2'700),
                                      number(2'000), number(700), number(4'000), number(3'000), number(1'000)}));
    // The name must arrive as text, with its equals sign intact; has_formula below confirms that
    // no cell of the sheet became a formula.
    EXPECT_EQ(monthly.value(5, 2), text("=HYPERLINK(\"x\")"));
    EXPECT_EQ(monthly.value(5, 7), number(-900));
    EXPECT_FALSE(monthly.has_formula());

    const auto& totals = workbook.sheets()[1];
    EXPECT_EQ(totals.name(), "강사누계");
    EXPECT_EQ(totals.value(1, 1), text("강사별 누계"));
    EXPECT_EQ(totals.value(3, 11), text("도입 전 기초잔액(고용)"));
    // The differences are worked out from the totals: 3,600 - 2,900 = 700 and 5,000 - 4,000 =
    // 1,000. The last two cells are the opening balances, the second being zero because the sample
    // does not set it.
    EXPECT_EQ(totals.row_values(4, 1, 12),
              (std::vector<CellValue>{text("김하늘"), text("코딩"), text("퇴직"), text("1990-01-01"), number(3'600),
                                      number(2'900), number(700), number(5'000), number(4'000), number(1'000),
                                      number(-300), number(0)}));
    EXPECT_EQ(totals.value(5, 3), text("paused")); // an unknown status reads as itself
    // A missing birth date may read back as an empty cell or as empty text; both are accepted.
    EXPECT_TRUE(totals.value(5, 4).is_empty() || totals.value(5, 4) == text(""));

    const auto& months = workbook.sheets()[2];
    EXPECT_EQ(months.name(), "월합계");
    EXPECT_EQ(months.value(1, 1), text("월별 합계"));
    // January adds up two rows: employment paid is 2,000 + 900 = 2,900 against 2,700 deducted,
    // which leaves -200.
    EXPECT_EQ(months.row_values(4, 1, 9),
              (std::vector<CellValue>{text("2025-01"), number(2), number(300'000), number(2'700), number(2'900),
                                      number(-200), number(4'000), number(3'000), number(1'000)}));
    // March follows January directly, since a month without rows gets no line, and the empty row 6
    // shows that no grand total is appended.
    EXPECT_EQ(months.value(5, 1), text("2025-03"));
    EXPECT_EQ(months.value(5, 2), number(1));
    EXPECT_TRUE(months.value(6, 1).is_empty());
}

TEST(PeriodSummaryWorkbook, EmptyPeriodKeepsTitlesHeadersAndTotals)
{
    testing::TempDir dir;
    auto summary = sample_summary();
    summary.rows.clear();
    write_period_summary(dir / "empty.xlsx", summary);
    const auto workbook = load_safe_workbook(dir / "empty.xlsx");
    // Title, blank row and headers make three rows. The second sheet keeps two more because it is
    // filled from instructor_totals, which the test leaves in place, and not from the rows.
    EXPECT_EQ(workbook.sheets()[0].max_row(), 3u);
    EXPECT_EQ(workbook.sheets()[1].max_row(), 5u);
    EXPECT_EQ(workbook.sheets()[2].max_row(), 3u);
}

// The row without a month stands for the time before introduction. The balances are passed in and
// not derived from the rows, so a test can try any pair of signs; -2,900 and 2,000 are the pair
// that matches these rows.
domain::SettlementStatement sample_statement(std::int64_t employment_balance, std::int64_t industrial_balance)
{
    return domain::SettlementStatement{
        .instructor_id = 4,
        .name = "=김하늘",
        .birth_date = "1990-01-01",
        .course = "코딩",
        .status = "재직",
        .rows = {{std::nullopt, 0, 3'000, 1'500, 0}, {YearMonth(2024, 3), 1'000, 900, 500, 0}},
        .employment_balance = employment_balance,
        .industrial_balance = industrial_balance,
        .opening_as_of_month = YearMonth(2024, 2),
    };
}

TEST(SettlementStatementWorkbook, LayoutWithAndWithoutOrganisation)
{
    testing::TempDir dir;
    const Date issued = *make_date(2025, 4, 10);
    // The spaces around the organisation are there to be trimmed, as the line expected in row 2
    // has none.
    write_settlement_statement(dir / "with.xlsx", sample_statement(-2'900, 2'000), " 푸른초등학교 ", issued);
    const auto with = load_safe_workbook(dir / "with.xlsx");
    const auto& sheet = with.sheets().at(0);
    EXPECT_EQ(sheet.name(), "정산명세서");
    EXPECT_EQ(sheet.value(1, 1), text("보험료 정산 명세서"));
    EXPECT_EQ(sheet.value(2, 1), text("푸른초등학교 · 발행일 2025-04-10"));
    EXPECT_EQ(sheet.value(3, 1), text("성명 =김하늘 · 생년월일 1990-01-01 · 강좌 코딩 · 재직 상태 재직"));
    EXPECT_TRUE(sheet.value(4, 1).is_empty());
    EXPECT_EQ(sheet.value(5, 1), text("대상월"));
    EXPECT_EQ(sheet.value(5, 7), text("산재 차액"));
    // The differences are again deducted minus paid: 0 - 3,000 = -3,000 and 1,500 - 0 = 1,500. The
    // label takes its month from opening_as_of_month.
    EXPECT_EQ(sheet.row_values(6, 1, 7),
              (std::vector<CellValue>{text("도입 전 누계 · 2024-02 말"), number(0), number(3'000), number(-3'000),
                                      number(1'500), number(0), number(1'500)}));
    EXPECT_EQ(sheet.value(7, 1), text("2024-03"));
    EXPECT_EQ(sheet.value(7, 4), number(100));
    EXPECT_TRUE(sheet.value(8, 1).is_empty());
    // The totals line fills in only the two balances and leaves the other amounts empty. They
    // agree with the rows above: -3,000 + 100 = -2,900 and 1,500 + 500 = 2,000.
    EXPECT_EQ(sheet.row_values(9, 1, 7),
              (std::vector<CellValue>{text("합계"), {}, {}, number(-2'900), {}, {}, number(2'000)}));
    EXPECT_EQ(sheet.value(11, 1), text("표시된 잔액은 아직 납부되지 않은 금액입니다. 담당자에게 확인하세요."));
    EXPECT_EQ(sheet.merged_ranges(),
              (std::vector<xlsx::CellRange>{{1, 1, 1, 7}, {2, 1, 2, 7}, {3, 1, 3, 7}, {11, 1, 11, 7}}));
    EXPECT_FALSE(sheet.has_formula());

    auto without_opening_month = sample_statement(0, 0);
    without_opening_month.opening_as_of_month.reset();
    // A blank organisation drops the whole second line, issue date included, so everything below
    // moves up by one: the headers go from row 5 to 4 and the guidance from 11 to 10. Without an
    // opening month the label also loses its date.
    write_settlement_statement(dir / "without.xlsx", without_opening_month, " \t", issued);
    const auto without = load_safe_workbook(dir / "without.xlsx");
    const auto& plain = without.sheets().at(0);
    EXPECT_EQ(plain.value(2, 1), text("성명 =김하늘 · 생년월일 1990-01-01 · 강좌 코딩 · 재직 상태 재직"));
    EXPECT_EQ(plain.value(4, 1), text("대상월"));
    EXPECT_EQ(plain.value(5, 1), text("도입 전 누계"));
    EXPECT_EQ(plain.value(10, 1), text("현재 정산할 금액이 없습니다."));
}

TEST(SettlementStatementWorkbook, GuidanceFollowsTheBalances)
{
    testing::TempDir dir;
    // One positive balance is enough for the unpaid wording, even beside a negative one. The
    // overpaid wording needs a negative balance and no positive one, and two zeros mean nothing to
    // settle.
    const std::tuple<std::int64_t, std::int64_t, const char*> cases[] = {
        {0, 0, "현재 정산할 금액이 없습니다."},
        {5'000, -3'000, "표시된 잔액은 아직 납부되지 않은 금액입니다. 담당자에게 확인하세요."},
        {-5'000, 0, "표시된 음수 금액은 초과 납부분입니다. 담당자에게 확인하세요."},
        {0, 1, "표시된 잔액은 아직 납부되지 않은 금액입니다. 담당자에게 확인하세요."},
    };
    for (const auto& [employment, industrial, sentence] : cases) {
        // Every case writes to the same path, so from the second one on the save also has to
        // replace an existing file.
        write_settlement_statement(dir / "s.xlsx", sample_statement(employment, industrial), "",
                                   *make_date(2025, 1, 1));
        const auto workbook = load_safe_workbook(dir / "s.xlsx");
        const auto& sheet = workbook.sheets().at(0);
        // The guidance is the last line of the sheet, so max_row finds it wherever the layout puts
        // it.
        EXPECT_EQ(sheet.value(sheet.max_row(), 1), text(sentence)) << employment << " " << industrial;
    }
}

TEST(SettlementFiles, NamesAndFreePaths)
{
    const Date day = *make_date(2025, 4, 10);
    EXPECT_EQ(settlement_filename("김하늘", day), "보험료정산명세서_김하늘_2025-04-10.xlsx");
    // One underscore separates the parts and the other is the prefix a reserved device name
    // receives.
    EXPECT_EQ(settlement_filename("CON", day), "보험료정산명세서__CON_2025-04-10.xlsx");
    EXPECT_EQ(settlement_filename("  ", day), "보험료정산명세서_강사_2025-04-10.xlsx");
    EXPECT_EQ(settlement_filename("김/하:늘", day), "보험료정산명세서_김_하_늘_2025-04-10.xlsx");

    testing::TempDir dir;
    const std::string name = settlement_filename("김민지", day);
    std::vector<std::string> taken;
    for (int i = 0; i < 3; ++i) {
        const auto path = unique_file_path(dir.path(), name);
        // The path must be occupied before the next call, or the same free name would come back.
        // Numbering starts at _2, as the plain name counts as the first.
        std::ofstream(path) << "x";
        taken.push_back(path.filename().string());
    }
    EXPECT_EQ(taken, (std::vector<std::string>{"보험료정산명세서_김민지_2025-04-10.xlsx",
                                               "보험료정산명세서_김민지_2025-04-10_2.xlsx",
                                               "보험료정산명세서_김민지_2025-04-10_3.xlsx"}));
    for (const char* unsafe : {"../x.xlsx", "a/b.xlsx", "C:x.xlsx", "a\\b.xlsx"}) {
        try {
            unique_file_path(dir.path(), unsafe);
            ADD_FAILURE() << unsafe;
        } catch (const CodedError& error) {
            EXPECT_EQ(error.code(), "unsafe_output_filename");
        }
    }
}

// Subfolders count as well, since every direct entry is listed. Names are converted to UTF-8 so
// that Korean ones compare equal on each platform.
std::set<std::string> files_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(utf8_of(entry.path().filename()));
    return names;
}

// Hands out `statements` in batches of the sizes given, then none.
StatementBatchSource batches_of(std::vector<domain::SettlementStatement> statements, std::vector<std::size_t> sizes)
{
    // The lambda owns its data and is mutable because both positions must survive between calls.
    // With three statements and sizes {1, 2} the calls return one, two and then no statements.
    return [statements = std::move(statements), sizes = std::move(sizes), next = std::size_t{0},
            batch = std::size_t{0}]() mutable {
        std::vector<domain::SettlementStatement> handed;
        for (std::size_t n = batch < sizes.size() ? sizes[batch++] : 0; n > 0 && next < statements.size(); --n)
            handed.push_back(statements[next++]);
        return handed;
    };
}

TEST(SettlementFiles, ManyIntoOneFolderNeverOverwriteAndStopWhenCancelled)
{
    const Date day = *make_date(2025, 4, 10);
    testing::TempDir dir;
    const std::string stem = "보험료정산명세서_김민지_2025-04-10";
    std::ofstream(dir / path_from_utf8(stem + ".xlsx")) << "kept";
    // What a killed save left behind.
    const std::filesystem::path orphan = platform::temporary_sibling(dir / "x.xlsx");
    std::ofstream(orphan) << "half";
    std::vector<domain::SettlementStatement> statements(3, sample_statement(100, 0));
    statements[0].name = "김민지";
    // The courses differ so that the files of the two namesakes can be told apart later.
    statements[0].course = "첫째";
    statements[1].name = "김민지";
    statements[1].course = "둘째";
    statements[2].name = "박정산";

    Progress cancelled;
    cancelled.cancel();
    // Cancelled before it starts, the call writes nothing, yet the orphan is gone afterwards: the
    // cleanup does not depend on any statement being written.
    EXPECT_EQ(write_settlement_statements(dir.path(), 3, batches_of(statements, {3}), "", day, cancelled), 0u);
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{stem + ".xlsx"}));

    // The namesakes fall in different batches and still get their suffixes
    // in order.
    Progress progress;
    // The plain name is already taken by the user's file, so the namesakes get _2 and _3. This run
    // needs a new source, because a source keeps its position.
    EXPECT_EQ(write_settlement_statements(dir.path(), 3, batches_of(statements, {1, 2}), "", day, progress), 3u);
    EXPECT_EQ(progress.total(), 3u);
    EXPECT_EQ(progress.done(), 3u);
    // Nothing else is left in the folder: no temporary of this save or an
    // earlier one.
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{stem + ".xlsx", stem + "_2.xlsx", stem + "_3.xlsx",
                                                           "보험료정산명세서_박정산_2025-04-10.xlsx"}));
    EXPECT_EQ(platform::read_file(dir / path_from_utf8(stem + ".xlsx")), (Bytes{'k', 'e', 'p', 't'}));
    // The course in each file shows which statement got which suffix: the first handed out must
    // hold _2, however the writing itself is scheduled.
    for (const auto& [suffix, course] : {std::pair{"_2", "첫째"}, std::pair{"_3", "둘째"}}) {
        const auto book = load_safe_workbook(dir / path_from_utf8(stem + suffix + ".xlsx"));
        EXPECT_EQ(book.sheets().front().name(), "정산명세서");
        EXPECT_EQ(book.sheets().front().value(2, 1),
                  CellValue::of_text(std::string("성명 김민지 · 생년월일 1990-01-01 · 강좌 ") + course +
                                     " · 재직 상태 재직"));
    }
}

#ifndef _WIN32
// Makes every thread this process starts from now on fail to start. The
// limit counts the processes of the real user, which root is exempt from:
// as root the process first becomes another user.
bool refuse_new_threads()
{
    // For root, setuid replaces the real, effective and saved user ids, so there is no way back.
    // Call this only in a process that is about to end.
    if (::geteuid() == 0 && ::setuid(65534) != 0)
        return false;
    // The hard limit is zero as well, so an unprivileged process cannot raise it again.
    const rlimit none{0, 0};
    return ::setrlimit(RLIMIT_NPROC, &none) == 0;
}

TEST(SettlementFiles, WrittenByTheReadingThreadWhenNoWriterStarts)
{
    testing::TempDir dir;
    // Open to the other user the process may become.
    ::chmod(dir.path().c_str(), 0777);
    // The block runs in a child process, which keeps the changed user, the thread limit and the
    // alarm away from the other tests. Exit code 2 means the limit could not be set and 3 a wrong
    // number of files; an expired alarm ends the child by a signal, which does not match the
    // expected code either. The folder "out" does not exist beforehand, and two of the three
    // statements share a name, so three files also prove that the suffixes work without writer
    // threads.
    EXPECT_EXIT(
        {
            // A save waiting for writers that never started ends here.
            ::alarm(20);
            if (!refuse_new_threads())
                std::_Exit(2);
            std::vector<domain::SettlementStatement> statements(3, sample_statement(100, 0));
            statements[2].name = "박정산";
            Progress progress;
            const std::size_t written = write_settlement_statements(dir / "out", 3, batches_of(statements, {1, 2}), "",
                                                                    *make_date(2025, 4, 10), progress);
            std::_Exit(written == 3 && files_in(dir / "out").size() == 3 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

TEST(SettlementStatementWorkbook, FailedSaveLeavesNoFile)
{
    testing::TempDir dir;
    // A folder where the file should go makes the final replace fail.
    std::filesystem::create_directory(dir / "s.xlsx");
    EXPECT_ANY_THROW(write_settlement_statement(dir / "s.xlsx", sample_statement(0, 0), "", *make_date(2025, 1, 1)));
    // The one entry left is the blocking folder itself, so the temporary written before the failed
    // replace must have been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "s.xlsx"));
}

} // namespace
} // namespace orvane::excel
