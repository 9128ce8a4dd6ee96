#include "workflows/settlement_statement.h"

#include "domain/errors.h"
#include "domain/status_labels.h"
#include "domain/won_sum.h"
#include "storage/instructor_listing.h"
#include "storage/repository.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace orvane::workflows {

namespace {

// Who a statement is for, as its heading shows them.
struct StatementHeading {
    std::string name;
    std::string birth_date;
    std::string course;
    std::string status;
};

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
    storage::ReadSession session = repository.read_session();
    return build_settlement_statements(repository, session, instructor_ids);
}

std::vector<SettlementStatement> build_settlement_statements(const storage::InsuranceRepository& repository,
                                                             storage::ReadSession& session,
                                                             std::span<const std::int64_t> instructor_ids)
{
    if (instructor_ids.empty())
        throw domain::DomainError("statement_instructor_required");

    // One statement reads only its own instructor, so it costs the same in a
    // register of ten as in one of thousands; several read the register and
    // the ledger once, however many they are, and unprotect only the two
    // fields a statement shows.
    std::unordered_map<std::int64_t, StatementHeading> headings;
    if (instructor_ids.size() == 1) {
        if (std::optional<domain::InstructorRecord> one = repository.get_instructor(session, instructor_ids.front()))
            headings.emplace(one->id, StatementHeading{std::move(one->name), std::move(one->birth_date),
                                                       std::move(one->course), std::move(one->status)});
    } else {
        const std::unordered_set<std::int64_t> wanted(instructor_ids.begin(), instructor_ids.end());
        for (storage::InstructorListing& listing : storage::list_instructor_listings(session)) {
            if (wanted.count(listing.id) == 0)
                continue;
            headings.emplace(listing.id,
                             StatementHeading{storage::listed_name(repository.protector(), listing),
                                              storage::listed_field(repository.protector(), listing,
                                                                    &storage::InstructorListing::birth_date_ciphertext),
                                              std::move(listing.course), std::move(listing.status)});
        }
    }
    for (const std::int64_t id : instructor_ids) {
        if (headings.count(id) == 0)
            throw domain::DomainError("instructor_not_found");
    }
    const auto histories = list_instructor_insurance_histories(session, instructor_ids);

    std::vector<SettlementStatement> statements;
    statements.reserve(instructor_ids.size());
    for (const std::int64_t id : instructor_ids) {
        const StatementHeading& heading = headings.at(id);
        SettlementStatement statement{
            .instructor_id = id,
            .name = heading.name,
            .birth_date = heading.birth_date,
            .course = heading.course,
            .status = domain::status_label(heading.status),
        };
        // The history lists months newest first and the opening row last.
        const std::vector<InstructorInsuranceHistoryRow>& history = histories.at(id);
        if (!history.empty() && history.back().is_opening) {
            statement.rows.push_back(statement_row(history.back()));
            statement.opening_as_of_month = history.back().year_month;
        }
        for (auto month = history.rbegin(); month != history.rend(); ++month) {
            if (!month->is_opening)
                statement.rows.push_back(statement_row(*month));
        }
        // The all-time balance is the sum of the month rows and the opening
        // row, the same figures the balance summary adds up.
        for (const InstructorInsuranceHistoryRow& row : history) {
            domain::add_won(statement.employment_balance, row.employment_balance());
            domain::add_won(statement.industrial_balance, row.industrial_balance());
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
