/*
 * Collects everything stored about one month inside a single read session, then lets
 * evaluate_monthly_check turn those facts into findings. The session closes with its block, so the
 * rules work from the facts already held in memory. Instructor names are the one thing produced
 * later, on demand, from the listings loaded earlier. The label functions at the end map
 * severities and finding codes to display text through one shared table search.
 */
#include "workflows/monthly_check.h"

#include "common/coded_error.h"
#include "storage/ledger_queries.h"
#include "storage/notice_store.h"
#include "storage/repository.h"
#include "workflows/monthly_check_rules.h"

#include <span>
#include <unordered_map>

namespace orvane::workflows {

namespace {

std::string_view text_of(std::span<const LabelledCode> table, std::string_view code)
{
    for (const LabelledCode& entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return {};
}

void read_month_facts(storage::Connection& connection, MonthlyCheckFacts& facts)
{
    facts.figures = storage::ledger_figures_by_instructor(connection, facts.target);

    for (const std::int64_t id : storage::instructors_opened_at_or_after(connection, facts.target)) {
        facts.opened_at_or_after_target.insert(id);
    }
    facts.report_recorded = storage::InsuranceRepository::has_monthly_report(connection, facts.target);
    facts.batches = storage::counting_batch_totals(connection, facts.target);
}

} // namespace

MonthlyCheckResult run_monthly_check(const storage::InsuranceRepository& repository, const domain::YearMonth& target,
                                     std::int64_t difference_threshold)
{
    MonthlyCheckFacts facts{.target = target};
    {
        storage::ReadSession session = repository.read_session();
        facts.instructors = storage::list_instructor_listings(session);
        read_month_facts(session, facts);
        try {
            // The returned rate is dropped: the call is made only to learn whether it fails with
            // the missing-rate code.
            storage::InsuranceRepository::get_effective_expense_rate(session, target);
        } catch (const CodedError& error) {
            if (error.code() != "expense_rate_missing") {
                throw;
            }
            facts.expense_rate_missing = true;
        }
    }
    std::unordered_map<std::int64_t, const storage::InstructorListing*> listings;
    // The map points into facts.instructors, so that vector must not change until the evaluation
    // has returned.
    for (const storage::InstructorListing& instructor : facts.instructors) {
        listings.emplace(instructor.id, &instructor);
    }
    std::unordered_map<std::int64_t, std::string> names;
    // Keeps each name after its first use, so an instructor with both a C3 and a C9 finding is
    // unprotected once. An id without a listing would make at() throw.
    const InstructorNameLookup name_of = [&](std::int64_t instructor_id) {
        auto known = names.find(instructor_id);
        if (known == names.end()) {
            known =
                names.emplace(instructor_id, storage::listed_name(repository.protector(), *listings.at(instructor_id)))
                    .first;
        }
        return known->second;
    };
    return evaluate_monthly_check(facts, difference_threshold, name_of);
}

std::string_view severity_label(std::string_view severity)
{
    return text_of(SEVERITY_LABELS, severity);
}

std::string_view finding_label(std::string_view code)
{
    return text_of(FINDING_LABELS, code);
}

std::string_view finding_detail(std::string_view code)
{
    return text_of(FINDING_DETAILS, code);
}

} // namespace orvane::workflows
