/*
 * Fills a register with made-up instructors and their payments through the repository it is given.
 * Each profile is stored first, because the id that comes back ties the payments to it. The
 * payments are gathered per month while the instructors are walked, and saved afterwards as one
 * batch for January and one for February 2025. An expense rate is added last.
 */
#include "sample_register.h"

#include "domain/expense_rate.h"
#include "domain/identity.h"

#include <array>
#include <vector>

namespace orvane::tools {

namespace {

struct SampleInstructor {
    const char* name;
    const char* resident_number; // fictional; only the birth-date digits are meaningful
    const char* course;
    std::int64_t gross_payment;
};

constexpr std::array<SampleInstructor, 6> SAMPLE_INSTRUCTORS = {{
    {"김하늘", "850214-2000001", "방과후 코딩", 1'240'000},
    {"이서준", "790930-1000002", "방과후 축구", 980'000},
    {"박지민", "920501-2000003", "방과후 미술", 1'105'000},
    {"최도윤", "010707-3000004", "방과후 로봇과학", 1'560'000},
    {"정유나", "880112-2000005", "방과후 바이올린", 870'000},
    {"한민재", "750320-1000006", "방과후 바둑", 640'000},
}};

} // namespace

void fill_sample_register(const storage::InsuranceRepository& repository)
{
    const Date start = *make_date(2024, 3, 1);
    // One batch per month: a batch holds a single month.
    std::array<std::vector<domain::MonthlyPayment>, 2> months;
    for (const SampleInstructor& sample : SAMPLE_INSTRUCTORS) {
        domain::InstructorProfile profile;
        profile.name = sample.name;
        profile.resident_number = sample.resident_number;
        // Derived from the number above, so the two cannot disagree when a sample is edited.
        profile.birth_date = domain::birth_date_from_resident_number(sample.resident_number);
        profile.course = sample.course;
        profile.qualification_date = start;
        profile.contract_start = start;
        profile.employment_insured = true;
        const std::int64_t id = repository.create_instructor_profile(profile);
        // Multiplying before dividing keeps the integer arithmetic exact for these samples: a
        // gross of 1,240,000 gives 9,920 and 5,580. Dividing first would cut off the remainder.
        for (int month = 1; month <= 2; ++month) {
            // Deductions of 0.8 % and 0.45 % of the gross, the usual shares.
            months[static_cast<std::size_t>(month - 1)].push_back(
                {id, domain::YearMonth(2025, month), domain::WonAmount(sample.gross_payment),
                 domain::WonAmount(sample.gross_payment * 8 / 1000),
                 domain::WonAmount(sample.gross_payment * 45 / 10000)});
        }
    }
    for (const auto& payments : months) {
        repository.save_monthly_payments_bulk(payments);
    }
    repository.add_expense_rate(domain::ExpenseRate::parse("0.25"), domain::YearMonth(2025, 1));
}

} // namespace orvane::tools
