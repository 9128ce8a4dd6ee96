/*
 * Turns insurance histories into settlement statements, for one instructor or for many. A single
 * id is read directly, while any other number of ids goes through the batch reader, which checks
 * and loads every heading when constructed and reads histories only as batches are asked for. Both
 * ways end in the same function, which orders the rows and adds up the balances. Saving feeds
 * those batches to the Excel writer through a callback, so the session must stay open until the
 * writer returns.
 */
#include "workflows/settlement_statement.h"

#include "domain/errors.h"
#include "domain/status_labels.h"
#include "domain/won_sum.h"
#include "excel/settlement_statement.h"
#include "storage/instructor_listing.h"
#include "storage/read_session.h"
#include "storage/repository.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace orvane::workflows {

namespace {

// The opening row carries no month here; its month goes into the statement's own as-of field
// instead.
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

// Relies on the order of `history`: the opening row is looked for only at the back, and the months
// are reversed rather than sorted. An empty history gives a statement without rows.
SettlementStatement statement_of(std::int64_t id, const StatementHeading& heading,
                                 const std::vector<InstructorInsuranceHistoryRow>& history)
{
    SettlementStatement statement{
        .instructor_id = id,
        .name = heading.name,
        .birth_date = heading.birth_date,
        .course = heading.course,
        .status = domain::status_label(heading.status),
    };
    // The history lists months newest first and the opening row last.
    if (!history.empty() && history.back().is_opening) {
        statement.rows.push_back(statement_row(history.back()));
        statement.opening_as_of_month = history.back().year_month;
    }
    // Walking backwards puts the months oldest first, after the opening row, which is skipped here
    // because it was added above.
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
    return statement;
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
    // With the batch size equal to the number of ids, a single next() returns every statement. No
    // ids also come this way, so that the constructor raises the error for them.
    if (instructor_ids.size() != 1)
        return SettlementStatementBatches(repository, session, instructor_ids, instructor_ids.size()).next();
    // One statement reads only its own instructor, so it costs the same in a
    // register of ten as in one of thousands.
    const std::int64_t id = instructor_ids.front();
    std::optional<domain::InstructorRecord> one = repository.get_instructor(session, id);
    if (!one)
        throw domain::DomainError("instructor_not_found");
    const StatementHeading heading{std::move(one->name), std::move(one->birth_date), std::move(one->course),
                                   std::move(one->status)};
    return {statement_of(id, heading, list_instructor_insurance_history(session, id))};
}

// The ids are copied, so the caller's span may go away afterwards, but the session is held by
// reference and must outlive this object. A batch size of 0 is raised to 1, since next() would
// otherwise return nothing at once and look finished.
SettlementStatementBatches::SettlementStatementBatches(const storage::InsuranceRepository& repository,
                                                       storage::ReadSession& session,
                                                       std::span<const std::int64_t> instructor_ids,
                                                       std::size_t batch_size)
    : session_(session), ids_(instructor_ids.begin(), instructor_ids.end()),
      batch_size_(std::max<std::size_t>(batch_size, 1))
{
    if (ids_.empty())
        throw domain::DomainError("statement_instructor_required");
    // The register is read once for everyone's heading, unprotecting only
    // the two fields a statement shows.
    std::unordered_map<std::int64_t, StatementHeading> found;
    // Repeated ids collapse in this set but stay in `ids_`, so each repeat still gets its own
    // statement.
    const std::unordered_set<std::int64_t> wanted(ids_.begin(), ids_.end());
    for (storage::InstructorListing& listing : storage::list_instructor_listings(session_)) {
        if (wanted.count(listing.id) == 0)
            continue;
        // Braced initializers run left to right, so both protected fields are read before the
        // course and status are moved out of the listing.
        found.emplace(listing.id,
                      StatementHeading{storage::listed_name(repository.protector(), listing),
                                       storage::listed_field(repository.protector(), listing,
                                                             &storage::InstructorListing::birth_date_ciphertext),
                                       std::move(listing.course), std::move(listing.status)});
    }
    headings_.reserve(ids_.size());
    // Keeps `headings_` parallel to `ids_`, which next() relies on when it indexes both. The
    // heading is copied, not moved, because a repeated id needs it again.
    for (const std::int64_t id : ids_) {
        const auto heading = found.find(id);
        if (heading == found.end())
            throw domain::DomainError("instructor_not_found");
        headings_.push_back(heading->second);
    }
}

std::vector<SettlementStatement> SettlementStatementBatches::next()
{
    const std::size_t first = handed_out_;
    // The last batch may be short: 1200 ids in batches of 500 come out as 500, 500 and 200, and
    // then as an empty result.
    const std::size_t count = std::min(batch_size_, ids_.size() - first);
    if (count == 0)
        return {};
    const std::span<const std::int64_t> ids(ids_.data() + first, count);
    // The histories are looked up by id, so the order they were read in does not matter; an entry
    // is expected for every id, even one with no rows.
    const auto histories = list_instructor_insurance_histories_in_id_range(session_, ids);
    std::vector<SettlementStatement> statements;
    statements.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        statements.push_back(statement_of(ids[i], headings_[first + i], histories.at(ids[i])));
    // Advanced only once the whole batch is built, so a call that throws leaves the position where
    // it was.
    handed_out_ += count;
    return statements;
}

std::size_t save_settlement_statements(const storage::InsuranceRepository& repository, storage::ReadSession& session,
                                       std::span<const std::int64_t> instructor_ids,
                                       const std::filesystem::path& folder, std::string_view organization_name,
                                       const Date& issue_date, Progress& progress)
{
    // Constructed before the writer is called, so an unknown id stops the work early. The callback
    // refers to this local object and is valid only during the call below.
    SettlementStatementBatches batches(repository, session, instructor_ids, STATEMENTS_PER_BATCH);
    return excel::write_settlement_statements(
        folder, batches.total(), [&batches] { return batches.next(); }, organization_name, issue_date, progress);
}

std::vector<std::int64_t> instructors_with_outstanding_balance(std::span<const InstructorBalance> balances)
{
    std::vector<std::int64_t> ids;
    for (const auto& balance : balances) {
        // Either sign counts, and the two balances are tested separately, so 500 in one and -500
        // in the other do not cancel out.
        if (balance.employment_balance() != 0 || balance.industrial_balance() != 0)
            ids.push_back(balance.instructor_id);
    }
    return ids;
}

} // namespace orvane::workflows
