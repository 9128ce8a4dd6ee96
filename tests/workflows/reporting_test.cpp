// The month's report from storage to file: who is in it, what is recorded,
// and that a failure anywhere from staging to the commit leaves the output
// file and the database exactly as they were.

#include "workflows/reporting.h"

#include "domain/calculation.h"
#include "excel/common/safe_workbook.h"
#include "excel/monthly_report.h"
#include "ledger_fixture.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "store_snapshot.h"
#include "support/register_rows.h"
#include "support/source_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace orvane::workflows {
namespace {

namespace fs = std::filesystem;
using testing::month;

// Stands for an earlier report where only its bytes matter. It is no workbook, and a generation
// can still replace it.
const Bytes EARLIER_OUTPUT = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// SQLite's hex() gives capital letters, and the report's output_sha256 is compared with both that
// and this. The lambda takes unsigned char because toupper is undefined for negative values.
std::string upper_hex(const platform::Sha256Digest& digest)
{
    std::string text = to_hex(digest);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The out folder starts with the template alone, so anything else found there is an output or
// something a generation left behind. The template is a copy, which lets a test aim a save at it
// without touching the source tree.
class ReportGeneration : public testing::LedgerTest {
  protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        fs::create_directories(dir_ / "out");
        fs::copy_file(orvane::testing::source_file("resources/monthly-report-template-v1.xlsx"), template_path());
    }

    fs::path template_path() const { return dir_ / "out" / "template.xlsx"; }
    fs::path output_path() const { return dir_ / "out" / "report.xlsx"; }

    // The number becomes the end of the resident number: 1 gives 900101-1000011 and 4 gives
    // 900101-1000014. It has to lie between 0 and 89 for the sum to keep two digits, and must
    // differ between the instructors of a test.
    std::int64_t add_instructor_numbered(const std::string& name, int number, int occupation = 951)
    {
        storage::InstructorCreate form = instructor_form(name);
        form.resident_number = "900101-10000" + std::to_string(10 + number);
        form.occupation_code = occupation;
        // Occupation 981 goes without a qualification date, while a report for 951 is refused if
        // the date is missing.
        if (occupation == 981)
            form.qualification_date.reset();
        return add_instructor(form);
    }

    // The folder's entries, hidden ones included.
    std::set<std::string> folder_entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_ / "out"))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Reads all tables over a connection of its own that closes on return. Take the snapshot after
    // the last seeding step, since any later write would count as a change.
    storage::testing::DatabaseSnapshot database()
    {
        storage::Connection connection = repo().connect();
        return storage::testing::snapshot_all_tables(connection);
    }

    // A source made by hand, so a test can call generate_monthly_report without an instructor or
    // payment in the ledger. It is a 951 with a qualification date, so it passes the date check
    // unless a test takes the date away.
    std::vector<MonthlyReportSource> one_source()
    {
        return {MonthlyReportSource{
            .name = "김하나",
            .resident_number = "900101-1000011",
            .occupation_code = domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR,
            .qualification_date = make_date(2020, 3, 2),
            .gross_payment = domain::WonAmount(1'000'001),
        }};
    }
};

// A payment line in the month is what puts an instructor in the report. The four instructors cover
// two lines in one month, a line in another month only, a zero payment before retirement, and
// occupation 981.
TEST_F(ReportGeneration, SourcesAreThePaidInstructorsWithTheirMonthSummed)
{
    add_rate("0.25", "2024-01");
    const std::int64_t twice_paid = add_instructor_numbered("김하나", 1);
    const std::int64_t unpaid = add_instructor_numbered("이둘", 2);
    const std::int64_t ended = add_instructor_numbered("박셋", 3);
    const std::int64_t early_childhood = add_instructor_numbered("최넷", 4, 981);
    pay(twice_paid, "2025-03", 0, 0, 300'000);
    pay(twice_paid, "2025-03", 0, 0, 200'000);
    // Lies outside March. If it were summed, the first source would show 1,400,000 and not
    // 500,000.
    pay(twice_paid, "2025-04", 0, 0, 900'000);
    pay(unpaid, "2025-02", 0, 0, 100'000);
    // A line of zero won still counts as a payment, so this instructor is listed with a gross of
    // 0, even though retired on the last day of the month.
    pay(ended, "2025-03", 0, 0, 0);
    pay(early_childhood, "2025-03", 0, 0, 450'000);
    repo().retire_instructor(ended, *make_date(2025, 3, 31));
    // A date left on a 981 instructor from before is never reported.
    execute("UPDATE instructors SET qualification_date = '2021-05-01' WHERE id = " + std::to_string(early_childhood));

    const std::vector<MonthlyReportSource> sources = load_monthly_report_sources(repo(), month("2025-03"));
    // The instructor paid in February alone drops out, and the other three come in the order they
    // were added.
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0].instructor_id, twice_paid);
    EXPECT_EQ(sources[0].name, "김하나");
    EXPECT_EQ(sources[0].resident_number, "900101-1000011");
    EXPECT_EQ(sources[0].gross_payment, domain::WonAmount(500'000));
    EXPECT_EQ(sources[0].qualification_date, make_date(2020, 3, 2));
    EXPECT_EQ(sources[0].birth_date, make_date(1990, 1, 1));
    EXPECT_EQ(sources[1].instructor_id, ended);
    EXPECT_EQ(sources[1].gross_payment, domain::WonAmount(0));
    EXPECT_EQ(sources[2].instructor_id, early_childhood);
    EXPECT_EQ(sources[2].occupation_code, domain::OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR);
    // The row in the table does hold a date by now, so it is the loading that drops it for a 981.
    EXPECT_FALSE(sources[2].qualification_date);

    // What a preview reads: the same sources without the resident numbers.
    std::vector<MonthlyReportSource> expected = sources;
    // Clearing the numbers in the full result gives the expected preview, so the comparison also
    // shows that no other field changes when they are left out.
    for (MonthlyReportSource& source : expected)
        source.resident_number.clear();
    EXPECT_TRUE(load_monthly_report_sources(repo(), month("2025-03"), ResidentNumbers::left_out) == expected);
}

TEST_F(ReportGeneration, APaymentWhoseInstructorIsGoneStopsTheGathering)
{
    const std::int64_t instructor = add_instructor_numbered("김하나", 1);
    pay(instructor, "2025-03", 0, 0, 100'000);
    execute("PRAGMA foreign_keys = OFF; DELETE FROM instructors");
    EXPECT_CODE(load_monthly_report_sources(repo(), month("2025-03")), "monthly_report_instructor_missing");
}

// Follows two instructors through the returned figures, the cells of the file and the recorded
// row, which must all agree. The gross of 1,000,001 is chosen so that a quarter of it is not a
// whole number.
TEST_F(ReportGeneration, GeneratesTheFileAndRecordsItsFiguresAndFingerprint)
{
    const std::int64_t rate_id = add_rate("0.25", "2024-01");
    const std::int64_t first = add_instructor_numbered("김하나", 1);
    const std::int64_t second = add_instructor_numbered("최넷", 4, 981);
    pay(first, "2025-03", 0, 0, 1'000'001);
    pay(second, "2025-03", 0, 0, 400'000);

    const GeneratedMonthlyReport report =
        generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
    EXPECT_EQ(report.output_path, output_path());
    EXPECT_EQ(report.instructor_count, 2);
    EXPECT_EQ(report.total_gross_amount, domain::WonAmount(1'400'001));
    // Expenses are rounded down per instructor: 250,000.25 becomes 250,000, and 100,000 for the
    // other makes 350,000. The report amount is what remains: 750,001 + 300,000 = 1,050,001.
    EXPECT_EQ(report.total_expense_amount, domain::WonAmount(350'000));
    EXPECT_EQ(report.total_report_amount, domain::WonAmount(1'050'001));
    // Hashes the file found at the output path, so a change between taking the fingerprint and
    // moving the file into place would show.
    EXPECT_EQ(report.output_sha256, upper_hex(platform::sha256(platform::read_file(output_path()))));
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"template.xlsx", "report.xlsx"}));

    const excel::xlsx::Workbook book = excel::load_safe_workbook(output_path());
    const excel::xlsx::Sheet& sheet = book.sheets().front();
    // Data starts on row 3 and each cell holds text. The resident number loses its dash, the date
    // becomes eight digits, and the last column is gross less expense: 1,000,001 - 250,000 =
    // 750,001.
    const std::vector<std::string> row3 = {"5", "김하나", "9001011000011", "951", "20200302", "750001"};
    const std::vector<std::string> row4 = {"5", "최넷", "9001011000014", "981", "", "300000"};
    for (std::uint32_t column = 1; column <= 6; ++column) {
        EXPECT_EQ(excel::xlsx::CellValue::of_text(row3[column - 1]), sheet.value(3, column)) << column;
        // A missing date has to leave the cell empty, which is checked apart from a cell holding
        // some text.
        if (row4[column - 1].empty())
            EXPECT_TRUE(sheet.value(4, column).is_empty());
        else
            EXPECT_EQ(excel::xlsx::CellValue::of_text(row4[column - 1]), sheet.value(4, column)) << column;
    }

    EXPECT_EQ(query_int("SELECT count(*) AS value FROM monthly_reports"), 1);
    EXPECT_EQ(query_int("SELECT id AS value FROM monthly_reports WHERE year_month = '2025-03'"), report.report_id);
    EXPECT_EQ(query_int("SELECT expense_rate_id AS value FROM monthly_reports"), rate_id);
    // Packs two columns into one number: 2 * 1,000,000,000 + 1,050,001 = 2,001,050,001. The total
    // is far below the multiplier, so the two cannot run into each other.
    EXPECT_EQ(query_int("SELECT instructor_count * 1000000000 + total_report_amount AS value FROM monthly_reports"),
              2'001'050'001);
    EXPECT_EQ(query_int("SELECT template_version AS value FROM monthly_reports"), excel::TEMPLATE_VERSION);
    // The fingerprint is turned into hex inside the query, and the comparison yields 1 when it
    // equals the returned digest.
    EXPECT_EQ(
        query_int("SELECT hex(output_fingerprint) = '" + report.output_sha256 + "' AS value FROM monthly_reports"), 1);
    // The test adds no rule itself, so this row comes from the generation, which makes it
    // effective from the report's month.
    EXPECT_EQ(query_int("SELECT count(*) AS value FROM rule_versions WHERE effective_from_month = '2025-03'"), 1);
}

// A month nobody was paid in is not an error: the file is still written and the month is still
// recorded, with zero figures.
TEST_F(ReportGeneration, AMonthWithoutPaymentsIsRecordedWithNoRows)
{
    add_rate("0.25", "2024-01");
    const GeneratedMonthlyReport report =
        generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
    EXPECT_EQ(report.instructor_count, 0);
    EXPECT_EQ(report.total_gross_amount, domain::WonAmount(0));
    EXPECT_EQ(query_int("SELECT total_gross_amount + instructor_count AS value FROM monthly_reports"), 0);
    const excel::xlsx::Workbook book = excel::load_safe_workbook(output_path());
    // Row 3 is where the first instructor would stand and column 2 holds the name, so an empty
    // cell here means no row was filled.
    EXPECT_TRUE(book.sheets().front().value(3, 2).is_empty());
}

// A month has one report row, which a second generation updates in place. The added payment takes
// the gross from 100,000 to 120,000, so stale figures or a stale file would be noticed.
TEST_F(ReportGeneration, RegeneratingKeepsTheReportIdAndReplacesFileAndFigures)
{
    add_rate("0.25", "2024-01");
    const std::int64_t instructor = add_instructor_numbered("김하나", 1);
    pay(instructor, "2025-03", 0, 0, 100'000);
    const GeneratedMonthlyReport first =
        generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
    pay(instructor, "2025-03", 0, 0, 20'000);
    const GeneratedMonthlyReport second =
        generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());

    EXPECT_EQ(second.report_id, first.report_id);
    EXPECT_NE(second.output_sha256, first.output_sha256);
    EXPECT_EQ(second.total_gross_amount, domain::WonAmount(120'000));
    EXPECT_EQ(query_int("SELECT total_gross_amount AS value FROM monthly_reports"), 120'000);
    EXPECT_EQ(
        query_int("SELECT hex(output_fingerprint) = '" + second.output_sha256 + "' AS value FROM monthly_reports"), 1);
    // The first generation is not a regeneration, so two runs leave one such event.
    EXPECT_EQ(query_int("SELECT count(*) AS value FROM audit_events WHERE event_type = 'monthly_report_regenerated'"),
              1);
    // The second run finds the rule stored by the first and uses it again without adding another.
    EXPECT_EQ(query_int("SELECT count(*) AS value FROM rule_versions"), 1);
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"template.xlsx", "report.xlsx"}));
}

// The output is compared with the template as a file and not as text, so a detour through dot
// folders or a symbolic link does not hide that they are the same.
TEST_F(ReportGeneration, RefusesTheTemplateAsOutputHoweverItIsNamed)
{
    add_rate("0.25", "2024-01");
    const Bytes template_bytes = platform::read_file(template_path());
    const auto snapshot = database();
    std::vector<fs::path> outputs = {template_path(), dir_ / "out" / "." / "template.xlsx",
                                     dir_ / "out" / ".." / "out" / "template.xlsx"};
#ifndef _WIN32
    // Making a symbolic link on Windows needs a privilege a user lacks.
    fs::create_symlink(template_path(), dir_ / "out" / "link.xlsx");
    outputs.push_back(dir_ / "out" / "link.xlsx");
#endif
    for (const fs::path& output : outputs) {
        SCOPED_TRACE(output.string());
        EXPECT_CODE(generate_monthly_report(repo(), month("2025-03"), one_source(), template_path(), output),
                    "monthly_report_output_is_template");
    }
    // Checked after all the attempts, so a single one that wrote to the template or to a table is
    // enough to fail.
    EXPECT_EQ(platform::read_file(template_path()), template_bytes);
    EXPECT_EQ(database(), snapshot);
}

// Three refusals, each decided before a file is staged: no rate for the month, a 951 without a
// qualification date, and a total too large to add.
TEST_F(ReportGeneration, RefusalsBeforeStagingWriteNothing)
{
    const auto snapshot_without_rate = database();
    EXPECT_CODE(generate_monthly_report(repo(), month("2025-03"), one_source(), template_path(), output_path()),
                "expense_rate_missing");
    EXPECT_EQ(database(), snapshot_without_rate);

    add_rate("0.25", "2024-01");
    std::vector<MonthlyReportSource> sources = one_source();
    sources[0].qualification_date.reset();
    EXPECT_CODE(generate_monthly_report(repo(), month("2025-03"), sources, template_path(), output_path()),
                "qualification_date_required_for_951");

    // Totals that cannot be added in 64 bits.
    const auto snapshot_with_rate = database();
    sources = one_source();
    sources.push_back(sources.front());
    // The largest 64-bit value plus the other source's 1,000,001 cannot be held, and the call has
    // to refuse with a code instead of wrapping round.
    sources[0].gross_payment = domain::WonAmount(std::numeric_limits<std::int64_t>::max());
    // The copy gets a resident number of its own, so the two sources stand for two people and the
    // total is what is wrong with them.
    sources[1].resident_number = "900101-1000012";
    EXPECT_CODE(generate_monthly_report(repo(), month("2025-03"), sources, template_path(), output_path()),
                "amount_sum_overflow");
    EXPECT_EQ(database(), snapshot_with_rate);
    // Covers all three refusals at once: neither an output nor a hidden temporary was made by any
    // of them.
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"template.xlsx"}));
}

TEST_F(ReportGeneration, StagesAndKeepsUnderFreshHiddenSiblingNames)
{
    add_rate("0.25", "2024-01");
    // A name with a space and Korean letters shows that the temporary names keep it whole. The u8
    // prefix makes the path read it as UTF-8 whatever the platform's narrow encoding is.
    const fs::path output = dir_ / "out" / u8"2025-03 월보수.xlsx";
    platform::write_new_file_synced(output, EARLIER_OUTPUT);
    // The staged file, and then the kept earlier output beside it, are hidden
    // temporary siblings of the output.
    const auto siblings = [&] {
        // Counts names that begin with a dot and this output's full name and also have the form of
        // a temporary, so the template and the output itself do not count.
        std::size_t found = 0;
        for (const std::string& name : folder_entries())
            if (name.starts_with(".2025-03 월보수.xlsx.") && platform::is_temporary_sibling_name(name))
                ++found;
        return found;
    };
    // Looking up a step that was not reported gives 0, so a step that is skipped fails the checks
    // below as well.
    std::map<ReportGenerationStep, std::size_t> seen;
    ReportGenerationHooks hooks;
    hooks.after_step = [&](ReportGenerationStep step) { seen[step] = siblings(); };
    generate_monthly_report(repo(), month("2025-03"), one_source(), template_path(), output, hooks);

    EXPECT_EQ(seen[ReportGenerationStep::staged_written], 1u);
    // One is the staged file and the other the kept earlier output. Moving the staged file into
    // place takes its hidden name away, which leaves one, and a finished generation removes the
    // kept copy too.
    EXPECT_EQ(seen[ReportGenerationStep::previous_output_kept], 2u);
    EXPECT_EQ(seen[ReportGenerationStep::staged_moved_into_place], 1u);
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"template.xlsx", "2025-03 월보수.xlsx"}));
    EXPECT_NE(platform::read_file(output), EARLIER_OUTPUT);
}

// Each way a generation can fail once it has started writing, with and
// without an earlier report at the output path.
struct InjectedFailure {
    const char* label;
    // Empty for the failure at the commit, which is set off through before_commit and not by a
    // step.
    std::optional<ReportGenerationStep> after;
    bool at_commit = false;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of InjectedFailure.
// Without it a failing case would print the struct as raw bytes.
void PrintTo(const InjectedFailure& failure, std::ostream* out)
{
    *out << failure.label;
}

// The parameter pairs a failure with whether an earlier report is already at the output path.
class ReportGenerationFailure : public ReportGeneration,
                                public ::testing::WithParamInterface<std::tuple<InjectedFailure, bool>> {};

// Takes its picture of file and database after the seeding, makes the generation fail at the given
// point, and expects both to match that picture. With no earlier report, matching means that no
// output file exists.
TEST_P(ReportGenerationFailure, LeavesTheEarlierOutputAndTheDatabaseAsTheyWere)
{
    const auto& [failure, earlier_output] = GetParam();
    add_rate("0.25", "2024-01");
    const std::int64_t instructor = add_instructor_numbered("김하나", 1);
    pay(instructor, "2025-03", 0, 0, 100'000);
    if (earlier_output) {
        generate_monthly_report_from_storage(repo(), month("2025-03"), template_path(), output_path());
        // Makes the failing report differ from the earlier one, 150,000 against 100,000, so a new
        // file left in place cannot pass for the old one.
        pay(instructor, "2025-03", 0, 0, 50'000);
    }
    const std::optional<Bytes> before =
        earlier_output ? std::optional(platform::read_file(output_path())) : std::nullopt;
    const auto snapshot = database();

    ReportGenerationHooks hooks;
    // The init-capture gives the lambda a reference to the structured binding, which C++17 does
    // not let it capture directly. The hook throws at one step and lets the others pass.
    if (failure.after)
        hooks.after_step = [&failure = failure](ReportGenerationStep step) {
            if (step == *failure.after)
                throw std::runtime_error("injected");
        };
    bool commit_reached = false;
    if (failure.at_commit)
        // A real failing COMMIT: a foreign key checked only when the transaction ends.
        hooks.before_commit = [&](storage::Connection& connection) {
            // Puts the foreign key check off until the commit. Without it the UPDATE below would
            // fail at once, and the commit itself would go untested.
            connection.execute("PRAGMA defer_foreign_keys = ON");
            // Works because the report's row is already written in this open transaction. The id
            // belongs to no rate, so the commit has a broken reference to refuse.
            connection.execute("UPDATE monthly_reports SET expense_rate_id = 999999");
            // Set after both statements, so it stays false if either of them throws.
            commit_reached = true;
        };
    // Loaded outside the expectation, so an error while gathering sources cannot be taken for the
    // injected failure.
    const std::vector<MonthlyReportSource> sources = load_monthly_report_sources(repo(), month("2025-03"));
    EXPECT_ANY_THROW(generate_monthly_report(repo(), month("2025-03"), sources, template_path(), output_path(), hooks));

    // Any exception satisfies the check above, so this one makes sure that a commit case really
    // got as far as its hook.
    EXPECT_EQ(commit_reached, failure.at_commit);
    if (before)
        EXPECT_EQ(platform::read_file(output_path()), *before);
    else
        EXPECT_FALSE(fs::exists(output_path()));
    // The rule and the report row may already have been written when the failure came, so equality
    // here means the transaction was rolled back whole.
    EXPECT_EQ(database(), snapshot);
    std::set<std::string> expected = {"template.xlsx"};
    if (earlier_output)
        expected.insert("report.xlsx");
    // Neither the staged file nor the kept earlier output may stay behind under its hidden name.
    EXPECT_EQ(folder_entries(), expected);
}

// Seven failures, each with and without an earlier report, make fourteen cases.
INSTANTIATE_TEST_SUITE_P(
    EveryPoint, ReportGenerationFailure,
    ::testing::Combine(::testing::Values(InjectedFailure{"write", ReportGenerationStep::staged_written},
                                         InjectedFailure{"fingerprint", ReportGenerationStep::staged_fingerprinted},
                                         InjectedFailure{"rule", ReportGenerationStep::business_rule_ensured},
                                         InjectedFailure{"record", ReportGenerationStep::report_recorded},
                                         InjectedFailure{"keep", ReportGenerationStep::previous_output_kept},
                                         InjectedFailure{"move", ReportGenerationStep::staged_moved_into_place},
                                         InjectedFailure{"commit", std::nullopt, true}),
                       ::testing::Bool()),
    [](const auto& info) {
        // Gives names such as write_fresh and commit_over_earlier. GoogleTest wants them unique
        // and made of letters, digits and underscores, so a new label has to keep to that.
        return std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "_over_earlier" : "_fresh");
    });

// Here the refusal comes from the stored data and not from a hook: first a closed month, then a
// stored rule that disagrees with the one the generation brings.
TEST_F(ReportGeneration, DatabaseRefusalsInsideTheTransactionLeaveTheEarlierFile)
{
    add_rate("0.25", "2024-01");
    platform::write_new_file_synced(output_path(), EARLIER_OUTPUT);

    close_month("2025-03");
    // Taken after closing the month, as the closing itself changes the database.
    const auto snapshot = database();
    EXPECT_CODE(generate_monthly_report(repo(), month("2025-03"), one_source(), template_path(), output_path()),
                "month_is_closed");
    EXPECT_EQ(database(), snapshot);

    {
        // The business rule's own name and version, with other parameters.
        storage::Connection connection = repo().connect();
        // Same type and version as the generation's own rule but other parameters, so the stored
        // row cannot be reused and the call must stop.
        orvane::testing::insert_rule_version(connection, {.rule_type = "monthly_report",
                                                          .version = domain::BUSINESS_RULE_VERSION,
                                                          .effective_from_month = "2024-01",
                                                          .parameters_json = R"({"rounding":"floor"})",
                                                          .created_at = "2024-01-01T00:00:00+00:00"});
    }
    const auto with_rule = database();
    // Uses April because March is closed and would be refused for that reason, leaving the rule
    // conflict untested.
    EXPECT_CODE(generate_monthly_report(repo(), month("2025-04"), one_source(), template_path(), output_path()),
                "business_rule_version_conflict");
    EXPECT_EQ(database(), with_rule);

    // Checked once after both refusals: the earlier bytes are still in place, and neither attempt
    // left a temporary file in the folder.
    EXPECT_EQ(platform::read_file(output_path()), EARLIER_OUTPUT);
    EXPECT_EQ(folder_entries(), (std::set<std::string>{"template.xlsx", "report.xlsx"}));
}

} // namespace
} // namespace orvane::workflows
