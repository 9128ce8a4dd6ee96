/*
 * Checks how the store keeps expense rates, monthly reports, the business rule row and work
 * acknowledgements. Rates form periods of whole months: adding one closes the open period before
 * it, and a report that used a rate limits how early its successor may start. Reports are written
 * inside a session that must be committed, and a second report for the same month replaces the
 * first one's figures. Several cases compare audit rows or counts to show which operations leave
 * an event. States that are awkward to reach through the repository are set up with SQL.
 */
#include "store_fixture.h"

#include "domain/errors.h"

#include <gtest/gtest.h>

namespace orvane::storage::testing {
namespace {

using domain::ExpenseRate;
using domain::WonAmount;

class RateStoreTest : public StoreTest {
  protected:
    // Adding a rate also closes the open period before it, so a case that adds several must do so
    // in ascending month order.
    std::int64_t add_rate(const std::string& rate, const std::string& from, const std::string& note = "")
    {
        return repo().add_expense_rate(ExpenseRate::parse(rate), month(from), note);
    }

    // The applied rate is fixed at 0.3, and callers pass the id of a 0.3 rate to match. Gross less
    // expense has to equal the reported amount, as in 1,000,000 - 300,000 = 700,000, or the insert
    // is refused.
    MonthlyReportInsert report(const std::string& year_month, std::int64_t rate_id, std::int64_t gross,
                               std::int64_t expense, std::int64_t reported)
    {
        return MonthlyReportInsert{
            .year_month = month(year_month),
            .expense_rate_id = rate_id,
            .applied_rate = ExpenseRate::parse("0.3"),
            .instructor_count = 2,
            .total_gross_amount = WonAmount(gross),
            .total_expense_amount = WonAmount(expense),
            .total_report_amount = WonAmount(reported),
            .template_version = 1,
            .output_fingerprint = Bytes(32, 0x11),
        };
    }

    // The insert works on the caller's session, so the commit is what makes it last. If the insert
    // throws, the commit is never reached and no report row remains.
    std::int64_t insert_report(const MonthlyReportInsert& value)
    {
        WriteSession session = repo().write_session();
        const std::int64_t id = InsuranceRepository::insert_monthly_report(session, value);
        session.commit();
        return id;
    }
};

TEST_F(RateStoreTest, AddingARateClosesTheOpenPeriodAtTheMonthBefore)
{
    const std::int64_t first = add_rate("0.6", "2024-03");
    auto rates = repo().list_expense_rates();
    ASSERT_EQ(rates.size(), 1u);
    // No end month means that the period is still open.
    EXPECT_EQ(rates[0].effective_to_month, std::nullopt);

    const std::int64_t second = add_rate("0.70", "2025-01", "2025년 고시");

    rates = repo().list_expense_rates();
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(rates[0].id, first);
    EXPECT_EQ(rates[0].rate, "0.6");
    // The month before 2025-01 falls in the previous year.
    EXPECT_EQ(rates[0].effective_to_month, "2024-12");
    EXPECT_EQ(rates[1].id, second);
    // The rate was given as "0.70" but is stored without the trailing zero.
    EXPECT_EQ(rates[1].rate, "0.7");
    EXPECT_EQ(rates[1].effective_from_month, "2025-01");
    EXPECT_EQ(rates[1].effective_to_month, std::nullopt);
    EXPECT_EQ(rates[1].note, "2025년 고시");
    EXPECT_FALSE(rates[1].used_in_report);

    const auto march = repo().get_effective_expense_rate(month("2025-03"));
    EXPECT_EQ(march.id, second);
    EXPECT_EQ(march.rate, ExpenseRate::parse("0.7"));
    // The end month is inclusive: 2024-12 still belongs to the first rate, and 2025-01 is the
    // first month of the second.
    EXPECT_EQ(repo().get_effective_expense_rate(month("2024-12")).id, first);
    EXPECT_CODE(repo().get_effective_expense_rate(month("2024-02")), "expense_rate_missing");
    // Two additions give two events; closing the earlier period does not add one of its own.
    EXPECT_EQ(audit_rows(), (std::vector<AuditRow>{{"expense_rate_created", "expense_rate", first, "history_added"},
                                                   {"expense_rate_created", "expense_rate", second, "history_added"}}));
}

TEST_F(RateStoreTest, ANewRateMustStartAfterTheLatest)
{
    add_rate("0.6", "2024-03");
    add_rate("0.7", "2025-01");
    // Starting in the same month as the latest rate is refused as well as starting before it.
    EXPECT_CODE(add_rate("0.8", "2025-01"), "expense_rate_start_not_after_latest");
    EXPECT_CODE(add_rate("0.8", "2024-06"), "expense_rate_start_not_after_latest");
    EXPECT_EQ(row_count("expense_rates"), 2);
    // A refused addition must leave the open period open, not closed for a successor that was
    // never stored.
    EXPECT_EQ(repo().list_expense_rates()[1].effective_to_month, std::nullopt);
}

TEST_F(RateStoreTest, ARateALaterReportUsedCannotBeCutShort)
{
    const std::int64_t latest = add_rate("0.3", "2025-01");
    record_report("2025-05", latest);
    EXPECT_TRUE(repo().list_expense_rates()[0].used_in_report);
    EXPECT_TRUE(repo().get_effective_expense_rate(month("2025-05")).used_in_report);

    // Starting in 2025-04 would end the old rate at 2025-03, and starting in 2025-05 would end it
    // at 2025-04. Either would leave the reported month 2025-05 outside the period of the rate it
    // used.
    EXPECT_CODE(add_rate("0.4", "2025-04"), "expense_rate_change_conflicts_with_report");
    EXPECT_CODE(add_rate("0.4", "2025-05"), "expense_rate_change_conflicts_with_report");
    // From 2025-06 the old rate ends at 2025-05, which still covers the report.
    add_rate("0.4", "2025-06");
    EXPECT_EQ(repo().list_expense_rates()[0].effective_to_month, "2025-05");
}

TEST_F(RateStoreTest, AClosedLatestPeriodReachingTheNewStartIsRefusedByTheSchema)
{
    const std::int64_t latest = add_rate("0.3", "2025-01");
    // Gives the latest period an end without adding a successor.
    execute("UPDATE expense_rates SET effective_to_month = '2025-12' WHERE id = " + std::to_string(latest));
    try {
        // 2025-06 lies after the latest start, 2025-01, so the check on start months lets it
        // through, but the old period runs to 2025-12. The refusal arrives as a DatabaseError,
        // whose message is compared instead of a code.
        add_rate("0.4", "2025-06");
        ADD_FAILURE() << "overlap accepted";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "expense_rate_period_overlap");
    }
    EXPECT_EQ(row_count("expense_rates"), 1);
    // The first month after the closed period is accepted, and the end already set there is left
    // as it was.
    add_rate("0.4", "2026-01");
    EXPECT_EQ(repo().list_expense_rates()[0].effective_to_month, "2025-12");
}

TEST_F(RateStoreTest, RetiredPeriodsAreListedButNeverSelected)
{
    add_rate("0.3", "2025-01");
    // A retired rate that starts later than the active one, so it would win for 2026-03 if
    // retirement were ignored.
    execute("INSERT INTO expense_rates (rate, effective_from_month, note, created_at, updated_at, retired_at)"
            " VALUES ('0.9', '2026-01', '', '2025-01-01T00:00:00+00:00', '2025-01-01T00:00:00+00:00',"
            " '2025-02-01T00:00:00+00:00')");
    EXPECT_EQ(repo().list_expense_rates().size(), 2u);
    EXPECT_EQ(repo().get_effective_expense_rate(month("2026-03")).rate, ExpenseRate::parse("0.3"));
    // The retired row does not count as the latest either: 2025-06 is accepted although that row
    // starts in 2026-01.
    add_rate("0.4", "2025-06");
    EXPECT_EQ(repo().get_effective_expense_rate(month("2026-03")).rate, ExpenseRate::parse("0.4"));
}

TEST_F(RateStoreTest, TheNoteIsAtMostFiveHundredCharacters)
{
    EXPECT_CODE(add_rate("0.3", "2025-01", std::string(501, 'a')), "expense_rate_note_too_long");
    std::string korean;
    // This character takes three bytes in UTF-8, so the note is 1500 bytes long. It is accepted
    // because the limit counts characters, not bytes.
    for (int i = 0; i < 500; ++i)
        korean += "가";
    add_rate("0.3", "2025-01", korean);
    EXPECT_EQ(repo().list_expense_rates()[0].note, korean);
}

TEST_F(RateStoreTest, OneInstructorsFiguresUseTheSummedMonthAndTheRateInForce)
{
    const std::int64_t id = add_instructor();
    add_rate("0.3", "2025-01");
    repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 600'000)});
    // A second save for the same month adds to the first: 600,000 + 400,000 = 1,000,000. At 0.3
    // the expense is 300,000, which leaves 700,000 to report.
    repo().save_monthly_payments_bulk(std::vector{make_payment(id, "2025-03", 400'000)});

    const auto figures = repo().calculate_monthly_report(id, month("2025-03"));
    EXPECT_EQ(figures.gross_payment, WonAmount(1'000'000));
    EXPECT_EQ(figures.expense_amount, WonAmount(300'000));
    EXPECT_EQ(figures.report_amount, WonAmount(700'000));
    // The rate is still in force in 2025-04, so the missing payment is the only reason to refuse.
    EXPECT_CODE(repo().calculate_monthly_report(id, month("2025-04")), "monthly_payment_missing");
}

TEST_F(RateStoreTest, TheBusinessRuleRowIsCreatedOnceWithItsExactParameters)
{
    const auto ensure = [&](const std::string& from) {
        WriteSession session = repo().write_session();
        const std::int64_t id = InsuranceRepository::ensure_business_rule_v1(session, month(from));
        session.commit();
        return id;
    };
    const std::int64_t id = ensure("2025-03");
    // A later call with an earlier month returns the existing row and does not move its start,
    // which is still 2025-03 below.
    EXPECT_EQ(ensure("2024-11"), id);

    Connection connection = repo().connect();
    auto row = connection.prepare("SELECT rule_type, version, effective_from_month, parameters_json, evidence_note"
                                  " FROM rule_versions");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.column_text("rule_type"), "monthly_report");
    EXPECT_EQ(row.column_text("version"), "bramblecote_v1");
    EXPECT_EQ(row.column_text("effective_from_month"), "2025-03");
    EXPECT_EQ(row.column_text("parameters_json"), R"({"rounding":"floor_sub_won"})");
    // The length pins the stored text down to its exact bytes, with no spaces.
    EXPECT_EQ(row.column_text("parameters_json").size(), 28u);
    EXPECT_EQ(row.column_text("evidence_note"), "user_confirmed");
    EXPECT_FALSE(row.step());
    // Creating the rule row leaves no audit event, unlike adding a rate.
    EXPECT_EQ(row_count("audit_events"), 0);

    // The JSON means the same with the extra space, but it no longer matches the expected text, so
    // it counts as a conflict.
    execute(R"(UPDATE rule_versions SET parameters_json = '{"rounding": "floor_sub_won"}')");
    EXPECT_CODE(ensure("2025-03"), "business_rule_version_conflict");
}

TEST_F(RateStoreTest, ARegeneratedReportKeepsItsIdAndTakesTheNewFigures)
{
    const std::int64_t rate = add_rate("0.3", "2025-01");
    // Adding the rate has already written an event, so the count is taken here and only later rows
    // are compared.
    const std::size_t audit_before = audit_rows().size();
    const std::int64_t id = insert_report(report("2025-03", rate, 1'000'000, 300'000, 700'000));
    // The new figures balance as well: 2,000,001 - 600,000 = 1,400,001.
    auto regenerated = report("2025-03", rate, 2'000'001, 600'000, 1'400'001);
    regenerated.instructor_count = 3;
    regenerated.template_version = 2;
    regenerated.output_fingerprint = Bytes(16, 0x22);

    EXPECT_EQ(insert_report(regenerated), id);

    EXPECT_EQ(row_count("monthly_reports"), 1);
    Connection connection = repo().connect();
    auto row = connection.prepare("SELECT * FROM monthly_reports");
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.column_text("applied_rate"), "0.3");
    // The report value passed in has no such field; the store fills in this column itself.
    EXPECT_EQ(row.column_text("rounding_rule_version"), "bramblecote_v1");
    EXPECT_EQ(row.column_int("instructor_count"), 3);
    EXPECT_EQ(row.column_int("total_gross_amount"), 2'000'001);
    EXPECT_EQ(row.column_int("total_expense_amount"), 600'000);
    EXPECT_EQ(row.column_int("total_report_amount"), 1'400'001);
    EXPECT_EQ(row.column_int("template_version"), 2);
    EXPECT_EQ(row.column_blob("output_fingerprint"), Bytes(16, 0x22));
    EXPECT_EQ(audit_rows_after(audit_before),
              (std::vector<AuditRow>{{"monthly_report_created", "monthly_report", id, "created"},
                                     {"monthly_report_regenerated", "monthly_report", id, "updated"}}));
}

TEST_F(RateStoreTest, AReportWithBadFiguresIsRefusedAndRecordsNothing)
{
    const std::int64_t rate = add_rate("0.3", "2025-01");
    // Each case starts from a valid report and changes one field, so the code it gets can be
    // traced to that field.
    auto bad = [&](auto change) {
        auto value = report("2025-03", rate, 1'000'000, 300'000, 700'000);
        change(value);
        return value;
    };
    // The first case is off by one won. In the second, adding the reported amount to INT64_MAX
    // would not fit in 64 bits, yet it must still come out as a plain mismatch. The 15-byte
    // fingerprint is one byte shorter than the 16 accepted in the case above.
    const std::vector<std::pair<MonthlyReportInsert, std::string>> cases = {
        {bad([](auto& v) { v.total_report_amount = WonAmount(700'001); }), "monthly_report_total_mismatch"},
        {bad([](auto& v) { v.total_expense_amount = WonAmount(INT64_MAX); }), "monthly_report_total_mismatch"},
        {bad([](auto& v) { v.expense_rate_id = 0; }), "invalid_expense_rate_id"},
        {bad([](auto& v) { v.instructor_count = -1; }), "invalid_instructor_count"},
        {bad([](auto& v) { v.template_version = 0; }), "invalid_template_version"},
        {bad([](auto& v) { v.output_fingerprint = Bytes(15, 1); }), "invalid_output_fingerprint"},
    };
    for (const auto& [value, code] : cases) {
        SCOPED_TRACE(code);
        EXPECT_CODE(insert_report(value), code);
    }
    EXPECT_EQ(row_count("monthly_reports"), 0);
    // The one event belongs to the rate added at the start; the refused reports leave none.
    EXPECT_EQ(row_count("audit_events"), 1);
}

TEST_F(RateStoreTest, AcknowledgingTwiceKeepsOneRowAndTwoEvents)
{
    EXPECT_FALSE(repo().has_work_acknowledgement("monthly_report", "2025-03"));
    repo().acknowledge_work("monthly_report", "2025-03");
    // The full-width digits are read as the same month, so this repeats the first acknowledgement:
    // one row stays, but each call leaves its own event.
    repo().acknowledge_work("monthly_report", "２０２５-03");

    EXPECT_TRUE(repo().has_work_acknowledgement("monthly_report", "2025-03"));
    EXPECT_FALSE(repo().has_work_acknowledgement("monthly_report", "2025-04"));
    EXPECT_EQ(row_count("work_acknowledgements"), 1);
    EXPECT_EQ(audit_rows(), (std::vector<AuditRow>{{"work_acknowledged", "work", std::nullopt, "monthly_report"},
                                                   {"work_acknowledged", "work", std::nullopt, "monthly_report"}}));
    // Full-width digits are accepted, but the form is otherwise strict: the month needs two
    // digits, and a leading space is not trimmed.
    EXPECT_CODE(repo().has_work_acknowledgement("monthly_report", "2025-3"), "invalid_year_month");
    EXPECT_CODE(repo().acknowledge_work("monthly_check", "2025-03"), "invalid_acknowledgement_kind");
    EXPECT_CODE(repo().acknowledge_work("monthly_report", " 2025-03"), "invalid_year_month");
}

} // namespace
} // namespace orvane::storage::testing
