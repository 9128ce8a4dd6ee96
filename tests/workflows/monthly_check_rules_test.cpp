/*
 * Tests the rules of the monthly check on facts assembled in memory, without a database. A test
 * starts from quiet_month, lists its instructors and books figures by instructor id; the two are
 * separate, so both have to be filled in. findings_of and codes_of then run evaluate_monthly_check
 * and cut its findings down to comparable values, keeping the order in which it returned them.
 * That order is part of what the tests compare.
 */
#include "workflows/monthly_check_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace orvane::workflows {
namespace {

// Positions in the per-insurance arrays of the facts. pay writes its pair in this same order, so
// the two must stay in step.
constexpr std::size_t EMPLOYMENT = 0;
constexpr std::size_t INDUSTRIAL = 1;

std::string plain_name(std::int64_t id)
{
    return "이름" + std::to_string(id);
}

// Raises C1 as it stands: active, qualified long before March 2025, under a contract with no end
// date, and without a payment. Tests change one of these or call pay to silence it.
storage::InstructorListing instructor(std::int64_t id)
{
    storage::InstructorListing record;
    record.id = id;
    record.course = "코딩";
    record.occupation_code = 951;
    record.qualification_date = "2020-01-01";
    record.contract_start = "2024-03-01";
    record.status = "active";
    return record;
}

// Marks a payment line as present even when both amounts are 0, which the rules treat differently
// from having no line at all. A second call for the same id overwrites the first.
void pay(MonthlyCheckFacts& facts, std::int64_t id, std::int64_t employment, std::int64_t industrial)
{
    facts.figures[id].has_payment = true;
    facts.figures[id].deducted = {employment, industrial};
}

// worker_amount is the worker's own share and is compared as it is. Nothing is halved at this
// level, not even for industrial insurance.
void notice(MonthlyCheckFacts& facts, std::int64_t id, std::size_t index, std::int64_t worker_amount)
{
    facts.figures[id].has_notice[index] = true;
    facts.figures[id].notice_paid[index] = worker_amount;
}

// Manual amounts are added to the notice amount when the difference is worked out, so both may be
// set for one instructor.
void manual(MonthlyCheckFacts& facts, std::int64_t id, std::size_t index, std::int64_t amount)
{
    facts.figures[id].has_manual[index] = true;
    facts.figures[id].manual_paid[index] = amount;
}

// March 2025, with both notices imported and fully linked and a report on
// record, so that each test adds only what it is about.
MonthlyCheckFacts quiet_month()
{
    MonthlyCheckFacts facts;
    facts.target = domain::YearMonth(2025, 3);
    facts.report_recorded = true;
    facts.batches[EMPLOYMENT].active_batch_count = 1;
    facts.batches[INDUSTRIAL].active_batch_count = 1;
    return facts;
}

// Leaves out names, courses and severities, so an expectation states just the code, whom it
// concerns, the insurance and the amount. GoogleTest finds PrintTo by argument lookup and prints,
// for example, "C9/1/employment/10000" when a comparison fails.
struct Summary {
    std::string code;
    std::optional<std::int64_t> instructor_id;
    std::optional<InsuranceType> insurance;
    std::optional<std::int64_t> amount;
    friend bool operator==(const Summary&, const Summary&) = default;
    friend void PrintTo(const Summary& s, std::ostream* out)
    {
        *out << s.code << "/" << (s.instructor_id ? std::to_string(*s.instructor_id) : "-") << "/"
             << (s.insurance ? insurance_type_text(*s.insurance) : "-") << "/"
             << (s.amount ? std::to_string(*s.amount) : "-");
    }
};

std::vector<Summary> findings_of(const MonthlyCheckFacts& facts, std::int64_t threshold = NOTICE_DIFFERENCE_ALERT_WON)
{
    std::vector<Summary> out;
    for (const auto& finding : evaluate_monthly_check(facts, threshold, plain_name).findings) {
        out.push_back({finding.code, finding.instructor_id, finding.insurance_type, finding.amount});
    }
    return out;
}

std::vector<std::string> codes_of(const MonthlyCheckFacts& facts)
{
    std::vector<std::string> out;
    for (const auto& finding : findings_of(facts)) {
        out.push_back(finding.code);
    }
    return out;
}

TEST(MonthlyCheckRules, QuietMonthHasNoFindings)
{
    MonthlyCheckFacts facts = quiet_month();
    facts.instructors = {instructor(1)};
    pay(facts, 1, 5000, 1000);
    notice(facts, 1, EMPLOYMENT, 5000);
    notice(facts, 1, INDUSTRIAL, 1000);
    EXPECT_TRUE(findings_of(facts).empty());
}

TEST(MonthlyCheckRules, MissingPaymentFollowsContractQualificationAndOpeningBalance)
{
    // shape may alter the instructor, the facts or both. The lambdas capture nothing, which is
    // what allows them to convert to this plain function pointer.
    struct Case {
        const char* what;
        void (*shape)(storage::InstructorListing&, MonthlyCheckFacts&);
        bool c1;
    };
    // March 2025 runs from 03-01 to 03-31, and both ends count. A qualification or contract start
    // on 03-31 still calls for a payment while 04-01 does not; a contract end on 03-01 still does
    // while 02-28 does not.
    const Case cases[] = {
        {"active, covered, unpaid", [](auto&, auto&) {}, true},
        {"qualified after the month's last day", [](auto& i, auto&) { i.qualification_date = "2025-04-01"; }, false},
        {"qualified on the month's last day", [](auto& i, auto&) { i.qualification_date = "2025-03-31"; }, true},
        {"951 without qualification date", [](auto& i, auto&) { i.qualification_date.reset(); }, false},
        {"981 needs no qualification",
         [](auto& i, auto&) {
             i.occupation_code = 981;
             i.qualification_date.reset();
         },
         true},
        {"contract starts after the month", [](auto& i, auto&) { i.contract_start = "2025-04-01"; }, false},
        {"contract starts on the last day", [](auto& i, auto&) { i.contract_start = "2025-03-31"; }, true},
        {"contract ended before the month", [](auto& i, auto&) { i.contract_end = "2025-02-28"; }, false},
        {"contract ends on the first day", [](auto& i, auto&) { i.contract_end = "2025-03-01"; }, true},
        {"ended status", [](auto& i, auto&) { i.status = "ended"; }, false},
        {"inactive status", [](auto& i, auto&) { i.status = "inactive"; }, false},
        {"paid with zero deductions", [](auto&, auto& f) { pay(f, 1, 0, 0); }, false},
        {"opening balance as of the month", [](auto&, auto& f) { f.opened_at_or_after_target.insert(1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonthlyCheckFacts facts = quiet_month();
        storage::InstructorListing record = instructor(1);
        // Has to come before the record is copied into facts.instructors, or its changes to the
        // record would be lost.
        c.shape(record, facts);
        facts.instructors = {record};
        // Only C1 is counted because some shapes bring other findings with them: an active
        // instructor whose contract ended on 02-28 also raises C7.
        const auto codes = codes_of(facts);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), "C1"), c.c1 ? 1 : 0);
    }
}

TEST(MonthlyCheckRules, ContractEndedButNotRetired)
{
    MonthlyCheckFacts facts = quiet_month();
    auto ended_last_month = instructor(1);
    ended_last_month.contract_end = "2025-02-28";
    auto ends_this_month = instructor(2);
    ends_this_month.contract_end = "2025-03-01";
    auto retired = instructor(3);
    retired.contract_end = "2025-01-31";
    retired.status = "ended";
    facts.instructors = {ended_last_month, ends_this_month, retired};
    // Keeps C1 away from instructor 2, whose contract still covers the first day of March.
    // Instructor 1 needs no payment, as that contract was over before the month began.
    pay(facts, 2, 0, 0);
    EXPECT_EQ(findings_of(facts), (std::vector<Summary>{{"C7", 1, std::nullopt, std::nullopt}}));
}

// C2 depends on a payment line being there, not on its amounts: a line of 0 and 0 is enough, and a
// month without lines raises nothing.
TEST(MonthlyCheckRules, ReportNotGeneratedOnlyWhenThereArePayments)
{
    MonthlyCheckFacts facts = quiet_month();
    facts.report_recorded = false;
    EXPECT_TRUE(codes_of(facts).empty());
    facts.instructors = {instructor(1)};
    pay(facts, 1, 0, 0);
    EXPECT_EQ(codes_of(facts), std::vector<std::string>{"C2"});
    facts.report_recorded = true;
    EXPECT_TRUE(codes_of(facts).empty());
}

TEST(MonthlyCheckRules, WithoutABatchOnlyC4AndTheDifferencesRemain)
{
    MonthlyCheckFacts facts = quiet_month();
    facts.instructors = {instructor(1), instructor(2)};
    // Resets the active batch count to 0. Both instructors have employment deductions and no
    // notice row, yet C3 stays away because there is no batch to be missing from. The difference
    // is still taken against 0, so 10,000 reaches the threshold and 9,999 does not.
    facts.batches[EMPLOYMENT] = {};
    pay(facts, 1, 10000, 0);
    pay(facts, 2, 9999, 0);
    EXPECT_EQ(findings_of(facts), (std::vector<Summary>{
                                      {"C9", 1, InsuranceType::EMPLOYMENT, 10000},
                                      {"C4", std::nullopt, InsuranceType::EMPLOYMENT, std::nullopt},
                                  }));
}

// The difference of 3,000 for instructor 1 is below the threshold, so C9 does not appear. Two
// unmatched rows make a single C5 that carries neither an instructor nor an amount.
TEST(MonthlyCheckRules, NoticeFindingsOfAnImportedMonth)
{
    MonthlyCheckFacts facts = quiet_month();
    facts.instructors = {instructor(1), instructor(2), instructor(3), instructor(4)};
    pay(facts, 1, 3000, 0); // deducted, not in the notice: C3
    pay(facts, 2, 3000, 0); // deducted and in the notice: nothing
    notice(facts, 2, EMPLOYMENT, 3000);
    pay(facts, 3, 0, 0);             // nothing deducted and not in the notice: nothing
    notice(facts, 4, EMPLOYMENT, 0); // in the notice without a payment row: C6
    facts.batches[EMPLOYMENT].unmatched_count = 2;
    EXPECT_EQ(findings_of(facts), (std::vector<Summary>{
                                      {"C1", 4, std::nullopt, std::nullopt},
                                      {"C3", 1, InsuranceType::EMPLOYMENT, 3000},
                                      {"C5", std::nullopt, InsuranceType::EMPLOYMENT, std::nullopt},
                                      {"C6", 4, InsuranceType::EMPLOYMENT, std::nullopt},
                                  }));
}

// The difference is deducted - notice - manual, and its size without the sign is held against the
// threshold, inclusive. So 25,000 - 15,000 = 10,000 is reported, 25,000 - 15,001 = 9,999 is not,
// and 0 - 12,000 is reported as -12,000.
TEST(MonthlyCheckRules, DifferenceThreshold)
{
    struct Case {
        std::int64_t deducted;
        std::int64_t notice; // negative: no notice row
        std::int64_t manual; // negative: no manual entry
        std::optional<std::int64_t> c9;
    };
    const Case cases[] = {
        {9999, -1, -1, std::nullopt},     {10000, -1, -1, 10000},     {25000, 15000, -1, 10000},
        {25000, 15001, -1, std::nullopt}, {0, 10000, -1, -10000},     {0, 9999, -1, std::nullopt},
        {0, -1, 12000, -12000},           {20000, 5000, 5000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deducted);
        MonthlyCheckFacts facts = quiet_month();
        facts.instructors = {instructor(1)};
        // A deduction of 0 leaves the payment line out altogether, so those cases raise C1 as
        // well. The loop below therefore picks out C9 by its code.
        if (c.deducted > 0) {
            pay(facts, 1, c.deducted, 0);
        }
        if (c.notice >= 0) {
            notice(facts, 1, EMPLOYMENT, c.notice);
        }
        if (c.manual >= 0) {
            manual(facts, 1, EMPLOYMENT, c.manual);
        }
        std::optional<std::int64_t> c9;
        for (const auto& finding : findings_of(facts)) {
            if (finding.code == "C9") {
                EXPECT_EQ(finding.insurance, InsuranceType::EMPLOYMENT);
                c9 = finding.amount;
            }
        }
        EXPECT_EQ(c9, c.c9);
    }
    MonthlyCheckFacts facts = quiet_month();
    facts.instructors = {instructor(1)};
    pay(facts, 1, 0, 500);
    // The threshold argument replaces the default, and a difference equal to it is reported.
    // back() is the C9, since the C3 raised by the same deduction has the higher severity and
    // sorts first.
    EXPECT_EQ(findings_of(facts, 500).back(), (Summary{"C9", 1, InsuranceType::INDUSTRIAL, 500}));
}

// Severity decides first, which is why C7 and C8 come ahead of C9, and C9 ahead of C2. Within a
// code the name decides, and within a name employment precedes industrial.
TEST(MonthlyCheckRules, SortsBySeverityCodeNameAndInsurance)
{
    MonthlyCheckFacts facts = quiet_month();
    facts.report_recorded = false;
    facts.expense_rate_missing = true;
    auto unpaid = instructor(3);
    auto ended = instructor(4);
    ended.contract_end = "2024-12-31";
    facts.instructors = {instructor(1), instructor(2), unpaid, ended};
    pay(facts, 1, 40000, 40000);
    pay(facts, 2, 500, 500);
    pay(facts, 4, 0, 0);

    // The names run against the ids: instructor 2 is "가" and sorts before instructor 1, "나".
    // Sorting by id would therefore fail the test.
    const std::map<std::int64_t, std::string> names{{1, "나"}, {2, "가"}, {3, "하"}, {4, "다"}};
    const MonthlyCheckResult result =
        evaluate_monthly_check(facts, NOTICE_DIFFERENCE_ALERT_WON, [&](std::int64_t id) { return names.at(id); });
    std::vector<std::string> order;
    for (const auto& finding : result.findings) {
        order.push_back(finding.code + ":" + finding.instructor_name.value_or("-") + ":" +
                        std::string(finding.insurance_type ? insurance_type_text(*finding.insurance_type) : "-"));
    }
    EXPECT_EQ(order, (std::vector<std::string>{
                         "C1:하:-",
                         "C3:가:employment",
                         "C3:가:industrial",
                         "C3:나:employment",
                         "C3:나:industrial",
                         "C7:다:-",
                         "C8:-:-",
                         "C9:나:employment",
                         "C9:나:industrial",
                         "C2:-:-",
                     }));
    // Seven are one C1, four C3, one C7 and one C8. Instructor 2 adds no C9, because differences
    // of 500 are below the threshold.
    EXPECT_EQ(result.missing_count, 7);
    EXPECT_EQ(result.attention_count, 2);
    EXPECT_EQ(result.progress_count, 1);
    EXPECT_EQ(result.findings.front().course, "코딩");
    EXPECT_EQ(result.findings.front().severity, "missing");
    EXPECT_EQ(result.findings.back().severity, "progress");
}

TEST(MonthlyCheckTables, LabelsAndDetails)
{
    EXPECT_EQ(severity_label("missing"), "누락 의심");
    EXPECT_EQ(severity_label("attention"), "확인 필요");
    EXPECT_EQ(severity_label("progress"), "진행 상태");
    EXPECT_EQ(finding_label("C3"), "고지 미도착 (취득신고 누락 의심)");
    EXPECT_EQ(finding_detail("C8"), "이 달에 적용할 필요경비율이 없습니다. 설정에서 등록하세요.");
    // An unknown code gives an empty label and no error. The sizes below tie both tables to the
    // nine codes C1 to C9, so a new code has to be added to each table and to these counts.
    EXPECT_EQ(finding_label("C10"), "");
    EXPECT_EQ(std::size(FINDING_LABELS), 9u);
    EXPECT_EQ(std::size(FINDING_DETAILS), 9u);
}

} // namespace
} // namespace orvane::workflows
