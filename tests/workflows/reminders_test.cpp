/*
 * Checks which reminders are due on a given day. The day is passed in, so the results do not
 * depend on the clock. Reminders are worked out anew from the instructors and the acknowledged
 * work on each call, with acquisitions first, then losses, then the report for the previous month.
 */
#include "workflows/reminders.h"

#include "ledger_fixture.h"

namespace orvane::workflows {
namespace {

using testing::LedgerTest;
using namespace std::chrono;

class RemindersTest : public LedgerTest {};

// With nobody stored, even the monthly report reminder is left out.
TEST_F(RemindersTest, NoInstructorsNoReminders)
{
    EXPECT_TRUE(collect_reminders(repo(), 2025y / January / 15d).empty());
}

TEST_F(RemindersTest, AcquisitionLossAndLastMonthsReport)
{
    const auto uninsured = add_instructor("가");

    // Ended without ever being insured: there is nothing to acquire and nothing to lose.
    auto ended_uninsured = instructor_form("나");
    ended_uninsured.status = "ended";
    ended_uninsured.contract_end = "2024-12-31";
    add_instructor(ended_uninsured);

    auto early_childhood = instructor_form("다");
    // Occupation 981 is uninsured as well, but gets no acquisition reminder.
    early_childhood.occupation_code = 981;
    early_childhood.qualification_date.reset();
    add_instructor(early_childhood);

    auto ends_this_month = instructor_form("라");
    ends_this_month.employment_insured = true;
    // On 15 January this end date is still ahead but already gives a loss reminder, while 1
    // February does not.
    ends_this_month.contract_end = "2025-01-31";
    const auto leaving = add_instructor(ends_this_month);

    auto ends_next_month = instructor_form("마");
    ends_next_month.employment_insured = true;
    ends_next_month.contract_end = "2025-02-01";
    add_instructor(ends_next_month);

    auto loss_reported = ends_this_month;
    loss_reported.name = "바";
    loss_reported.employment_loss_reported = true;
    add_instructor(loss_reported);

    // A loss from an earlier month stays on the list until it is marked as reported.
    auto ended_insured = ends_this_month;
    ended_insured.name = "사";
    ended_insured.status = "ended";
    ended_insured.contract_end = "2024-11-30";
    const auto retired = add_instructor(ended_insured);

    const std::vector<Reminder> expected{
        {"acquisition", "고용보험 취득신고", "가 · 방과후 코딩", uninsured},
        {"loss", "고용보험 상실신고", "라 · 방과후 코딩 (계약종료 2025-01-31)", leaving},
        {"loss", "고용보험 상실신고", "사 · 방과후 코딩 (계약종료 2024-11-30)", retired},
        {"monthly_report", "월보수 신고 확인", "2024-12 월보수 신고를 공단에 제출했으면 완료로 표시하세요.",
         std::nullopt, "2024-12"},
    };
    EXPECT_EQ(collect_reminders(repo(), 2025y / January / 15d), expected);

    // The acknowledgement holds for the named month, so January's report comes up again in
    // February.
    repo().acknowledge_work("monthly_report", "2024-12");
    const auto acknowledged = collect_reminders(repo(), 2025y / January / 15d);
    ASSERT_EQ(acknowledged.size(), 3u);
    EXPECT_EQ(acknowledged.back().kind, "loss");
    // In February the reminder moves on to January.
    EXPECT_EQ(collect_reminders(repo(), 2025y / February / 1d).back().year_month, "2025-01");
}

} // namespace
} // namespace orvane::workflows
