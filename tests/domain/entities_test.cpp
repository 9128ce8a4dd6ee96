/*
 * Checks the validation rules of the domain records and the choice of the expense rate for a
 * month. Records are plain aggregates that can hold bad values until validate() is called, which
 * throws a DomainError carrying a code. The profile tests start from one valid record and alter it
 * per case. The rate tests build periods from text and pass them to select_expense_rate, which
 * needs exactly one period to match the month.
 */
#include "domain/entities.h"
#include "domain/rates.h"

#include "domain/errors.h"
#include "support/coded_errors.h"

#include <functional>
#include <vector>

using namespace orvane::domain;
using orvane::make_date;

namespace {

// Baseline for the profile cases: it satisfies the rules by itself, so a failure comes from the
// change a case makes. Fields not named here keep their defaults, which the next test pins down.
InstructorProfile valid_profile()
{
    return InstructorProfile{
        .name = "김하늘",
        .resident_number = "900101-1234567",
        .birth_date = *make_date(1990, 1, 1),
        .course = "로봇과학",
        .occupation_code = OccupationCode::AFTER_SCHOOL_INSTRUCTOR,
        .qualification_date = make_date(2025, 3, 1),
        .contract_start = *make_date(2025, 3, 1),
        .contract_end = make_date(2026, 2, 28),
    };
}

TEST(InstructorProfile, DefaultsAndAValidProfile)
{
    const auto p = valid_profile();
    EXPECT_NO_THROW(p.validate());
    EXPECT_TRUE(p.industrial_insured);
    EXPECT_FALSE(p.employment_insured);
    EXPECT_FALSE(p.employment_loss_reported);
    EXPECT_EQ(p.status, InstructorStatus::ACTIVE);
    EXPECT_EQ(p.employment_worker_ledger_no, "");
}

// Each row applies one change to a valid profile and names the code expected from validate(). The
// dates are chrono values, which can hold days that do not exist, such as 30 February, so
// validate() has to check them.
TEST(InstructorProfile, EachRuleAndItsCode)
{
    struct Case {
        const char* what;
        std::function<void(InstructorProfile&)> change;
        const char* code; // nullptr: valid
    };
    // Whitespace alone counts as missing, including the ideographic space U+3000. The length limit
    // is 100 characters, and surrounding spaces count towards it: 1 + 99 + 1 is 101 and is
    // refused.
    const Case cases[] = {
        {"name only spaces", [](auto& p) { p.name = " \xE3\x80\x80 "; }, "required_instructor_field_missing"},
        {"resident number empty", [](auto& p) { p.resident_number = ""; }, "required_instructor_field_missing"},
        {"course empty", [](auto& p) { p.course = "\t"; }, "required_instructor_field_missing"},
        {"101-character course", [](auto& p) { p.course = std::string(101, 'a'); }, "instructor_field_too_long"},
        {"100 Hangul name",
         [](auto& p) {
             p.name.clear();
             // 100 syllables take 300 bytes in UTF-8 and must still pass, because the limit counts
             // characters.
             for (int i = 0; i < 100; ++i)
                 p.name += "가";
         },
         nullptr},
        {"101 characters with spaces", [](auto& p) { p.name = " " + std::string(99, 'a') + " "; },
         "instructor_field_too_long"},
        {"birth date not a day", [](auto& p) { p.birth_date = std::chrono::year{2023} / 2 / 30; },
         "invalid_birth_date"},
        {"qualification date not a day", [](auto& p) { p.qualification_date = std::chrono::year{2023} / 13 / 1; },
         "invalid_qualification_date"},
        {"contract start not a day", [](auto& p) { p.contract_start = std::chrono::year{2023} / 4 / 31; },
         "invalid_contract_start"},
        {"contract end not a day", [](auto& p) { p.contract_end = std::chrono::year{2023} / 4 / 31; },
         "invalid_contract_end"},
        {"ends the day it starts", [](auto& p) { p.contract_end = p.contract_start; }, nullptr},
        {"ends a day early", [](auto& p) { p.contract_end = *make_date(2025, 2, 28); }, "contract_end_before_start"},
        {"unknown occupation", [](auto& p) { p.occupation_code = static_cast<OccupationCode>(952); },
         "invalid_occupation_code"},
        {"951 without qualification", [](auto& p) { p.qualification_date.reset(); },
         "qualification_date_required_for_951"},
        {"981 without qualification",
         [](auto& p) {
             // The qualification date is compulsory for code 951 only, so dropping it is fine once
             // the code is 981.
             p.qualification_date.reset();
             p.occupation_code = OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR;
         },
         nullptr},
        {"unknown status", [](auto& p) { p.status = static_cast<InstructorStatus>(7); }, "invalid_instructor_status"},
        {"ended without end",
         [](auto& p) {
             // The baseline has a contract end, so it must be cleared here; the next row shows
             // that the ended status alone is accepted.
             p.status = InstructorStatus::ENDED;
             p.contract_end.reset();
         },
         "ended_instructor_requires_contract_end"},
        {"ended with end", [](auto& p) { p.status = InstructorStatus::ENDED; }, nullptr},
        // Only the first failure is reported.
        {"blank name and too-long course",
         [](auto& p) {
             // A missing field is reported ahead of a too-long one, even when they are different
             // fields.
             p.name = "";
             p.course = std::string(101, 'a');
         },
         "required_instructor_field_missing"},
        {"reversed contract and bad occupation",
         [](auto& p) {
             // The contract dates are checked before the occupation code, so the bad code 1 stays
             // unreported.
             p.contract_end = *make_date(2020, 1, 1);
             p.occupation_code = static_cast<OccupationCode>(1);
         },
         "contract_end_before_start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per row keeps one case's damage from reaching the next.
        auto p = valid_profile();
        c.change(p);
        if (c.code)
            EXPECT_ERROR_CODE(::orvane::domain::DomainError, p.validate(), c.code);
        else
            EXPECT_NO_THROW(p.validate());
    }
}

// Occupation codes convert to and from integers and statuses to and from lowercase text. Unknown
// input throws with the same code that validate() uses, and the text match is case-sensitive, so
// "Active" is refused.
TEST(Enumerations, StoredForms)
{
    EXPECT_EQ(occupation_code_from_int(981), OccupationCode::EARLY_CHILDHOOD_REGULAR_INSTRUCTOR);
    EXPECT_EQ(occupation_code_value(OccupationCode::AFTER_SCHOOL_INSTRUCTOR), 951);
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, occupation_code_from_int(0), "invalid_occupation_code");
    EXPECT_EQ(instructor_status_text(InstructorStatus::INACTIVE), "inactive");
    EXPECT_EQ(instructor_status_from_text("ended"), InstructorStatus::ENDED);
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, instructor_status_from_text("Active"),
                      "invalid_instructor_status");
}

TEST(MonthlyPayment, NeedsAPositiveInstructorId)
{
    MonthlyPayment payment{.instructor_id = 1, .year_month = YearMonth(2025, 3)};
    EXPECT_NO_THROW(payment.validate());
    // Zero is refused along with negatives, so an id left at zero cannot pass as a real
    // instructor.
    for (std::int64_t bad : {0, -5}) {
        payment.instructor_id = bad;
        EXPECT_ERROR_CODE(::orvane::domain::DomainError, payment.validate(), "invalid_instructor_id");
    }
}

// Builds a period from text. Without a third argument the period has no end, and the id keeps its
// default. parse() throws on bad text, but a reversed period is built without complaint, which
// lets the tests hand one to validate().
ExpenseRatePeriod period(const char* rate, const char* from, std::optional<const char*> to = std::nullopt)
{
    return ExpenseRatePeriod{
        .rate = ExpenseRate::parse(rate),
        .effective_from = YearMonth::parse(from),
        .effective_to = to ? std::optional(YearMonth::parse(*to)) : std::nullopt,
    };
}

TEST(ExpenseRatePeriod, ValidationAndApplication)
{
    auto bad_id = period("0.3", "2025-01");
    // An explicit id of 0 is invalid, while a period whose id was never set validates, as the
    // single-month case below shows.
    bad_id.id = 0;
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, bad_id.validate(), "invalid_expense_rate_id");
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, period("0.3", "2025-02", "2025-01").validate(),
                      "expense_rate_period_reversed");

    // Both ends are inclusive, so a period from February to February covers exactly one month.
    const auto single = period("0.3", "2025-02", "2025-02");
    EXPECT_NO_THROW(single.validate());
    EXPECT_TRUE(single.applies_to(YearMonth(2025, 2)));
    EXPECT_FALSE(single.applies_to(YearMonth(2025, 1)));
    EXPECT_FALSE(single.applies_to(YearMonth(2025, 3)));
}

TEST(SelectExpenseRate, MissingOverlapAndTheOneThatApplies)
{
    // The first period includes its last month, December 2024, and the open one takes over in
    // January 2025, leaving neither gap nor overlap.
    std::vector<ExpenseRatePeriod> periods{period("0.25", "2024-01", "2024-12"), period("0.3", "2025-01")};
    EXPECT_EQ(select_expense_rate(periods, YearMonth(2025, 3)).rate, ExpenseRate::parse("0.3"));
    EXPECT_EQ(select_expense_rate(periods, YearMonth(2024, 12)).rate, ExpenseRate::parse("0.25"));
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, select_expense_rate(periods, YearMonth(2023, 12)),
                      "expense_rate_missing");
    // This open period also covers March 2025, so two periods now match. The selection refuses to
    // pick between them; it prefers neither the later start nor the first in the list.
    periods.push_back(period("0.2", "2024-06"));
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, select_expense_rate(periods, YearMonth(2025, 3)),
                      "expense_rate_overlap");
    EXPECT_ERROR_CODE(::orvane::domain::DomainError, select_expense_rate({}, YearMonth(2025, 3)),
                      "expense_rate_missing");
}

} // namespace
