/*
 * Drives the instructor import and the opening balance import with real workbooks: a template is
 * written by the program's own code, cells are typed into it, and the file is imported.
 * Instructors are read and stored in one call. Opening balances take two steps, a preview that
 * stores nothing and an apply that checks the register again before it stores. Each kind of form
 * has one fixed path per test, so a form must be imported before the next of its kind is written.
 */
#include "workflows/instructor_import.h"
#include "workflows/opening_balance_import.h"

#include "excel/instructor_bulk.h"
#include "excel/opening_balance.h"
#include "form_fixtures.h"
#include "ledger_fixture.h"
#include "support/connection_count.h"

namespace orvane::workflows {
namespace {

using excel::xlsx::CellValue;
using orvane::testing::TypedCell;
using testing::LedgerTest;
using testing::month;

CellValue text(const char* value)
{
    return CellValue::of_text(value);
}

// Builds the cells of one form row; columns 1 to 6 hold name, resident number, course, occupation
// code, qualification date and start date. Instructor rows in these tests begin at row 4.
std::vector<TypedCell> bulk_row(std::uint32_t row, const char* name, const char* resident, const char* course,
                                const char* occupation, const char* qualified, const char* start)
{
    std::vector<TypedCell> cells{{row, 1, text(name)},
                                 {row, 2, text(resident)},
                                 {row, 3, text(course)},
                                 {row, 4, text(occupation)},
                                 {row, 6, text(start)}};
    // An empty date leaves the cell untouched instead of typing an empty text into it.
    if (*qualified)
        cells.push_back({row, 5, text(qualified)});
    return cells;
}

class ImportTest : public LedgerTest {
  protected:
    // Writes a new template on each call, so nothing typed for an earlier form remains. The cells
    // of all rows are gathered first and typed in one go.
    std::filesystem::path bulk_form(const std::vector<std::vector<TypedCell>>& rows)
    {
        const auto path = dir_ / "bulk.xlsx";
        excel::write_instructor_bulk_template(path);
        std::vector<TypedCell> cells;
        for (const auto& row : rows)
            cells.insert(cells.end(), row.begin(), row.end());
        orvane::testing::type_into(path, cells);
        return path;
    }

    // The form as the program writes it for today's register, then typed into.
    std::filesystem::path opening_form(const std::vector<TypedCell>& typed)
    {
        const auto path = dir_ / "opening.xlsx";
        // The instructors are taken from the register at this moment, so they must be added before
        // the form is made. They fill the rows from 4 on in list order, which is how a test knows
        // whose row it types into.
        excel::write_opening_balance_template(path, repo().list_instructors());
        orvane::testing::type_into(path, typed);
        return path;
    }
};

TEST_F(ImportTest, BulkFormRegistersOnceAndSkipsTheRegistered)
{
    // Rows 4 and 5 name the same person under two occupation codes, and both must be registered.
    const auto form = bulk_form({
        bulk_row(4, "김하나", "900101-1234567", "코딩", "951", "2024-03-02", "2024-03-04"),
        bulk_row(5, "김하나", "900101-1234567", "유아체육", "981", "", "2024-03-04"),
        bulk_row(6, "이둘", "050505-3234567", "미술", "951", "2024-03-02", "2024-03-04"),
    });
    Progress progress;
    const auto first = import_instructors_from_workbook(repo(), form, &progress);
    EXPECT_EQ(progress.done(), 3u);
    EXPECT_EQ(progress.total(), 3u);
    EXPECT_EQ(first.source_count, 3);
    EXPECT_EQ(first.created_count, 3);
    EXPECT_EQ(first.skipped_count, 0);

    const auto instructors = repo().list_instructors();
    ASSERT_EQ(instructors.size(), 3u);
    EXPECT_EQ(instructors[0].occupation_code, 951);
    // No typed cell states the insurance flags: the row with 951 comes out as industrially
    // insured, the one with 981 does not.
    EXPECT_TRUE(instructors[0].industrial_insured);
    EXPECT_FALSE(instructors[0].employment_insured);
    EXPECT_EQ(instructors[0].qualification_date, "2024-03-02");
    // Taken from the resident number, where the digit after the hyphen decides the century:
    // 900101-1 gives 1990-01-01 and 050505-3 gives 2005-05-05.
    EXPECT_EQ(instructors[0].birth_date, "1990-01-01");
    EXPECT_FALSE(instructors[0].contract_end);
    EXPECT_EQ(instructors[0].status, "active");
    EXPECT_EQ(instructors[1].occupation_code, 981); // the same person as 981 is another registration
    EXPECT_FALSE(instructors[1].industrial_insured);
    EXPECT_FALSE(instructors[1].qualification_date);
    EXPECT_EQ(instructors[2].birth_date, "2005-05-05");
    // One audit event for each instructor created, so the count matches created_count.
    EXPECT_EQ(query_int("SELECT COUNT(*) AS value FROM audit_events WHERE event_type = 'instructor_created' "
                        "AND detail_code = 'monthly_report_import'"),
              3);

    // Importing the same file again finds all three, the person with two codes included, and
    // counts them as skipped, so created and skipped still add up to the source count.
    const auto second = import_instructors_from_workbook(repo(), form);
    EXPECT_EQ(second.source_count, 3);
    EXPECT_EQ(second.created_count, 0);
    EXPECT_EQ(second.skipped_count, 3);
    EXPECT_EQ(repo().list_instructors().size(), 3u);
}

TEST_F(ImportTest, BulkFormCancelledOnceReadStoresNothing)
{
    const auto form = bulk_form({bulk_row(4, "김하나", "900101-1234567", "코딩", "951", "2024-03-02", "2024-03-04")});
    Progress progress;
    // Cancelled before the import begins. This import reports the stop in its result, whereas the
    // opening balance preview throws WorkStopped.
    progress.cancel();
    const auto stopped = import_instructors_from_workbook(repo(), form, &progress);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.created_count, 0);
    EXPECT_TRUE(repo().list_instructors().empty());
    EXPECT_EQ(query_int("SELECT COUNT(*) AS value FROM audit_events"), 0);
}

TEST_F(ImportTest, BadRowStopsTheImportWithNothingStored)
{
    // Row 5 has 13 as the month in its resident number. Row 4 is valid and comes first, so an
    // empty register shows that no row is stored ahead of a bad one.
    const auto impossible_day = bulk_form({
        bulk_row(4, "김하나", "900101-1234567", "코딩", "951", "2024-03-02", "2024-03-04"),
        bulk_row(5, "이둘", "901301-1234567", "미술", "951", "2024-03-02", "2024-03-04"),
    });
    EXPECT_CODE(import_instructors_from_workbook(repo(), impossible_day), "invalid_resident_number");
    EXPECT_TRUE(repo().list_instructors().empty());

    const std::string long_course(101, 'a');
    const auto too_long =
        bulk_form({bulk_row(4, "김하나", "900101-1234567", long_course.c_str(), "951", "2024-03-02", "2024-03-04")});
    EXPECT_CODE(import_instructors_from_workbook(repo(), too_long), "instructor_field_too_long");
    EXPECT_TRUE(repo().list_instructors().empty());
}

TEST_F(ImportTest, OpeningBalancesPreviewCountsAndApplyStores)
{
    const auto fresh = add_instructor("한결");
    const auto replaced = add_instructor("두리");
    // This instructor already has an opening balance, so the preview must count an update here and
    // a creation for the other one.
    opening(replaced, "2024-11", 100, 100);
    // Columns 6, 7 and 8 take the month, the employment balance and the industrial balance; row 4
    // is the first instructor added, row 5 the second.
    const auto form = opening_form({
        {4, 6, text("2024-12")},
        {4, 7, CellValue::of_integer(-3000)},
        {4, 8, CellValue::of_integer(1500)},
        {5, 6, text("2024-12")},
        {5, 7, CellValue::of_integer(700)},
        {5, 8, CellValue::of_integer(0)},
    });
    Progress asked_to_stop;
    asked_to_stop.cancel();
    // A stopped preview throws, so no half-filled preview can reach the apply step.
    EXPECT_THROW(preview_opening_balance_import(repo(), form, &asked_to_stop), WorkStopped);
    Progress progress;
    const auto preview = preview_opening_balance_import(repo(), form, &progress);
    EXPECT_EQ(progress.done(), 2u);
    EXPECT_EQ(progress.total(), 2u);
    EXPECT_EQ(preview.create_count, 1);
    EXPECT_EQ(preview.update_count, 1);
    ASSERT_EQ(preview.values.size(), 2u);
    EXPECT_EQ(preview.values[0].instructor_id, fresh);
    EXPECT_EQ(preview.values[0].employment_balance, -3000);
    EXPECT_EQ(repo().get_opening_balance(fresh), std::nullopt); // the preview stores nothing

    // Read before the apply, because the checks below need the old id to show that the record is
    // updated in place and not replaced by a new one.
    const auto replaced_id_before = repo().get_opening_balance(replaced)->id;
    const auto ids = apply_opening_balance_import(repo(), preview);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(repo().get_opening_balance(fresh)->industrial_balance, 1500);
    const auto after = repo().get_opening_balance(replaced);
    EXPECT_EQ(after->id, replaced_id_before);
    EXPECT_EQ(after->as_of_month, "2024-12");
    EXPECT_EQ(after->employment_balance, 700);
    // The ids come back in the order of the preview's values, so the second belongs to the
    // instructor in row 5.
    EXPECT_EQ(ids[1], replaced_id_before);
}

TEST_F(ImportTest, AnOpeningBalancePreviewReadsTheRegisterOnOneConnection)
{
    const auto first = add_instructor("한결");
    opening(add_instructor("두리"), "2024-11", 100, 100);
    pay(first, "2025-01", 900, 0);
    // Row 4 stays blank although its instructor has a payment: a row without a balance is passed
    // over and does not refuse the form.
    const auto form = opening_form({{5, 6, text("2024-12")}, {5, 7, CellValue::of_integer(700)}});
    // Created after the setup, so that the connections opened for the register and the form stay
    // out of the count.
    orvane::testing::ConnectionCount count;
    EXPECT_EQ(preview_opening_balance_import(repo(), form).update_count, 1);
    EXPECT_EQ(count.take(), 1) << "the instructors, their balances and their histories";
}

TEST_F(ImportTest, OpeningBalancePreviewRefusals)
{
    const auto id = add_instructor("한결");
    const std::vector<TypedCell> balance{{4, 6, text("2024-12")}, {4, 7, CellValue::of_integer(500)}};

    auto edited = balance;
    // One space inside the name is enough to refuse the row, even though its instructor id is
    // still right.
    edited.push_back({4, 2, text("한 결")});
    EXPECT_CODE(preview_opening_balance_import(repo(), opening_form(edited)), "opening_balance_instructor_mismatch");

    auto unknown = balance;
    // Changes the id in column 1 to one that the register does not hold.
    unknown.push_back({4, 1, CellValue::of_integer(999)});
    EXPECT_CODE(preview_opening_balance_import(repo(), opening_form(unknown)), "opening_balance_instructor_not_found");

    const auto clean_form = opening_form(balance);
    // Paid after the form was written, so the refusal must come from the register as it is at the
    // preview, not from the form.
    pay(id, "2025-01", 10, 10);
    EXPECT_CODE(preview_opening_balance_import(repo(), clean_form), "opening_balance_requires_clean_history");
    opening_form(balance);
    // The payment has to go first, or the clean history check would refuse the form again. An
    // opening balance followed by a later manual entry then gives the locked code instead.
    execute("DELETE FROM monthly_payments");
    opening(id, "2024-11", 1, 1);
    manual(id, "2025-01", InsuranceType::EMPLOYMENT, "payment", 10);
    EXPECT_CODE(preview_opening_balance_import(repo(), opening_form(balance)), "opening_balance_locked");
}

TEST_F(ImportTest, ApplyChecksAgainWhatChangedSinceThePreview)
{
    const auto id = add_instructor("한결");
    const auto preview = preview_opening_balance_import(
        repo(), opening_form({{4, 6, text("2024-12")}, {4, 7, CellValue::of_integer(500)}}));
    // The preview was accepted while the history was still empty. The payment made since then must
    // turn the apply away and leave no opening balance stored.
    pay(id, "2025-01", 10, 10);
    EXPECT_CODE(apply_opening_balance_import(repo(), preview), "opening_balance_requires_clean_history");
    EXPECT_EQ(repo().get_opening_balance(id), std::nullopt);
}

} // namespace
} // namespace orvane::workflows
