/*
 * Exercises the approval of a previewed notice file and the cancellation of the resulting batch,
 * from decisions and links to audit events and balances. Tests build parsed rows by hand, turn
 * them into a preview matched against the current register, and pass that preview with manual
 * links and adjustments to the approval. Because a preview is a copy taken at one moment, many
 * tests change the database between the two steps and expect a refusal. Refusals are checked by
 * error code and by comparing snapshots of all tables, which shows that nothing was half written.
 */
#include "workflows/notice_import.h"

#include "ledger_fixture.h"
#include "storage/store_snapshot.h"
#include "storage/test_protector.h"
#include "workflows/balances.h"
#include "workflows/notice_keys.h"

namespace orvane::workflows {
namespace {

using testing::LedgerTest;
using testing::month;
using Matches = std::map<std::string, std::int64_t>;
constexpr auto EMPLOYMENT = InsuranceType::EMPLOYMENT;
constexpr auto INDUSTRIAL = InsuranceType::INDUSTRIAL;

// The figures agree with each other: a worker amount of 100 gives an assessed total of 200 and an
// insurance total of 2 * 100 + 100 = 300. The reassessed amounts are left unset, which lets a test
// see that they are stored as 0.
excel::EmploymentNoticeRow employment_row(const std::string& ledger, const std::string& name, std::int64_t worker)
{
    excel::EmploymentNoticeRow row{.worker_type = "노무제공자", .worker_name = name, .worker_ledger_no = ledger};
    row.monthly_average_remuneration = 1'500'000;
    row.assessed_worker_unemployment = worker;
    row.assessed_employer_unemployment = worker;
    row.assessed_total = 2 * worker;
    row.settlement_remuneration_total = 3'000'000;
    row.insurance_worker_unemployment = worker;
    row.insurance_employer_unemployment = worker;
    row.insurance_employer_stability_training = 100;
    row.insurance_total = 2 * worker + 100;
    return row;
}

// There is no separate worker amount for industrial insurance. The worker's part is derived from
// insurance_total, so `total` is twice what a test expects to see as paid, apart from rounding.
excel::IndustrialNoticeRow industrial_row(const std::string& ledger, const std::string& name, std::int64_t total)
{
    excel::IndustrialNoticeRow row{
        .worker_type = "산재노무제공자월보수", .worker_name = name, .worker_ledger_no = ledger};
    row.assessed_premium = total;
    row.settlement_remuneration_total = 2'000'000;
    row.insurance_total = total;
    return row;
}

// Every name here has to appear in the amount_named overload for employment rows. A misspelled one
// would find nothing there and be totalled as 0 without any error.
constexpr std::string_view EMPLOYMENT_TOTALLED[] = {
    "monthly_average_remuneration",
    "assessed_worker_unemployment",
    "assessed_employer_unemployment",
    "assessed_employer_stability_training",
    "assessed_total",
    "reassessed_worker_unemployment",
    "reassessed_employer_unemployment",
    "reassessed_employer_stability_training",
    "reassessed_total",
    "settlement_remuneration_total",
    "settlement_worker_unemployment",
    "settlement_employer_unemployment",
    "settlement_employer_stability_training",
    "settlement_total",
    "insurance_worker_unemployment",
    "insurance_employer_unemployment",
    "insurance_employer_stability_training",
    "insurance_total",
};

// Looks a field up by its name so that one loop can total any column. An unknown name and a blank
// amount both come back as nullopt, and the caller cannot tell them apart.
std::optional<std::int64_t> amount_named(const excel::EmploymentNoticeRow& row, std::string_view name)
{
    const std::pair<std::string_view, std::optional<std::int64_t>> fields[] = {
        {"monthly_average_remuneration", row.monthly_average_remuneration},
        {"assessed_worker_unemployment", row.assessed_worker_unemployment},
        {"assessed_employer_unemployment", row.assessed_employer_unemployment},
        {"assessed_employer_stability_training", row.assessed_employer_stability_training},
        {"assessed_total", row.assessed_total},
        {"reassessed_worker_unemployment", row.reassessed_worker_unemployment},
        {"reassessed_employer_unemployment", row.reassessed_employer_unemployment},
        {"reassessed_employer_stability_training", row.reassessed_employer_stability_training},
        {"reassessed_total", row.reassessed_total},
        {"settlement_remuneration_total", row.settlement_remuneration_total},
        {"settlement_worker_unemployment", row.settlement_worker_unemployment},
        {"settlement_employer_unemployment", row.settlement_employer_unemployment},
        {"settlement_employer_stability_training", row.settlement_employer_stability_training},
        {"settlement_total", row.settlement_total},
        {"insurance_worker_unemployment", row.insurance_worker_unemployment},
        {"insurance_employer_unemployment", row.insurance_employer_unemployment},
        {"insurance_employer_stability_training", row.insurance_employer_stability_training},
        {"insurance_total", row.insurance_total},
    };
    for (const auto& [field, value] : fields) {
        if (field == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Same lookup for industrial rows, which have six amounts and no split between worker and
// employer. Sharing the overloaded name lets preview_of call it for either row type.
std::optional<std::int64_t> amount_named(const excel::IndustrialNoticeRow& row, std::string_view name)
{
    const std::pair<std::string_view, std::optional<std::int64_t>> fields[] = {
        {"monthly_average_remuneration", row.monthly_average_remuneration},
        {"assessed_premium", row.assessed_premium},
        {"reassessed_premium", row.reassessed_premium},
        {"settlement_remuneration_total", row.settlement_remuneration_total},
        {"settlement_premium", row.settlement_premium},
        {"insurance_total", row.insurance_total},
    };
    for (const auto& [field, value] : fields) {
        if (field == name) {
            return value;
        }
    }
    return std::nullopt;
}

// The industrial counterpart of the list above; its names must match those in the industrial
// amount_named overload.
constexpr std::string_view INDUSTRIAL_TOTALLED[] = {
    "monthly_average_remuneration",  "assessed_premium",   "reassessed_premium",
    "settlement_remuneration_total", "settlement_premium", "insurance_total",
};

// The helpers are public, not protected, because the lambdas of the recheck cases call them from
// outside the class through a fixture reference.
class NoticeApprovalTest : public LedgerTest {
  public:
    // What the preview would hand over for these parsed rows: matched
    // against the register as it stands now, keyed and totalled for a file
    // whose bytes are `file_text`.
    template <typename Row>
    NoticeImportPreview preview_of(InsuranceType insurance, const std::string& year_month, std::vector<Row> rows,
                                   const std::string& file_text = "notice file")
    {
        NoticeImportPreview preview{.insurance_type = insurance, .year_month = month(year_month)};
        // The fingerprint depends on file_text alone, not on the rows. Two previews with the
        // default text count as the same file even if their rows differ, so a test that approves
        // two files for one insurance and month must give them different texts.
        preview.file_fingerprint = platform::sha256(Bytes(file_text.begin(), file_text.end()));
        std::vector<MatchableInstructor> instructors;
        for (const auto& record : repo().list_instructors()) {
            // Records who held each id at preview time. Approval can then notice that an id has
            // since passed to a different person.
            preview.instructor_identities.emplace(record.id, instructor_identity(record));
            instructors.push_back(
                {record.id, record.name,
                 insurance == EMPLOYMENT ? record.employment_worker_ledger_no : record.industrial_worker_ledger_no});
        }
        // Matching sees the register as it is at this point, and later changes do not alter the
        // preview. In these tests an equal ledger number gives LEDGER_EXACT, an equal name without
        // that number gives UNMATCHED, and a name not in the register gives UNREGISTERED.
        const NoticeMatcher matcher(instructors);
        // The two name lists are arrays of different lengths, so the lambda returns a span over
        // whichever fits the row type. The choice is made at compile time.
        const auto totalled = [&]() -> std::span<const std::string_view> {
            if constexpr (std::is_same_v<Row, excel::EmploymentNoticeRow>) {
                return EMPLOYMENT_TOTALLED;
            } else {
                return INDUSTRIAL_TOTALLED;
            }
        }();
        // Totals are added up before the loop below, which moves the rows away. A blank amount
        // adds 0, so a column that is blank in every row is declared as 0, not as absent.
        for (const std::string_view field : totalled) {
            std::int64_t sum = 0;
            for (const Row& row : rows) {
                sum += amount_named(row, field).value_or(0);
            }
            preview.declared_totals[std::string(field)] = sum;
        }
        std::int64_t number = 0;
        for (Row& row : rows) {
            // Row numbers start at 1 and feed the source row key, so the key depends on both the
            // file and the row's position in it.
            ++number;
            const NoticeRowMatch match = matcher.match(row.worker_ledger_no, row.worker_name);
            // Members are initialised in the order written, so notice_row has to stay last: it
            // moves from `row`, and the name, birth date and ledger number must have been copied
            // by then.
            preview.rows.push_back({
                .source_row_key = notice_source_row_key(preview.file_fingerprint, static_cast<std::uint64_t>(number)),
                .source_row_number = number,
                .worker_name = row.worker_name,
                .birth_date = row.birth_date,
                .worker_ledger_no = row.worker_ledger_no,
                .match_status = match.status,
                .matched_instructor_id = match.matched_instructor_id,
                .candidate_instructor_ids = match.candidate_instructor_ids,
                .notice_row = std::move(row),
            });
        }
        return preview;
    }

    // An empty string stands for no ledger number, so add_linked("나", "") registers someone who
    // can be matched by name but not by number.
    std::int64_t add_linked(const std::string& name, const std::string& employment_ledger,
                            const std::string& industrial_ledger = "")
    {
        auto form = instructor_form(name);
        form.employment_worker_ledger_no = employment_ledger;
        form.industrial_worker_ledger_no = industrial_ledger;
        return add_instructor(form);
    }

    // Copies the content of all tables, so comparing two snapshots catches a change anywhere,
    // including audit events and tables a test did not think of.
    storage::testing::DatabaseSnapshot snapshot()
    {
        storage::Connection connection = repo().connect();
        return storage::testing::snapshot_all_tables(connection);
    }

    // Returns the events with an id above after_id, oldest first, each as event/entity type/entity
    // id/detail, with "-" for an event without an entity id. Pass last_audit_id() taken beforehand
    // to leave out events from the setup.
    std::vector<std::string> audit_trail(std::int64_t after_id = 0)
    {
        storage::Connection connection = repo().connect();
        auto rows = connection.prepare(
            "SELECT event_type, entity_type, entity_id, detail_code FROM audit_events WHERE id > ?1 ORDER BY id");
        rows.bind(1, after_id);
        std::vector<std::string> out;
        while (rows.step()) {
            const auto entity = rows.column_optional_int("entity_id");
            out.push_back(rows.column_text("event_type") + "/" + rows.column_text("entity_type") + "/" +
                          (entity ? std::to_string(*entity) : "-") + "/" + rows.column_text("detail_code"));
        }
        return out;
    }

    // Writes the number straight into its column, past the repository's update, to imitate a
    // change made between preview and approval. It is encrypted with the repository's own
    // protector so that get_instructor can still read it.
    void set_ledger(std::int64_t instructor_id, InsuranceType insurance, const std::string& number)
    {
        storage::Connection connection = repo().connect();
        connection
            .prepare(insurance == EMPLOYMENT
                         ? "UPDATE instructors SET employment_worker_ledger_no_encrypted = ?1 WHERE id = ?2"
                         : "UPDATE instructors SET industrial_worker_ledger_no_encrypted = ?1 WHERE id = ?2")
            .bind(1, repo().protector().protect(number))
            .bind(2, instructor_id)
            .run();
    }

    // COALESCE turns the NULL of an empty table into 0, which audit_trail understands as "from the
    // beginning".
    std::int64_t last_audit_id() { return query_int("SELECT COALESCE(MAX(id), 0) AS value FROM audit_events"); }

    std::string batch_status(std::int64_t batch_id)
    {
        storage::Connection connection = repo().connect();
        auto row = connection.prepare("SELECT status FROM import_batches WHERE id = ?1");
        row.bind(1, batch_id);
        // "gone" marks a deleted batch, which tests must tell apart from one that is still there
        // with another status.
        return row.step() ? row.column_text("status") : "gone";
    }

    std::int64_t employment_paid(std::int64_t instructor_id)
    {
        for (const auto& balance : summarize_instructor_balances(repo())) {
            if (balance.instructor_id == instructor_id) {
                return balance.employment_paid;
            }
        }
        // No balance for this instructor gives -1, so a test that expects 0 also proves that the
        // instructor is still listed.
        return -1;
    }
};

TEST_F(NoticeApprovalTest, StoresRowsDecisionsAndLinksInOneGo)
{
    // The three instructors stand for three ways a row gets linked: by a number already held, by
    // hand where no number was held, and by hand in place of an older number. The fourth notice
    // row stays unlinked.
    const auto exact = add_linked("가", "E-1");
    const auto named = add_linked("나", "");
    const auto relinked = add_linked("다", "E-OLD");
    add_instructor("라");
    auto preview =
        preview_of(EMPLOYMENT, "2025-03",
                   std::vector{employment_row("E-1", "가", 9000), employment_row("E-2", "나", 8000),
                               employment_row("E-3", "다른이름", 7000), employment_row("E-4", "모름", 6000)});
    ASSERT_EQ(preview.rows[0].match_status, MatchStatus::LEDGER_EXACT);
    ASSERT_EQ(preview.rows[1].match_status, MatchStatus::UNMATCHED);
    ASSERT_EQ(preview.rows[2].match_status, MatchStatus::UNREGISTERED);
    // Taken after the instructors are created, so the trail compared below holds only what the
    // approval wrote.
    const auto before = last_audit_id();

    Progress progress;
    // The first row is adjusted to the amount it already has, which must still be stored as an
    // adjustment and not as NULL. The second goes from 8000 down to 5000, and the third has a
    // manual link but no adjustment.
    const ImportedNoticeBatch batch = approve_notice_import(
        repo(), preview, {{preview.rows[1].source_row_key, named}, {preview.rows[2].source_row_key, relinked}},
        {{preview.rows[0].source_row_key, 9000}, {preview.rows[1].source_row_key, 5000}}, std::nullopt, &progress);
    // Progress advances once per notice row, and the unlinked fourth row counts too.
    EXPECT_EQ(progress.done(), 4u);
    EXPECT_EQ(progress.total(), 4u);

    EXPECT_EQ(batch.insurance_type, EMPLOYMENT);
    EXPECT_EQ(batch.year_month, month("2025-03"));
    EXPECT_EQ(batch.row_count, 4);
    EXPECT_EQ(batch.matched_count, 3);
    EXPECT_EQ(batch.unmatched_count, 1);
    EXPECT_FALSE(batch.replaced_batch_id);
    // Links are recorded before the batch itself. The exactly matched row writes no link event,
    // and replacing E-OLD is told apart from a first link by the detail "employment_relinked".
    EXPECT_EQ(audit_trail(before),
              (std::vector<std::string>{
                  "instructor_ledger_linked/instructor/" + std::to_string(named) + "/employment",
                  "instructor_ledger_linked/instructor/" + std::to_string(relinked) + "/employment_relinked",
                  "notice_batch_imported/import_batch/" + std::to_string(batch.batch_id) + "/employment",
              }));
    EXPECT_EQ(repo().get_instructor(named)->employment_worker_ledger_no, "E-2");
    EXPECT_EQ(repo().get_instructor(relinked)->employment_worker_ledger_no, "E-3");
    // Linking one employment number must leave the rest of the instructor's record as it was, the
    // industrial number included.
    EXPECT_EQ(repo().get_instructor(relinked)->industrial_worker_ledger_no, "");
    EXPECT_EQ(repo().get_instructor(relinked)->name, "다");

    storage::Connection connection = repo().connect();
    // The left join keeps the fourth row: its instructor_id is NULL, which equals nothing in SQL,
    // so its decision columns come back NULL instead of the row dropping out.
    auto rows = connection.prepare(
        "SELECT n.instructor_id, n.year_month, n.insurance_worker_unemployment, n.insurance_total, n.reassessed_total,"
        " n.adjusted_worker_paid_amount, n.worker_ledger_no_fingerprint, d.source_row_key, d.match_method,"
        " d.confirmed_by_user FROM employment_notices n LEFT JOIN match_decisions d"
        " ON d.import_batch_id = n.import_batch_id AND d.instructor_id = n.instructor_id"
        " WHERE n.import_batch_id = ?1 ORDER BY n.id");
    rows.bind(1, batch.batch_id);
    // These three lists are read by row position, which works because the query sorts by n.id and
    // the rows were stored in file order.
    const std::vector<std::optional<std::int64_t>> instructors{exact, named, relinked, std::nullopt};
    const std::vector<std::optional<std::string>> methods{"ledger_exact", "manual", "manual", std::nullopt};
    const std::vector<std::optional<std::int64_t>> adjusted{9000, 5000, std::nullopt, std::nullopt};
    for (std::size_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(rows.step());
        const NoticePreviewRow& row = preview.rows[index];
        EXPECT_EQ(rows.column_optional_int("instructor_id"), instructors[index]);
        EXPECT_EQ(rows.column_text("year_month"), "2025-03");
        // The stored premium stays as the file gave it, 9000, 8000, 7000 and 6000. The adjustment
        // sits in a column of its own and does not overwrite it.
        EXPECT_EQ(rows.column_int("insurance_worker_unemployment"), 9000 - 1000 * static_cast<std::int64_t>(index));
        EXPECT_EQ(rows.column_int("reassessed_total"), 0);
        EXPECT_EQ(rows.column_optional_int("adjusted_worker_paid_amount"), adjusted[index]);
        const auto fingerprint = notice_ledger_fingerprint(preview.file_fingerprint, row.worker_ledger_no);
        EXPECT_EQ(rows.column_blob("worker_ledger_no_fingerprint"), Bytes(fingerprint.begin(), fingerprint.end()));
        EXPECT_EQ(rows.column_optional_text("match_method"), methods[index]);
        if (methods[index]) {
            EXPECT_EQ(rows.column_text("source_row_key"), row.source_row_key);
            // Only links made by hand count as confirmed by the user; the exact match in row 0 is
            // stored with 0.
            EXPECT_EQ(rows.column_int("confirmed_by_user"), index == 0 ? 0 : 1);
        }
    }
    EXPECT_FALSE(rows.step());
    // An adjustment wins over the file's amount, so the second instructor has 5000 and not 8000.
    // The third has none and falls back to the 7000 from the notice.
    EXPECT_EQ(employment_paid(exact), 9000);
    EXPECT_EQ(employment_paid(named), 5000);
    EXPECT_EQ(employment_paid(relinked), 7000);

    // The numbers saved now match the next month's notice by themselves.
    const auto next = preview_of(EMPLOYMENT, "2025-04", std::vector{employment_row("E-2", "나", 1)});
    EXPECT_EQ(next.rows[0].match_status, MatchStatus::LEDGER_EXACT);
    EXPECT_EQ(next.rows[0].matched_instructor_id, named);
}

TEST_F(NoticeApprovalTest, LinkingToTheNumberAlreadyHeldChangesNothing)
{
    const auto id = add_instructor("가");
    const auto preview = preview_of(INDUSTRIAL, "2025-03", std::vector{industrial_row("I-1", "가", 12345)});
    // The preview knows the instructor by name only, so a manual link is needed even though the
    // number turns out to be stored already by the time of approval.
    ASSERT_EQ(preview.rows[0].match_status, MatchStatus::UNMATCHED);
    // Someone stored the same number on the instructor after the preview.
    set_ledger(id, INDUSTRIAL, "I-1");
    ASSERT_EQ(repo().get_instructor(id)->industrial_worker_ledger_no, "I-1");
    // Read after the direct write above, so any later difference could only come from the
    // approval.
    const auto updated_at = repo().get_instructor(id)->updated_at;
    const auto before = last_audit_id();

    const auto batch = approve_notice_import(repo(), preview, {{preview.rows[0].source_row_key, id}}, {});
    // No link event may appear, since the number to be saved is the one already held. Only the
    // import itself is recorded.
    EXPECT_EQ(audit_trail(before), std::vector<std::string>{"notice_batch_imported/import_batch/" +
                                                            std::to_string(batch.batch_id) + "/industrial"});
    EXPECT_EQ(repo().get_instructor(id)->updated_at, updated_at);
    const auto balances = summarize_instructor_balances(repo());
    // Half of 12345 is 6172.5, and the worker's part is rounded down to 6172.
    EXPECT_EQ(balances.at(0).industrial_paid, 6172);
}

TEST_F(NoticeApprovalTest, WorkerAmountOfParsedRows)
{
    // The worker bears half of an industrial total, rounded down, so a total of 1 leaves the
    // worker 0.
    EXPECT_EQ(notice_worker_paid_amount(INDUSTRIAL, industrial_row("I", "가", 12345)), 6172);
    EXPECT_EQ(notice_worker_paid_amount(INDUSTRIAL, industrial_row("I", "가", 1)), 0);
    auto absent = employment_row("E", "가", 1);
    // A blank worker premium counts as 0 and is not an error.
    absent.insurance_worker_unemployment.reset();
    EXPECT_EQ(notice_worker_paid_amount(EMPLOYMENT, absent), 0);
    EXPECT_EQ(notice_worker_paid_amount(EMPLOYMENT, employment_row("E", "가", 4321)), 4321);
    // The row type has to agree with the insurance in both directions; otherwise the wrong column
    // would be read as the worker's amount.
    EXPECT_CODE(notice_worker_paid_amount(EMPLOYMENT, industrial_row("I", "가", 2)), "notice_preview_type_mismatch");
    EXPECT_CODE(notice_worker_paid_amount(INDUSTRIAL, employment_row("E", "가", 2)), "notice_preview_type_mismatch");
}

TEST_F(NoticeApprovalTest, RefusesBadDecisionsBeforeTouchingTheDatabase)
{
    const auto exact = add_linked("가", "E-1");
    const auto other = add_instructor("나");
    const auto preview = preview_of(EMPLOYMENT, "2025-03",
                                    std::vector{employment_row("E-1", "가", 100), employment_row("E-2", "나", 100),
                                                employment_row("E-3", "다", 100)});
    const std::string& k0 = preview.rows[0].source_row_key;
    const std::string& k1 = preview.rows[1].source_row_key;
    const std::string& k2 = preview.rows[2].source_row_key;
    // One set of approval arguments and the code it must be refused with; `replace` is the batch
    // to be replaced, if any.
    struct Case {
        Matches manual;
        Matches adjusted;
        std::optional<std::int64_t> replace;
        const char* code;
    };
    // Cases with several faults pin the order of the checks. In the fourth, an unknown row, a
    // negative adjustment and replacement id -1 come together, and the replacement id is reported.
    // Linking k0 is refused even to the instructor it already matches, and linking k1 to that
    // instructor counts as a duplicate because row k0 holds them.
    const Case cases[] = {
        {{{k1, 0}}, {}, std::nullopt, "invalid_manual_match_instructor_id"},
        {{{k1, -3}, {"row-000009-x", 1}}, {}, std::nullopt, "invalid_manual_match_instructor_id"},
        {{}, {}, 0, "invalid_replacement_batch_id"},
        {{{"row-000009-x", other}}, {{k1, -1}}, -1, "invalid_replacement_batch_id"},
        {{{"row-000009-x", other}}, {{"row-000009-y", 1}}, std::nullopt, "manual_match_source_row_unknown"},
        {{}, {{"row-000009-y", 1}}, std::nullopt, "notice_adjustment_source_row_unknown"},
        {{}, {{k1, -1}}, std::nullopt, "amount_must_be_nonnegative"},
        {{{k0, exact}}, {}, std::nullopt, "exact_ledger_match_cannot_be_overridden"},
        {{{k0, other}}, {}, std::nullopt, "exact_ledger_match_cannot_be_overridden"},
        {{{k1, other}, {k2, other}}, {}, std::nullopt, "notice_duplicate_instructor_match"},
        {{{k1, exact}}, {}, std::nullopt, "notice_duplicate_instructor_match"},
    };
    // A closed month proves no case got as far as the transaction.
    close_month("2025-03");
    // Taken after the month is closed, so the closing itself does not show up as a difference.
    const auto untouched = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_CODE(approve_notice_import(repo(), preview, c.manual, c.adjusted, c.replace), c.code);
    }
    EXPECT_EQ(snapshot(), untouched);
}

// One change made between preview and approval, with the refusal it must cause. `manual_link` says
// whether the approval also links row 2 by hand, and `replace` is passed on as the batch to
// replace.
struct RecheckCase {
    const char* what;
    // A plain function pointer, so the lambdas given below cannot capture anything and get the
    // fixture and both instructor ids as arguments.
    void (*change)(NoticeApprovalTest&, std::int64_t exact, std::int64_t manual);
    bool manual_link;
    std::optional<std::int64_t> replace;
    const char* code;
};

class ApprovalRecheckTest : public NoticeApprovalTest, public ::testing::WithParamInterface<RecheckCase> {};

// The preview links row 1 exactly and offers row 2 by name; then something
// changes before the user approves.
TEST_P(ApprovalRecheckTest, RefusesAndLeavesEveryTableAsItWas)
{
    const RecheckCase& c = GetParam();
    const auto exact = add_linked("가", "E-1");
    const auto manual = add_instructor("나");
    // An earlier batch gives the replacement cases something to aim at. Its worker is not in the
    // register, so it links nobody, and its own file text keeps it from counting as the file under
    // test.
    const auto first = approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-7", "칠", 1)}, "first file"), {}, {});
    // The cases are built before any test runs and name the batch to replace as a literal 1, so
    // this batch must really get that id.
    ASSERT_EQ(first.batch_id, 1);
    const auto preview = preview_of(EMPLOYMENT, "2025-03",
                                    std::vector{employment_row("E-1", "가", 100), employment_row("E-2", "나", 100)});
    ASSERT_EQ(preview.rows[0].match_status, MatchStatus::LEDGER_EXACT);
    ASSERT_EQ(preview.rows[1].match_status, MatchStatus::UNMATCHED);

    c.change(*this, exact, manual);
    // The snapshot comes after the change, so the comparison covers only what the refused approval
    // did.
    const auto before = snapshot();
    const Matches links = c.manual_link ? Matches{{preview.rows[1].source_row_key, manual}} : Matches{};
    EXPECT_CODE(approve_notice_import(repo(), preview, links, {}, c.replace), c.code);
    EXPECT_EQ(snapshot(), before);
}

// The four cases that disturb the exactly matched instructor send no manual link, so the second
// row cannot be the cause of the refusal. Among the others, a case needs the link when the
// instructor or number behind it is what changed.
INSTANTIATE_TEST_SUITE_P(
    AfterPreview, ApprovalRecheckTest,
    ::testing::Values(
        RecheckCase{"month closed", [](auto& t, auto, auto) { t.close_month("2025-03"); }, true, std::nullopt,
                    "month_is_closed"},
        RecheckCase{"exact instructor deleted", [](auto& t, auto exact, auto) { t.repo().delete_instructor(exact); },
                    false, std::nullopt, "preview_exact_match_stale"},
        RecheckCase{"manual instructor deleted", [](auto& t, auto, auto manual) { t.repo().delete_instructor(manual); },
                    true, std::nullopt, "manual_match_instructor_not_found"},
        RecheckCase{"manual id handed to someone new",
                    [](auto& t, auto, auto manual) {
                        // Without AUTOINCREMENT, SQLite gives a new row the highest id plus one,
                        // so deleting the newest instructor and adding another reuses the id. The
                        // id then exists again but belongs to a different person, which approval
                        // can only tell from the identity kept in the preview.
                        t.repo().delete_instructor(manual);
                        auto form = t.instructor_form("새사람");
                        form.resident_number = "850505-2345678";
                        form.birth_date = "1985-05-05";
                        ASSERT_EQ(t.add_instructor(form), manual) << "SQLite hands the highest id on";
                    },
                    true, std::nullopt, "manual_match_instructor_not_found"},
        RecheckCase{"exact number changed", [](auto& t, auto exact, auto) { t.set_ledger(exact, EMPLOYMENT, "E-10"); },
                    false, std::nullopt, "preview_exact_match_stale"},
        RecheckCase{"exact number now shared", [](auto& t, auto, auto) { t.add_linked("쌍둥이", "E-1"); }, false,
                    std::nullopt, "preview_exact_match_stale"},
        RecheckCase{"opening balance added", [](auto& t, auto exact, auto) { t.opening(exact, "2025-03", 100, 0); },
                    false, std::nullopt, "transaction_not_after_opening_balance"},
        RecheckCase{"number taken by someone else", [](auto& t, auto, auto) { t.add_linked("제삼자", "E-2"); }, true,
                    std::nullopt, "worker_ledger_already_linked"},
        RecheckCase{"same file approved meanwhile",
                    [](auto& t, auto, auto) {
                        // Uses the default file text, as the waiting preview does, so both share a
                        // fingerprint although their rows differ. The second approval must then be
                        // refused as a repeat of the same file.
                        approve_notice_import(
                            t.repo(), t.preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-9", "구", 1)}),
                            {}, {});
                    },
                    true, std::nullopt, "notice_file_already_imported"},
        RecheckCase{"replacement target gone",
                    [](auto& t, auto, auto) { cancel_notice_import(t.repo(), EMPLOYMENT, month("2025-03")); }, true, 1,
                    "notice_replacement_target_missing"},
        RecheckCase{"replacement target of another month", [](auto&, auto, auto) {}, true, 99,
                    "notice_replacement_target_missing"}));

TEST_F(NoticeApprovalTest, StoredTotalsMustMatchTheDeclaredOnes)
{
    const auto id = add_linked("가", "E-1");
    auto preview = preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 100)});
    const auto untouched = snapshot();

    auto altered = preview;
    // The declared total was computed from the original row as 2 * 100 + 100 = 300, so a stored
    // 201 no longer adds up.
    std::get<excel::EmploymentNoticeRow>(altered.rows[0].notice_row).insurance_total = 201;
    EXPECT_CODE(approve_notice_import(repo(), altered, {}, {}), "stored_notice_total_mismatch");
    // The row kind must be the insurance's.
    altered = preview;
    altered.insurance_type = INDUSTRIAL;
    // The exact match is removed as well, since the instructor has no industrial number and the
    // match would not hold for that insurance. The kind of the row is then what gets refused.
    altered.rows[0].match_status = MatchStatus::UNREGISTERED;
    altered.rows[0].matched_instructor_id.reset();
    EXPECT_CODE(approve_notice_import(repo(), altered, {}, {}), "notice_preview_type_mismatch");
    EXPECT_EQ(snapshot(), untouched);

    // The average remuneration is not stored, so its declared total is not
    // compared; a total the file leaves blank is skipped, as in the preview.
    preview.declared_totals["monthly_average_remuneration"] = 1;
    // The rows add up to 3,000,000 here, so treating the blank total as 0 would refuse the file.
    preview.declared_totals["settlement_remuneration_total"] = std::nullopt;
    EXPECT_EQ(approve_notice_import(repo(), preview, {}, {}).matched_count, 1);
    EXPECT_EQ(employment_paid(id), 100);
}

TEST_F(NoticeApprovalTest, ReplacementAndCancellationChain)
{
    const auto id = add_linked("가", "E-1");
    const auto first = approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 100)}, "first"), {}, {});
    const auto before = last_audit_id();
    // Naming the first batch as the one to replace retires it within the same approval; the file
    // text differs, so the fingerprint check does not interfere.
    const auto second = approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 300)}, "second"), {}, {},
        first.batch_id);
    EXPECT_EQ(second.replaced_batch_id, first.batch_id);
    EXPECT_EQ(batch_status(first.batch_id), "replaced");
    // The replaced batch no longer counts, so the sum is 300 and not 400.
    EXPECT_EQ(employment_paid(id), 300);
    // Retiring the old batch is recorded before the import of the new one.
    EXPECT_EQ(audit_trail(before),
              (std::vector<std::string>{
                  "notice_batch_replaced/import_batch/" + std::to_string(first.batch_id) + "/employment",
                  "notice_batch_imported/import_batch/" + std::to_string(second.batch_id) + "/employment",
              }));
    // A replaced batch cannot be cancelled directly.
    EXPECT_CODE(cancel_notice_import(repo(), EMPLOYMENT, month("2025-03"), first.batch_id), "notice_batch_missing");

    // Without a batch id the active batch of that month is cancelled, which here is the second.
    // The batch it had replaced becomes active again.
    const auto restored = cancel_notice_import(repo(), EMPLOYMENT, month("2025-03"));
    EXPECT_EQ(restored.batch_id, second.batch_id);
    EXPECT_EQ(restored.restored_batch_id, first.batch_id);
    // A cancelled batch is deleted rather than marked, while its predecessor goes from replaced
    // back to imported.
    EXPECT_EQ(batch_status(second.batch_id), "gone");
    EXPECT_EQ(batch_status(first.batch_id), "imported");
    EXPECT_EQ(employment_paid(id), 100);
    // The match decisions of the first batch were kept while it was replaced, so restoring it
    // needs no new matching.
    EXPECT_EQ(query_int("SELECT COUNT(*) AS value FROM match_decisions WHERE import_batch_id = " +
                        std::to_string(first.batch_id)),
              1);

    // The first batch replaced nothing, so cancelling it restores nothing and leaves the month
    // without a notice.
    const auto last = cancel_notice_import(repo(), EMPLOYMENT, month("2025-03"));
    EXPECT_EQ(last.batch_id, first.batch_id);
    EXPECT_FALSE(last.restored_batch_id);
    // The result is 0 and not -1: the instructor still has a balance entry, only without any
    // payment.
    EXPECT_EQ(employment_paid(id), 0);
    EXPECT_EQ(query_int("SELECT COUNT(*) AS value FROM employment_notices"), 0);
    EXPECT_EQ(query_int("SELECT COUNT(*) AS value FROM match_decisions"), 0);
    EXPECT_CODE(cancel_notice_import(repo(), EMPLOYMENT, month("2025-03")), "notice_batch_missing");
    // Links saved by approval outlive the batches.
    EXPECT_EQ(repo().get_instructor(id)->employment_worker_ledger_no, "E-1");
    // Once cancelled, the same file may come in again.
    EXPECT_NO_THROW(approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 100)}, "first"), {}, {}));
}

TEST_F(NoticeApprovalTest, SecondFileWithoutReplacementStaysBesideTheFirst)
{
    const auto id = add_linked("가", "E-1", "I-1");
    add_linked("나", "E-2", "I-2");
    const auto first = approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 100)}, "a"), {}, {});
    const auto second = approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 40)}, "b"), {}, {});
    const auto industrial = approve_notice_import(
        repo(), preview_of(INDUSTRIAL, "2025-02", std::vector{industrial_row("I-2", "나", 90)}, "a"), {}, {});
    // Neither batch replaces the other, so both count: 100 + 40 = 140.
    EXPECT_EQ(employment_paid(id), 140);
    // The same bytes count once per insurance and month, not once overall.
    const auto same_bytes_other_insurance = approve_notice_import(
        repo(), preview_of(INDUSTRIAL, "2025-03", std::vector{industrial_row("I-1", "가", 10)}, "a"), {}, {});
    // Removed again by its id, so that the listing below holds three batches.
    cancel_notice_import(repo(), INDUSTRIAL, month("2025-03"), same_bytes_other_insurance.batch_id);

    const auto active = list_active_notice_batches(repo());
    ASSERT_EQ(active.size(), 3u);
    // Later months come first, and within a month the newer batch. The industrial batch was
    // approved after both employment ones but belongs to February, so it is last.
    EXPECT_EQ(active[0].batch_id, second.batch_id);
    EXPECT_EQ(active[1].batch_id, first.batch_id);
    EXPECT_EQ(active[2].batch_id, industrial.batch_id);
    EXPECT_EQ(active[2].insurance_type, INDUSTRIAL);
    EXPECT_EQ(active[2].year_month, month("2025-02"));
    EXPECT_EQ(active[2].row_count, 1);
    EXPECT_EQ(active[2].matched_count, 1);
    EXPECT_EQ(active[2].unmatched_count, 0);
    // Import times are given in UTC with an explicit offset.
    EXPECT_TRUE(active[2].imported_at.ends_with("+00:00"));

    // With two active batches and no id given, the newest is cancelled: the 40 goes and the first
    // batch's 100 remains.
    EXPECT_EQ(cancel_notice_import(repo(), EMPLOYMENT, month("2025-03")).batch_id, second.batch_id);
    EXPECT_EQ(employment_paid(id), 100);
}

TEST_F(NoticeApprovalTest, CancellationRefusalsChangeNothing)
{
    add_linked("가", "E-1");
    const auto first = approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 100)}, "a"), {}, {});
    const auto second = approve_notice_import(
        repo(), preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-1", "가", 100)}, "b"), {}, {},
        first.batch_id);
    // April is closed rather than March, so the refusals about absent batches below cannot be
    // mistaken for a closed month.
    close_month("2025-04");
    const auto untouched = snapshot();
    EXPECT_CODE(cancel_notice_import(repo(), EMPLOYMENT, month("2025-02")), "notice_batch_missing");
    // The batch exists, but under the other insurance. An id is only accepted together with its
    // own insurance and month.
    EXPECT_CODE(cancel_notice_import(repo(), INDUSTRIAL, month("2025-03"), second.batch_id), "notice_batch_missing");
    // April has no batch either, so this code shows that the closed month is checked before a
    // batch is looked for.
    EXPECT_CODE(cancel_notice_import(repo(), EMPLOYMENT, month("2025-04")), "month_is_closed");
    // A predecessor that no longer has the replaced status cannot be restored.
    execute("UPDATE import_batches SET status = 'failed' WHERE id = " + std::to_string(first.batch_id));
    // A second snapshot is needed because the status was just changed by hand and the first one no
    // longer fits.
    const auto broken = snapshot();
    EXPECT_CODE(cancel_notice_import(repo(), EMPLOYMENT, month("2025-03")), "notice_restore_target_invalid");
    EXPECT_EQ(snapshot(), broken);
    // With the status put back, the database must equal the first snapshot again, which covers
    // every refusal so far in one comparison.
    execute("UPDATE import_batches SET status = 'replaced' WHERE id = " + std::to_string(first.batch_id));
    EXPECT_EQ(snapshot(), untouched);

    // This time the month holds a batch that could be cancelled, and the closing alone stops it.
    close_month("2025-03");
    EXPECT_CODE(cancel_notice_import(repo(), EMPLOYMENT, month("2025-03")), "month_is_closed");
    EXPECT_EQ(batch_status(second.batch_id), "imported");
}

// A protector of a newer format that still reads the old one, as an upgrade
// of the protection would bring.
class NewerProtector final : public storage::DataProtector {
  public:
    // Stored with a row as its encryption_version and handed back to unprotect when that row is
    // read.
    int version() const override { return 2; }
    Bytes protect(std::string_view plaintext) const override
    {
        // The output is the plaintext behind a marker byte 0x02. That is enough to recognise data
        // written by this protector; nothing is encrypted.
        Bytes bytes{0x02};
        bytes.insert(bytes.end(), plaintext.begin(), plaintext.end());
        return bytes;
    }
    // The version argument, not the data, selects the reader. Version 1 goes to the older
    // protector, and version 2 demands the marker byte and strips it.
    std::string unprotect(std::span<const std::uint8_t> ciphertext, int version) const override
    {
        if (version == 1) {
            return storage::testing::ReversibleProtector().unprotect(ciphertext, version);
        }
        // Empty data is tested before front() is called, which would be undefined on an empty
        // span.
        if (version != 2 || ciphertext.empty() || ciphertext.front() != 0x02) {
            throw storage::DataProtectionError("invalid_protected_data");
        }
        return std::string(ciphertext.begin() + 1, ciphertext.end());
    }
};

TEST_F(NoticeApprovalTest, LinkingUnderANewerProtectionFormatKeepsTheWholeRowReadable)
{
    auto form = instructor_form("옛사람");
    // This number is not touched by the employment link below, so it shows whether the other
    // encrypted fields of the row survive.
    form.industrial_worker_ledger_no = "I-OLD";
    const auto id = add_instructor(form);
    const auto preview = preview_of(EMPLOYMENT, "2025-03", std::vector{employment_row("E-5", "옛사람", 10)});

    // Opens the same database file with the newer protector. initialize() is not called again
    // because SetUp has already prepared the file.
    const storage::InsuranceRepository upgraded(dir_ / "data.db", std::make_shared<NewerProtector>());
    approve_notice_import(upgraded, preview, {{preview.rows[0].source_row_key, id}}, {});

    // Read through the upgraded repository. The row has one version for all its encrypted fields,
    // so saving a single number in the new format means rewriting the others too. Otherwise the
    // old resident number would be handed to the version 2 reader.
    const auto record = upgraded.get_instructor(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, "옛사람");
    EXPECT_EQ(record->resident_number, "900101-1234567");
    EXPECT_EQ(record->birth_date, "1990-01-01");
    EXPECT_EQ(record->employment_worker_ledger_no, "E-5");
    EXPECT_EQ(record->industrial_worker_ledger_no, "I-OLD");
    // There is one instructor, so the query yields a single row, and its version has moved from 1
    // to 2.
    EXPECT_EQ(query_int("SELECT encryption_version AS value FROM instructors"), 2);
}

} // namespace
} // namespace orvane::workflows
