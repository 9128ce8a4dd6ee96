#include "workflows/settlement_statement.h"

#include "domain/errors.h"
#include "domain/status_labels.h"
#include "storage/repository.h"

#include <unordered_map>

namespace orvane::workflows {

namespace {

SettlementStatementRow statement_row(const InstructorInsuranceHistoryRow& history)
{
    return SettlementStatementRow{
        .year_month = history.is_opening ? std::nullopt : std::optional(history.year_month),
        .employment_deducted = history.employment_deducted,
        .employment_paid = history.employment_paid,
        .industrial_deducted = history.industrial_deducted,
        .industrial_paid = history.industrial_paid,
    };
}

} // namespace

std::vector<SettlementStatement> build_settlement_statements(const storage::InsuranceRepository& repository,
                                                             std::span<const std::int64_t> instructor_ids)
{
    if (instructor_ids.empty())
        throw domain::DomainError("statement_instructor_required");

    const std::vector<InstructorBalance> balances = summarize_instructor_balances(repository);
    const std::vector<storage::InstructorRecord> instructors = repository.list_instructors();
    std::unordered_map<std::int64_t, const InstructorBalance*> balance_by_id;
    for (const auto& balance : balances)
        balance_by_id.emplace(balance.instructor_id, &balance);
    std::unordered_map<std::int64_t, const storage::InstructorRecord*> instructor_by_id;
    for (const auto& instructor : instructors)
        instructor_by_id.emplace(instructor.id, &instructor);

    std::vector<SettlementStatement> statements;
    statements.reserve(instructor_ids.size());
    for (const std::int64_t id : instructor_ids) {
        const auto instructor = instructor_by_id.find(id);
        const auto balance = balance_by_id.find(id);
        if (instructor == instructor_by_id.end() || balance == balance_by_id.end())
            throw domain::DomainError("instructor_not_found");

        SettlementStatement statement{
            .instructor_id = id,
            .name = instructor->second->name,
            .birth_date = instructor->second->birth_date,
            .course = instructor->second->course,
            .status = domain::status_label(instructor->second->status),
            .employment_balance = balance->second->employment_balance(),
            .industrial_balance = balance->second->industrial_balance(),
        };
        // The history lists months newest first and the opening row last.
        const auto history = list_instructor_insurance_history(repository, id);
        if (!history.empty() && history.back().is_opening) {
            statement.rows.push_back(statement_row(history.back()));
            statement.opening_as_of_month = history.back().year_month;
        }
        for (auto month = history.rbegin(); month != history.rend(); ++month) {
            if (!month->is_opening)
                statement.rows.push_back(statement_row(*month));
        }
        statements.push_back(std::move(statement));
    }
    return statements;
}

std::vector<std::int64_t> instructors_with_outstanding_balance(std::span<const InstructorBalance> balances)
{
    std::vector<std::int64_t> ids;
    for (const auto& balance : balances) {
        if (balance.employment_balance() != 0 || balance.industrial_balance() != 0)
            ids.push_back(balance.instructor_id);
    }
    return ids;
}

} // namespace orvane::workflows
