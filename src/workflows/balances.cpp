/*
 * Turns stored ledger figures and opening positions into balances per instructor and histories per
 * month. The summary walks the instructor listing and looks figures and openings up by id, so the
 * listing decides who appears. The histories walk the month figures backwards and append the
 * opening row last. Both paths split a signed opening balance with the same two helpers, so they
 * count it alike. The overloads that take a repository open one read session and pass it on, so
 * the queries behind one result share it.
 */
#include "workflows/balances.h"

#include "domain/errors.h"
#include "domain/won_sum.h"
#include "storage/instructor_listing.h"
#include "storage/ledger_queries.h"
#include "storage/repository.h"
#include "workflows/insurance_type.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvane::workflows {

namespace {

// Positions in the per-insurance arrays of the figures and opening positions. Taking them from
// insurance_index keeps the order of the insurances decided in one place.
constexpr std::size_t EMPLOYMENT = insurance_index(InsuranceType::EMPLOYMENT);
constexpr std::size_t INDUSTRIAL = insurance_index(InsuranceType::INDUSTRIAL);

// A carried-in surplus counts as an extra deduction, a shortfall as an
// extra payment of its size (which for the lowest 64-bit figure is beyond
// the range).
std::int64_t carried_deducted(const storage::OpeningPosition& carried, std::size_t index)
{
    // A balance of 5000 gives 5000 here and 0 in carried_paid; -3000 gives 0 here and 3000 there.
    // At most one of the two is non-zero, and deducted minus paid gives the signed balance back.
    return std::max<std::int64_t>(carried.balance[index], 0);
}

std::int64_t carried_paid(const storage::OpeningPosition& carried, std::size_t index)
{
    // Goes through won_difference because a plain minus on the lowest 64-bit figure would be
    // signed overflow, which C++ leaves undefined.
    return carried.balance[index] < 0 ? domain::won_difference(0, carried.balance[index]) : 0;
}

std::unordered_map<std::int64_t, storage::OpeningPosition> read_opening_balances(storage::Connection& connection)
{
    std::unordered_map<std::int64_t, storage::OpeningPosition> balances;
    for (storage::OpeningPosition& position : storage::read_opening_positions(connection)) {
        // emplace keeps the first position should an id come twice.
        balances.emplace(position.instructor_id, std::move(position));
    }
    return balances;
}

InstructorInsuranceHistoryRow month_row(const std::string& month, const storage::LedgerFigures& money)
{
    // is_opening keeps its default of false, which is what tells this row from an opening row.
    return {
        .year_month = domain::YearMonth::parse(month),
        .employment_deducted = money.deducted[EMPLOYMENT],
        .employment_paid = money.paid(EMPLOYMENT),
        .industrial_deducted = money.deducted[INDUSTRIAL],
        .industrial_paid = money.paid(INDUSTRIAL),
    };
}

InstructorInsuranceHistoryRow opening_row(const storage::OpeningPosition& carried)
{
    // The opening's as-of month may equal the month of an ordinary row, so readers must tell the
    // two apart by is_opening, not by month.
    return {
        .year_month = carried.as_of_month,
        .employment_deducted = carried_deducted(carried, EMPLOYMENT),
        .employment_paid = carried_paid(carried, EMPLOYMENT),
        .industrial_deducted = carried_deducted(carried, INDUSTRIAL),
        .industrial_paid = carried_paid(carried, INDUSTRIAL),
        .is_opening = true,
    };
}

// The histories of `instructor_ids` among every month's figures and
// opening positions read, which may cover other instructors too.
std::map<std::int64_t, std::vector<InstructorInsuranceHistoryRow>>
histories_of(std::span<const std::int64_t> instructor_ids, const storage::MonthlyLedgerFigures& months,
             const std::vector<storage::OpeningPosition>& openings)
{
    std::map<std::int64_t, std::vector<InstructorInsuranceHistoryRow>> histories;
    for (const std::int64_t id : instructor_ids) {
        // Entering the ids first makes the map the filter for both loops below, and gives an
        // instructor without any rows an empty history instead of no entry. A repeated id changes
        // nothing.
        histories.try_emplace(id);
    }
    // Newest month first.
    for (auto month = months.rbegin(); month != months.rend(); ++month) {
        // The key is month first, instructor second, so walking backwards mixes instructors but
        // keeps each one's months descending: (Jan, 7), (Feb, 3), (Feb, 7) is visited as 7's Feb,
        // 3's Feb, 7's Jan.
        const auto history = histories.find(month->first.second);
        if (history != histories.end()) {
            history->second.push_back(month_row(month->first.first, month->second));
        }
    }
    // Has to run after the months, since the opening row is promised as the last one.
    for (const storage::OpeningPosition& carried : openings) {
        const auto history = histories.find(carried.instructor_id);
        if (history != histories.end()) {
            history->second.push_back(opening_row(carried));
        }
    }
    return histories;
}

} // namespace

std::vector<InstructorBalance> summarize_instructor_balances(const storage::InsuranceRepository& repository)
{
    storage::ReadSession session = repository.read_session();
    return summarize_instructor_balances(repository, session);
}

std::vector<InstructorBalance> summarize_instructor_balances(const storage::InsuranceRepository& repository,
                                                             storage::ReadSession& session)
{
    const std::vector<storage::InstructorListing> instructors = storage::list_instructor_listings(session);
    // Figures and openings are read once for the whole register and looked up below, which avoids
    // queries per instructor.
    const auto figures = storage::ledger_figures_by_instructor(session);
    const auto openings = read_opening_balances(session);

    std::vector<InstructorBalance> balances;
    balances.reserve(instructors.size());
    // Shared by the instructors without ledger rows. It is declared outside the loop because
    // `money` is a reference, bound either to this object or to a map entry without copying.
    const storage::LedgerFigures none;
    for (const storage::InstructorListing& instructor : instructors) {
        const auto found = figures.find(instructor.id);
        const storage::LedgerFigures& money = found == figures.end() ? none : found->second;
        InstructorBalance balance{
            .instructor_id = instructor.id,
            .name = storage::listed_name(repository.protector(), instructor),
            .course = instructor.course,
            .status = instructor.status,
            .employment_insured = instructor.employment_insured,
            .industrial_insured = instructor.industrial_insured,
            .employment_deducted = money.deducted[EMPLOYMENT],
            .employment_paid = money.paid(EMPLOYMENT),
            .industrial_deducted = money.deducted[INDUSTRIAL],
            .industrial_paid = money.paid(INDUSTRIAL),
        };
        // Without an opening position the opening fields of the balance keep their defaults.
        if (const auto opening = openings.find(instructor.id); opening != openings.end()) {
            const storage::OpeningPosition& carried = opening->second;
            // With 100000 deducted, 120000 paid and an opening of -3000, paid becomes 123000 and
            // deducted stays, so the balance moves from -20000 to -23000.
            domain::add_won(balance.employment_deducted, carried_deducted(carried, EMPLOYMENT));
            domain::add_won(balance.employment_paid, carried_paid(carried, EMPLOYMENT));
            domain::add_won(balance.industrial_deducted, carried_deducted(carried, INDUSTRIAL));
            domain::add_won(balance.industrial_paid, carried_paid(carried, INDUSTRIAL));
            balance.opening_as_of_month = carried.as_of_month;
            // Kept for reference in signed form. These amounts are already inside the totals
            // above, so adding them again would count the opening twice.
            balance.opening_employment_balance = carried.balance[EMPLOYMENT];
            balance.opening_industrial_balance = carried.balance[INDUSTRIAL];
        }
        balances.push_back(std::move(balance));
    }
    return balances;
}

std::vector<InstructorInsuranceHistoryRow>
list_instructor_insurance_history(const storage::InsuranceRepository& repository, std::int64_t instructor_id)
{
    storage::ReadSession session = repository.read_session();
    return list_instructor_insurance_history(session, instructor_id);
}

std::vector<InstructorInsuranceHistoryRow> list_instructor_insurance_history(storage::ReadSession& session,
                                                                             std::int64_t instructor_id)
{
    // Without this check an unknown id would look the same as a registered instructor who has no
    // rows yet: both would give an empty history.
    if (!storage::InsuranceRepository::instructor_exists(session, instructor_id)) {
        throw domain::DomainError("instructor_not_found");
    }

    std::vector<InstructorInsuranceHistoryRow> history;
    const auto months = storage::ledger_figures_by_month(session, instructor_id);
    // One place more than the months, for the opening row.
    history.reserve(months.size() + 1);
    for (auto month = months.rbegin(); month != months.rend(); ++month) {
        history.push_back(month_row(month->first, month->second));
    }

    if (const auto opening = storage::read_opening_position(session, instructor_id)) {
        history.push_back(opening_row(*opening));
    }
    return history;
}

std::map<std::int64_t, std::vector<InstructorInsuranceHistoryRow>>
list_instructor_insurance_histories(storage::ReadSession& session, std::span<const std::int64_t> instructor_ids)
{
    std::map<std::int64_t, std::vector<InstructorInsuranceHistoryRow>> histories;
    // Counts the ids as given, so the same id passed twice takes the grouped path below. An
    // unknown single id is refused inside the call for one instructor.
    if (instructor_ids.size() == 1) {
        // One instructor reads its own rows through the instructor indexes.
        histories.emplace(instructor_ids.front(), list_instructor_insurance_history(session, instructor_ids.front()));
        return histories;
    }
    const std::vector<std::int64_t> ids = storage::InsuranceRepository::list_instructor_ids(session);
    const std::unordered_set<std::int64_t> registered(ids.begin(), ids.end());
    // Checks the whole list before any figures are read, so one unknown id fails the call with no
    // partial result.
    for (const std::int64_t id : instructor_ids) {
        if (registered.count(id) == 0) {
            throw domain::DomainError("instructor_not_found");
        }
    }
    return histories_of(instructor_ids, storage::ledger_figures_by_month_and_instructor(session),
                        storage::read_opening_positions(session));
}

std::map<std::int64_t, std::vector<InstructorInsuranceHistoryRow>>
list_instructor_insurance_histories_in_id_range(storage::ReadSession& session,
                                                std::span<const std::int64_t> instructor_ids)
{
    // Must come before minmax_element, which returns the end iterator for an empty span;
    // dereferencing that is undefined.
    if (instructor_ids.empty()) {
        return {};
    }
    const auto [least, greatest] = std::minmax_element(instructor_ids.begin(), instructor_ids.end());
    const storage::InstructorIdRange range{*least, *greatest};
    // The range also takes in ids nobody asked for: asking for 4 and 90 reads 4 to 90, and
    // histories_of drops the rest. Registration is not checked here, so an unregistered id is not
    // reported as an error.
    return histories_of(instructor_ids, storage::ledger_figures_by_month_and_instructor(session, range),
                        storage::read_opening_positions(session, range));
}

} // namespace orvane::workflows
