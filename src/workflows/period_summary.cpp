/*
 * Builds the summary of a span of months from the ledger figures, with a row for each month and
 * listed instructor that has any. Names and courses are joined in from the instructor list, and
 * balance totals and birth dates are added at the end. All of it is read through one session.
 */
#include "workflows/period_summary.h"

#include "domain/errors.h"
#include "domain/won_sum.h"
#include "storage/ledger_queries.h"
#include "storage/repository.h"
#include "workflows/insurance_type.h"

#include <unordered_map>

namespace orvane::workflows {

namespace {

// Positions in the per-insurance figures, used below for both deducted and paid amounts.
constexpr std::size_t EMPLOYMENT = insurance_index(InsuranceType::EMPLOYMENT);
constexpr std::size_t INDUSTRIAL = insurance_index(InsuranceType::INDUSTRIAL);

} // namespace

PeriodSummary summarize_period(const storage::InsuranceRepository& repository, const domain::YearMonth& start,
                               const domain::YearMonth& end)
{
    // Equal months pass, so a single month is a valid period.
    if (end < start)
        throw domain::DomainError("invalid_period_range");

    storage::ReadSession session = repository.read_session();
    const std::vector<domain::InstructorRecord> instructors = repository.list_instructors(session);
    std::unordered_map<std::int64_t, const domain::InstructorRecord*> by_id;
    for (const auto& instructor : instructors)
        by_id.emplace(instructor.id, &instructor);

    const storage::MonthlyLedgerFigures figures = storage::ledger_figures_by_month_and_instructor(session, start, end);

    PeriodSummary summary{.start = start, .end = end};
    // Rows keep the order in which the figures are iterated; nothing sorts them afterwards.
    for (const auto& [key, money] : figures) {
        const auto instructor = by_id.find(key.second);
        // Figures whose instructor is not in the list are left out, as there is no name or course
        // to show.
        if (instructor == by_id.end())
            continue;
        PeriodSummaryRow row{
            .year_month = domain::YearMonth::parse(key.first),
            .instructor_id = key.second,
            .name = instructor->second->name,
            .course = instructor->second->course,
            .gross_payment = money.gross,
            .employment_deducted = money.deducted[EMPLOYMENT],
            .employment_paid = money.paid(EMPLOYMENT),
            .industrial_deducted = money.deducted[INDUSTRIAL],
            .industrial_paid = money.paid(INDUSTRIAL),
        };
        // Derived from the finished row's own fields; deducted goes first and paid second in both
        // calls.
        row.employment_difference = domain::won_difference(row.employment_deducted, row.employment_paid);
        row.industrial_difference = domain::won_difference(row.industrial_deducted, row.industrial_paid);
        summary.rows.push_back(std::move(row));
    }

    // Receives the session but neither start nor end, so the chosen period does not narrow these
    // totals.
    summary.instructor_totals = summarize_instructor_balances(repository, session);
    // Covers every listed instructor, including those without a row in the period.
    for (const auto& instructor : instructors)
        summary.birth_dates.emplace(instructor.id, instructor.birth_date);
    return summary;
}

} // namespace orvane::workflows
