#include "workflows/monthly_check.h"

#include "common/coded_error.h"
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
    const std::string month = facts.target.text();
    facts.figures = storage::ledger_figures_by_instructor(connection, facts.target);

    auto openings = connection.prepare("SELECT instructor_id FROM opening_balances WHERE as_of_month >= ?1");
    openings.bind(1, month);
    while (openings.step()) {
        facts.opened_at_or_after_target.insert(openings.column_int("instructor_id"));
    }

    auto report = connection.prepare("SELECT id FROM monthly_reports WHERE year_month = ?1");
    report.bind(1, month);
    facts.report_recorded = report.step();

    auto batches = connection.prepare(
        "SELECT insurance_type, COUNT(*) AS batches, SUM(unmatched_count) AS unmatched FROM import_batches "
        "WHERE year_month = ?1 AND status = 'imported' GROUP BY insurance_type");
    batches.bind(1, month);
    while (batches.step()) {
        const InsuranceType insurance = insurance_type_from_text(batches.column_text("insurance_type"));
        facts.batches[insurance_index(insurance)] = {batches.column_int("batches"), batches.column_int("unmatched")};
    }
}

} // namespace

MonthlyCheckResult run_monthly_check(const storage::InsuranceRepository& repository, const domain::YearMonth& target,
                                     std::int64_t difference_threshold)
{
    MonthlyCheckFacts facts{.target = target};
    {
        storage::Connection connection = repository.connect();
        facts.instructors = storage::list_instructor_listings(connection);
        read_month_facts(connection, facts);
    }
    try {
        repository.get_effective_expense_rate(target);
    } catch (const CodedError& error) {
        if (error.code() != "expense_rate_missing") {
            throw;
        }
        facts.expense_rate_missing = true;
    }
    std::unordered_map<std::int64_t, const storage::InstructorListing*> listings;
    for (const storage::InstructorListing& instructor : facts.instructors) {
        listings.emplace(instructor.id, &instructor);
    }
    std::unordered_map<std::int64_t, std::string> names;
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
