/*
 * Exercises the preview of a notice workbook and, in the last test, the approval and cancellation
 * that follow it. The tests fill a ledger with instructors, write a fixture sheet to an xlsx file
 * and preview that file for one insurance type and month. The checks cover how rows are matched to
 * instructors, how row keys follow from the file's bytes, and which failures stop a preview. Order
 * matters in the last test, where each preview depends on what was approved or cancelled before
 * it.
 */
#include "workflows/notice_import.h"

#include "excel/common/excel_format_error.h"
#include "excel_fixtures/notice_workbooks.h"
#include "ledger_fixture.h"
#include "platform/files.h"
#include "workflows/balances.h"
#include "workflows/notice_keys.h"

namespace orvane::workflows {
namespace {

using testing::LedgerTest;
using testing::month;
constexpr auto EMPLOYMENT = InsuranceType::EMPLOYMENT;
constexpr auto INDUSTRIAL = InsuranceType::INDUSTRIAL;
using Ids = std::vector<std::int64_t>;

// Columns of the fixture sheets (1-based) and the first worker row's index.
constexpr std::size_t NAME_COLUMN = 3;
constexpr std::size_t LEDGER_COLUMN = 5;
// Zero-based, unlike the column numbers above, which need 1 subtracted before they index a row.
constexpr std::size_t EMPLOYMENT_FIRST_WORKER = 2;

// The fixture's ledger number of worker `n`.
std::string ledger_of(std::int64_t n)
{
    // Worker 1 gets "12345678901". Tests give these numbers to instructors so that they equal the
    // ones in the sheet.
    return std::to_string(12345678900 + n);
}

class NoticePreviewTest : public LedgerTest {
  public:
    // A test that needs two workbooks side by side passes a second name, so the first path keeps
    // its contents.
    std::filesystem::path write(const fixtures::FixtureSheet& sheet, const std::string& name = "notice.xlsx")
    {
        const auto path = dir_ / name;
        fixtures::write_fixture_workbook(path, {sheet});
        return path;
    }

    std::int64_t add_with_ledger(const std::string& name, const std::string& employment_ledger)
    {
        auto form = instructor_form(name);
        form.employment_worker_ledger_no = employment_ledger;
        return add_instructor(form);
    }
};

TEST_F(NoticePreviewTest, ProposesMatchesAndKeysEveryRowOfTheFile)
{
    // The sheet calls worker 1 "홍길동1", so with this other name only the ledger number can produce
    // the match.
    const auto exact = add_with_ledger("다른이름", ledger_of(1));
    // Both twins hold worker 2's number, so the number alone cannot decide and the row must stay
    // without a match.
    const auto twin_b = add_with_ledger("쌍둥이", ledger_of(2));
    const auto twin_a = add_with_ledger("쌍둥이", ledger_of(2));
    const auto same_a = add_instructor("홍길동3");
    const auto same_b = add_instructor("홍길동3");
    auto retired = instructor_form("홍길동4");
    // An inactive instructor is still offered as a candidate for row 4, found by name.
    retired.status = "inactive";
    const auto lone = add_instructor(retired);
    auto industrial_only = instructor_form("산재만");
    industrial_only.industrial_worker_ledger_no = ledger_of(5);
    add_instructor(industrial_only);

    const auto sheet = fixtures::employment_notice_sheet(7);
    const auto path = write(sheet);
    // Cancelled before the call, so the preview has to notice the request and throw. The real run
    // below uses a fresh Progress.
    Progress asked_to_stop;
    asked_to_stop.cancel();
    EXPECT_THROW(preview_notice_import(repo(), EMPLOYMENT, month("2025-03"), path, &asked_to_stop), WorkStopped);
    Progress progress;
    const NoticeImportPreview preview = preview_notice_import(repo(), EMPLOYMENT, month("2025-03"), path, &progress);
    EXPECT_EQ(progress.done(), 7u);
    EXPECT_EQ(progress.total(), 7u);

    EXPECT_EQ(preview.insurance_type, EMPLOYMENT);
    EXPECT_EQ(preview.year_month, month("2025-03"));
    EXPECT_EQ(preview.source_path, path);
    EXPECT_EQ(preview.file_fingerprint, platform::sha256(platform::read_file(path)));
    EXPECT_FALSE(preview.active_batch_id);
    EXPECT_FALSE(preview.replacement_required());
    EXPECT_EQ(preview.declared_totals.at("insurance_worker_unemployment"), 7 * 9000);
    // Fatal on purpose: the loop and the rows[6] accesses below rely on seven rows.
    ASSERT_EQ(preview.rows.size(), 7u);
    // Who each id was, for the approval to tell an id handed on since.
    ASSERT_EQ(preview.instructor_identities.size(), 7u);
    // The map has seven entries because seven instructors were added, not because the file has
    // seven rows. The industrial-only instructor counts too, although no row lists that id as a
    // candidate.
    EXPECT_EQ(preview.instructor_identities.at(lone), instructor_identity(*repo().get_instructor(lone)));

    struct Expected {
        MatchStatus status;
        std::optional<std::int64_t> matched;
        Ids candidates;
    };
    // Entry i belongs to worker i + 1. Candidates are compared as vectors, so their order counts:
    // here it is the order in which the instructors were added.
    const Expected expected[] = {
        {MatchStatus::LEDGER_EXACT, exact, {exact}},
        {MatchStatus::AMBIGUOUS, std::nullopt, {twin_b, twin_a}},
        {MatchStatus::DUPLICATE_NAME, std::nullopt, {same_a, same_b}},
        {MatchStatus::UNMATCHED, std::nullopt, {lone}},
        // The industrial number says nothing about the employment notice.
        {MatchStatus::UNREGISTERED, std::nullopt, {}},
        {MatchStatus::UNREGISTERED, std::nullopt, {}},
        {MatchStatus::UNREGISTERED, std::nullopt, {}},
    };
    for (std::size_t index = 0; index < preview.rows.size(); ++index) {
        SCOPED_TRACE(index);
        const NoticePreviewRow& row = preview.rows[index];
        const auto number = static_cast<std::int64_t>(index + 1);
        EXPECT_EQ(row.source_row_number, number);
        EXPECT_EQ(row.source_row_key,
                  notice_source_row_key(preview.file_fingerprint, static_cast<std::uint64_t>(number)));
        EXPECT_EQ(row.worker_ledger_no, ledger_of(number));
        EXPECT_EQ(row.worker_name, "홍길동" + std::to_string(number));
        EXPECT_EQ(row.birth_date, "1985-03-07");
        EXPECT_EQ(row.match_status, expected[index].status);
        EXPECT_EQ(row.matched_instructor_id, expected[index].matched);
        EXPECT_EQ(row.candidate_instructor_ids, expected[index].candidates);
        EXPECT_EQ(notice_worker_paid_amount(EMPLOYMENT, row.notice_row), 9000);
    }
    // The key starts with the row number padded to six digits: "row-" plus "000007" plus "-" makes
    // the 11 characters compared.
    EXPECT_EQ(preview.rows[6].source_row_key.substr(0, 11), "row-000007-");

    // The same bytes give the same keys; one changed cell gives new ones everywhere.
    EXPECT_EQ(preview_notice_import(repo(), EMPLOYMENT, month("2025-03"), path).rows[6].source_row_key,
              preview.rows[6].source_row_key);
    auto changed = sheet;
    // Row index 2 + 6 = 8 is the seventh worker. Rows 1 to 6 keep their contents, yet their keys
    // change too, because the fingerprint of the whole file goes into each key.
    changed.rows[EMPLOYMENT_FIRST_WORKER + 6][NAME_COLUMN - 1] = std::string("홍길동칠");
    const auto other = preview_notice_import(repo(), EMPLOYMENT, month("2025-03"), write(changed, "changed.xlsx"));
    for (std::size_t index = 0; index < 7; ++index) {
        EXPECT_NE(other.rows[index].source_row_key, preview.rows[index].source_row_key);
    }
}

TEST_F(NoticePreviewTest, ARepeatedLedgerNumberFailsTheWholePreview)
{
    auto sheet = fixtures::industrial_notice_sheet(3);
    // Gives row index 3 the ledger number of row index 1. The preview throws instead of returning
    // the remaining rows.
    sheet.rows[3][LEDGER_COLUMN - 1] = sheet.rows[1][LEDGER_COLUMN - 1];
    EXPECT_CODE(preview_notice_import(repo(), INDUSTRIAL, month("2025-03"), write(sheet)),
                "notice_duplicate_worker_ledger");
}

TEST_F(NoticePreviewTest, FileAndParserFailuresPassThrough)
{
    EXPECT_THROW(preview_notice_import(repo(), EMPLOYMENT, month("2025-03"), dir_ / "missing.xlsx"),
                 platform::FileError);
    // A directory is reported with the same error type as a missing file.
    EXPECT_THROW(preview_notice_import(repo(), EMPLOYMENT, month("2025-03"), dir_.path()), platform::FileError);
    // An industrial notice is not an employment notice, and the parser says which it looks like.
    const auto industrial = write(fixtures::industrial_notice_sheet(2));
    try {
        preview_notice_import(repo(), EMPLOYMENT, month("2025-03"), industrial);
        // Without this, a preview that wrongly accepted the file would let the test pass.
        ADD_FAILURE() << "parsed";
    } catch (const excel::ExcelFormatError& error) {
        EXPECT_EQ(error.code(), "employment_notice_looks_industrial");
    }
}

TEST_F(NoticePreviewTest, TheSameFileCountsOncePerInsuranceAndMonth)
{
    const auto id = add_instructor("홍길동1");
    const auto path = write(fixtures::industrial_notice_sheet(1));
    const auto preview = preview_notice_import(repo(), INDUSTRIAL, month("2025-03"), path);
    // The name fits but the instructor has no industrial number yet, so the approval below must
    // name the instructor for this row key.
    ASSERT_EQ(preview.rows[0].match_status, MatchStatus::UNMATCHED);
    const auto batch = approve_notice_import(repo(), preview, {{preview.rows[0].source_row_key, id}}, {});
    // Approval stores the notice's number on the chosen instructor, which is what lets the April
    // preview match exactly.
    EXPECT_EQ(repo().get_instructor(id)->industrial_worker_ledger_no, ledger_of(1));
    // The balance takes half of 7130, which is 3565.
    EXPECT_EQ(summarize_instructor_balances(repo()).at(0).industrial_paid, 7130 / 2);

    EXPECT_CODE(preview_notice_import(repo(), INDUSTRIAL, month("2025-03"), path), "notice_file_already_imported");
    // Approving a second time what was previewed before is refused too.
    EXPECT_CODE(approve_notice_import(repo(), preview, {}, {}), "notice_file_already_imported");

    // Another month: a new preview, which now matches by the saved number.
    const auto next = preview_notice_import(repo(), INDUSTRIAL, month("2025-04"), path);
    EXPECT_EQ(next.rows[0].match_status, MatchStatus::LEDGER_EXACT);
    EXPECT_EQ(next.rows[0].matched_instructor_id, id);
    EXPECT_FALSE(next.replacement_required());

    // A second file of the same month names the counting batch.
    auto second_sheet = fixtures::industrial_notice_sheet(2);
    // Two workers instead of one give different bytes, so this file is not refused as already
    // imported. It is only marked as replacing the active batch.
    const auto second = preview_notice_import(repo(), INDUSTRIAL, month("2025-03"), write(second_sheet, "b.xlsx"));
    EXPECT_EQ(second.active_batch_id, batch.batch_id);
    EXPECT_TRUE(second.replacement_required());

    cancel_notice_import(repo(), INDUSTRIAL, month("2025-03"));
    // Cancelling lifts the refusal: the same file and month that failed above can be previewed
    // again.
    EXPECT_EQ(preview_notice_import(repo(), INDUSTRIAL, month("2025-03"), path).rows.size(), 1u);
}

} // namespace
} // namespace orvane::workflows
