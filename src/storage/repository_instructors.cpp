// The instructor register: creation one at a time or in bulk, update,
// reading back with the sensitive fields unprotected, retirement, and
// deletion with what it does to the ledger and the imported notices.

#include "domain/errors.h"
#include "storage/audit_log.h"
#include "storage/instructor_form.h"
#include "storage/instructor_protection.h"
#include "storage/instructor_rows.h"
#include "storage/repository.h"
#include "storage/store_statements.h"

#include <set>

namespace orvane::storage {

namespace {

using domain::DomainError;

// `tail` follows the table name directly, so it carries the WHERE or ORDER BY clause. Both
// instructor readers build their query here, so read_instructor_record is handed the same column
// list either way.
std::string select_instructors(std::string_view tail)
{
    return "SELECT " + instructor_select_list() + " FROM instructors " + std::string(tail);
}

// `sql` must take the instructor id as ?1 and name its result row_count. An aggregate without
// GROUP BY yields one row even when nothing matches, so the result of step() needs no check.
std::int64_t count_rows(Connection& connection, std::string_view sql, std::int64_t instructor_id)
{
    auto statement = connection.prepare(sql);
    statement.bind(1, instructor_id);
    statement.step();
    return statement.column_int("row_count");
}

InstructorDeleteImpact delete_impact(Connection& connection, std::int64_t instructor_id)
{
    // Without this check an unknown id would give zero counts throughout and look like an
    // instructor with no history.
    if (!InsuranceRepository::instructor_exists(connection, instructor_id))
        throw DomainError("instructor_not_found");
    // The notice count adds both notice tables, e.g. 2 employment rows and 1 industrial row give
    // 3, whatever the status of their batches. ?1 appears twice there but is one parameter, bound
    // once.
    return InstructorDeleteImpact{
        .payment_count = count_rows(
            connection, "SELECT COUNT(*) AS row_count FROM monthly_payments WHERE instructor_id = ?1", instructor_id),
        .manual_payment_count = count_rows(
            connection, "SELECT COUNT(*) AS row_count FROM manual_insurance_payments WHERE instructor_id = ?1",
            instructor_id),
        .has_opening_balance =
            count_rows(connection, "SELECT COUNT(*) AS row_count FROM opening_balances WHERE instructor_id = ?1",
                       instructor_id) > 0,
        .linked_notice_count = count_rows(connection,
                                          "SELECT (SELECT COUNT(*) FROM employment_notices WHERE instructor_id = ?1)"
                                          " + (SELECT COUNT(*) FROM industrial_notices WHERE instructor_id = ?1)"
                                          " AS row_count",
                                          instructor_id),
    };
}

// The counts of a batch follow its rows once some of them lost their instructor.
void recount_batch(Connection& connection, std::int64_t batch_id)
{
    // The batch's type decides which notice table holds its rows; a batch id without a row leaves
    // nothing to update.
    auto type = connection.prepare("SELECT insurance_type FROM import_batches WHERE id = ?1");
    type.bind(1, batch_id);
    if (!type.step())
        return;
    const bool employment = type.column_text("insurance_type") == "employment";
    // COUNT(instructor_id) skips NULLs while COUNT(*) does not: 10 rows of which 3 have no
    // instructor give 7 matched and 3 unmatched. The caller must therefore have unlinked the rows
    // before this runs.
    auto counts = connection.prepare(
        employment ? "SELECT COUNT(instructor_id) AS matched, COUNT(*) - COUNT(instructor_id) AS unmatched"
                     " FROM employment_notices WHERE import_batch_id = ?1"
                   : "SELECT COUNT(instructor_id) AS matched, COUNT(*) - COUNT(instructor_id) AS unmatched"
                     " FROM industrial_notices WHERE import_batch_id = ?1");
    counts.bind(1, batch_id);
    counts.step();
    auto update =
        connection.prepare("UPDATE import_batches SET matched_count = ?2, unmatched_count = ?3 WHERE id = ?1");
    update.bind(1, batch_id).bind(2, counts.column_int("matched")).bind(3, counts.column_int("unmatched"));
    update.run();
}

} // namespace

bool InsuranceRepository::instructor_exists(Connection& connection, std::int64_t instructor_id)
{
    auto statement = connection.prepare("SELECT 1 AS found FROM instructors WHERE id = ?1");
    statement.bind(1, instructor_id);
    return statement.step();
}

std::vector<std::int64_t> InsuranceRepository::list_instructor_ids(Connection& connection)
{
    auto statement = connection.prepare("SELECT id FROM instructors ORDER BY id");
    std::vector<std::int64_t> ids;
    while (statement.step())
        ids.push_back(statement.column_int("id"));
    return ids;
}

// Works inside the caller's transaction and does not commit: the row disappears again if the
// caller leaves without `commit()`.
std::int64_t InsuranceRepository::insert_instructor(WriteSession& session, const InstructorCreate& value) const
{
    return InstructorRowWriter(session, protector()).insert(value);
}

// The row and its audit event share one session, so an exception from either step leaves neither
// behind.
std::int64_t InsuranceRepository::create_instructor(const InstructorCreate& value) const
{
    WriteSession session = write_session();
    const std::int64_t id = insert_instructor(session, value);
    append_audit_event(session, "instructor_created", "instructor", id, "created");
    session.commit();
    return id;
}

// Validation and conversion come before create_instructor opens its session, so a bad profile
// never takes the write lock.
std::int64_t InsuranceRepository::create_instructor_profile(const domain::InstructorProfile& profile) const
{
    profile.validate();
    return create_instructor(instructor_create_from_profile(profile));
}

// Duplicates are treated in two ways: the same identity twice in the input fails the whole call,
// while one already in the register is skipped. With A registered, the input A, B returns only B's
// id, so the result can be shorter than the input, or empty, and its positions do not match the
// input's.
std::vector<std::int64_t>
InsuranceRepository::create_instructor_profiles_bulk(std::span<const domain::InstructorProfile> profiles) const
{
    if (profiles.empty())
        throw DomainError("monthly_report_instructor_rows_missing");
    std::vector<InstructorCreate> values;
    std::vector<InstructorIdentity> identities;
    std::set<InstructorIdentity> seen;
    // The whole input is checked before the session opens. `values` and `identities` grow
    // together, so index i means the same profile in both.
    for (const auto& profile : profiles) {
        profile.validate();
        values.push_back(instructor_create_from_profile(profile));
        identities.push_back(instructor_identity(values.back().resident_number, values.back().occupation_code));
        if (!seen.insert(identities.back()).second)
            throw DomainError("monthly_report_resident_duplicated");
    }

    // Opened before the register is read: the write lock keeps another writer from adding one of
    // these instructors between the comparison and the inserts.
    WriteSession session = write_session();
    Connection& connection = session;
    std::set<InstructorIdentity> registered;
    auto stored =
        connection.prepare("SELECT resident_number_encrypted, encryption_version, occupation_code FROM instructors");
    // Resident numbers are stored encrypted, so each one is unprotected here and the identities
    // are compared in memory. The cost grows with the size of the register, not with the input.
    while (stored.step()) {
        registered.insert(instructor_identity(read_resident_number(stored, protector()),
                                              static_cast<int>(stored.column_int("occupation_code"))));
    }
    InstructorRowWriter rows(session, protector());
    AuditLog audit(session);
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // insert() reports false for an identity that is already in the set, which means it was
        // registered before this call, since repeats within the input were refused above.
        if (!registered.insert(identities[i]).second)
            continue;
        const std::int64_t id = rows.insert(values[i]);
        // The detail code sets these rows apart in the audit log from those of create_instructor,
        // which writes "created".
        audit.append("instructor_created", "instructor", id, "monthly_report_import");
        ids.push_back(id);
    }
    session.commit();
    return ids;
}

void InsuranceRepository::update_instructor_profile(std::int64_t instructor_id,
                                                    const domain::InstructorProfile& profile) const
{
    profile.validate();
    const InstructorCreate value = instructor_create_from_profile(profile);
    // Fields are protected before the session opens, so the write lock is not held during that
    // work.
    const ProtectedInstructorFields fields = protect_instructor_fields(protector(), value);
    WriteSession session = write_session();
    Connection& connection = session;
    auto statement = connection.prepare(instructor_update_sql());
    // The binder returns the index of the first parameter it left free: the update time goes there
    // and the row id into the one after it.
    const int timestamp = bind_instructor_row(statement, fields, value);
    statement.bind(timestamp, session.now()).bind(timestamp + 1, instructor_id);
    statement.run();
    // changes() reports on the latest finished write, so it has to be read before the key check
    // and audit steps run statements of their own. Zero means no row has this id.
    if (connection.changes() == 0)
        throw DomainError("instructor_not_found");
    // Shares the transaction with the newly protected fields, so both are stored or neither is.
    record_key_check(connection, protector(), session.now());
    append_audit_event(session, "instructor_updated", "instructor", instructor_id, "updated");
    session.commit();
}

std::optional<domain::InstructorRecord> InsuranceRepository::get_instructor(std::int64_t instructor_id) const
{
    Connection connection = connect();
    return get_instructor(connection, instructor_id);
}

// Not static, unlike several other connection-taking readers, because reading the record needs the
// repository's protector.
std::optional<domain::InstructorRecord> InsuranceRepository::get_instructor(Connection& connection,
                                                                            std::int64_t instructor_id) const
{
    auto statement = connection.prepare(select_instructors("WHERE id = ?1"));
    statement.bind(1, instructor_id);
    if (!statement.step())
        return std::nullopt;
    return read_instructor_record(statement, protector());
}

std::vector<domain::InstructorRecord> InsuranceRepository::list_instructors() const
{
    Connection connection = connect();
    return list_instructors(connection);
}

// Every record passes through the protector; a caller that needs only ids can use
// list_instructor_ids, which reads no protected field.
std::vector<domain::InstructorRecord> InsuranceRepository::list_instructors(Connection& connection) const
{
    auto statement = connection.prepare(select_instructors("ORDER BY id"));
    std::vector<domain::InstructorRecord> records;
    while (statement.step())
        records.push_back(read_instructor_record(statement, protector()));
    return records;
}

InstructorDeleteImpact InsuranceRepository::instructor_delete_impact(std::int64_t instructor_id) const
{
    Connection connection = connect();
    return instructor_delete_impact(connection, instructor_id);
}

// Uses the same counting as delete_instructor, but the deletion counts again in its own session,
// so rows added after this answer are still taken into account there.
InstructorDeleteImpact InsuranceRepository::instructor_delete_impact(Connection& connection, std::int64_t instructor_id)
{
    return delete_impact(connection, instructor_id);
}

void InsuranceRepository::delete_instructor(std::int64_t instructor_id) const
{
    WriteSession session = write_session();
    Connection& connection = session;
    // Counted first because the rows are gone afterwards and the audit code depends on them. It
    // also refuses an unknown id before anything is removed.
    const InstructorDeleteImpact impact = delete_impact(connection, instructor_id);
    // Rows that refer to the instructor go before the instructor itself: foreign keys are enforced
    // on the connection, so a remaining reference could make the last DELETE fail.
    run_with_id(connection, "DELETE FROM monthly_payments WHERE instructor_id = ?1", instructor_id);
    run_with_id(connection, "DELETE FROM manual_insurance_payments WHERE instructor_id = ?1", instructor_id);
    run_with_id(connection, "DELETE FROM opening_balances WHERE instructor_id = ?1", instructor_id);
    run_with_id(connection, "DELETE FROM match_decisions WHERE instructor_id = ?1", instructor_id);

    std::vector<std::int64_t> batch_ids;
    // The affected batches must be collected before the unlinking below, which clears the very
    // column this query searches. UNION drops repeats, so a batch with five of the instructor's
    // rows is recounted once.
    auto batches = connection.prepare("SELECT import_batch_id FROM employment_notices WHERE instructor_id = ?1"
                                      " UNION SELECT import_batch_id FROM industrial_notices WHERE instructor_id = ?1"
                                      " ORDER BY import_batch_id");
    batches.bind(1, instructor_id);
    while (batches.step())
        batch_ids.push_back(batches.column_int("import_batch_id"));

    // Notice rows stay as part of their import and only lose their link to the instructor.
    run_with_id(connection, "UPDATE employment_notices SET instructor_id = NULL WHERE instructor_id = ?1",
                instructor_id);
    run_with_id(connection, "UPDATE industrial_notices SET instructor_id = NULL WHERE instructor_id = ?1",
                instructor_id);
    // Runs after both updates, so the new counts already treat the unlinked rows as unmatched.
    for (const std::int64_t batch_id : batch_ids)
        recount_batch(connection, batch_id);

    run_with_id(connection, "DELETE FROM instructors WHERE id = ?1", instructor_id);
    // Reads the count of the DELETE just above; another write placed between the two would change
    // what it reports.
    if (connection.changes() == 0)
        throw DomainError("instructor_not_found");
    append_audit_event(session, "instructor_deleted", "instructor", instructor_id,
                       impact.has_history() ? "deleted_with_history" : "deleted");
    session.commit();
}

void InsuranceRepository::retire_instructor(std::int64_t instructor_id, const Date& contract_end) const
{
    // Besides impossible dates, this refuses years outside 1 to 9999. The text comparison below
    // relies on four-digit years: "10000-01-01" would sort before "2025-01-01".
    if (!contract_end.ok() || contract_end.year() < std::chrono::year(1) ||
        contract_end.year() > std::chrono::year(9999))
        throw DomainError("invalid_contract_end");
    const std::string end_text = format_date(contract_end);
    WriteSession session = write_session();
    Connection& connection = session;
    // The start date is read in the write session, so it cannot change before the update. An end
    // on the start day is accepted: for a start of "2025-03-10", "2025-03-09" is refused and
    // "2025-03-10" passes.
    auto start = connection.prepare("SELECT contract_start FROM instructors WHERE id = ?1");
    start.bind(1, instructor_id);
    if (!start.step())
        throw DomainError("instructor_not_found");
    // Both are "YYYY-MM-DD", so text order is date order.
    if (end_text < start.column_text("contract_start"))
        throw DomainError("contract_end_before_start");
    // The current status is not consulted, so retiring an instructor again replaces the end date.
    // Ledger rows and notice links are left as they are.
    auto update =
        connection.prepare("UPDATE instructors SET status = 'ended', contract_end = ?2, updated_at = ?3 WHERE id = ?1");
    update.bind(1, instructor_id).bind(2, end_text).bind(3, session.now());
    update.run();
    append_audit_event(session, "instructor_retired", "instructor", instructor_id, "retired");
    session.commit();
}

} // namespace orvane::storage
