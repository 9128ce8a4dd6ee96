// The payment ledger: monthly payment lines, manual insurance entries and
// opening balances, with the three guards that keep the ledger meaningful
// (closed months, the opening-balance month, and balances only on a clean
// history). The ledger is additive: lines are inserted or cancelled, never
// edited, and readers sum them.

#include "domain/errors.h"
#include "storage/audit_log.h"
#include "storage/ledger_rows.h"
#include "storage/repository.h"
#include "storage/store_statements.h"

#include <map>
#include <set>

namespace orvane::storage {

namespace {

using domain::DomainError;
using domain::YearMonth;

// A JSON array of the distinct ids, bound as one parameter and opened with
// json_each so that a whole list is checked in one query.
std::string json_id_array(const std::set<std::int64_t>& ids)
{
    // A length above 1 means an id already follows the bracket, so a comma is due: {3, 7} becomes
    // "[3,7]" and an empty set "[]".
    std::string json = "[";
    for (const std::int64_t id : ids) {
        if (json.size() > 1)
            json += ',';
        json += std::to_string(id);
    }
    json += ']';
    return json;
}

// Compares the number of rows found with the number of ids, which works because a set holds no
// repeats: for {3, 7, 9} with 9 unknown, 2 is not 3 and the call fails. The error does not say
// which id was missing.
void ensure_instructors_exist(Connection& connection, const std::set<std::int64_t>& ids)
{
    auto statement =
        connection.prepare("SELECT COUNT(*) AS found FROM instructors WHERE id IN (SELECT value FROM json_each(?1))");
    statement.bind(1, json_id_array(ids));
    statement.step();
    if (statement.column_int("found") != static_cast<std::int64_t>(ids.size()))
        throw DomainError("instructor_not_found");
}

// The part of a balance row the guards need: the month to compare with, and the id for updating or
// deleting the row.
struct StoredOpeningBalance {
    std::int64_t id = 0;
    std::string as_of_month;
};

// Reads one row at most, relying on the rule that an instructor has a single balance. Absent means
// there is no balance, which callers treat as a normal case.
std::optional<StoredOpeningBalance> stored_opening_balance(Connection& connection, std::int64_t instructor_id)
{
    auto statement = connection.prepare("SELECT id, as_of_month FROM opening_balances WHERE instructor_id = ?1");
    statement.bind(1, instructor_id);
    if (!statement.step())
        return std::nullopt;
    return StoredOpeningBalance{.id = statement.column_int("id"), .as_of_month = statement.column_text("as_of_month")};
}

// "YYYY-MM" texts compare in month order.
void ensure_after(const std::string& as_of_month, const YearMonth& target)
{
    // The balance month itself is refused too: with a balance as of "2025-03", a line for
    // "2025-03" fails and one for "2025-04" passes.
    if (target.text() <= as_of_month)
        throw DomainError("transaction_not_after_opening_balance");
}

// `sql` must take the row id as ?1 and select year_month. A missing row comes back as absent
// rather than as an error, so each delete method can raise its own "not found" code.
std::optional<std::string> row_month(Connection& connection, std::string_view sql, std::int64_t id)
{
    auto statement = connection.prepare(sql);
    statement.bind(1, id);
    if (!statement.step())
        return std::nullopt;
    return statement.column_text("year_month");
}

bool is_insurance_type(std::string_view value)
{
    return value == "employment" || value == "industrial";
}

// The range is symmetric and includes both ends, so negative balances are allowed.
bool is_opening_balance_amount(std::int64_t amount)
{
    return amount >= -domain::MAX_OPENING_BALANCE_MAGNITUDE && amount <= domain::MAX_OPENING_BALANCE_MAGNITUDE;
}

// Needs no database, so the whole list is checked before a session is opened. The order of the
// checks decides which code is reported when an input breaks several rules.
void validate_opening_balances(std::span<const OpeningBalanceEntry> values, std::string_view source)
{
    if (source != "excel" && source != "manual")
        throw DomainError("opening_balance_source_invalid");
    if (values.empty())
        throw DomainError("opening_balance_rows_missing");
    // A repeated instructor has to be refused here: when saving, the second entry would find the
    // first one's row and overwrite it.
    std::set<std::int64_t> instructors;
    for (const auto& value : values) {
        if (!instructors.insert(value.instructor_id).second)
            throw DomainError("opening_balance_instructor_duplicated");
    }
    // A second pass, so a duplicate anywhere in the list is reported before a bad id or amount:
    // two entries with id 0 give the duplicate error, not the invalid one.
    for (const auto& value : values) {
        if (value.instructor_id <= 0)
            throw DomainError("opening_balance_invalid");
        if (!is_opening_balance_amount(value.employment_balance) ||
            !is_opening_balance_amount(value.industrial_balance))
            throw DomainError("opening_balance_amount_invalid");
        // Only a pair of zeros is refused; 0 with -5000 is a valid balance.
        if (value.employment_balance == 0 && value.industrial_balance == 0)
            throw DomainError("opening_balance_zero");
    }
}

// Turns a month read from a stored row back into a YearMonth, so that existing rows pass through
// the same guard as new input.
void ensure_month_text_open(Connection& connection, const std::string& month)
{
    InsuranceRepository::ensure_month_open(connection, YearMonth::parse(month));
}

// Columns are read by name. get_monthly_payment gives its sums these same names, so single lines
// and monthly totals share this reader.
MonthlyPaymentRecord read_payment(const Statement& row)
{
    return MonthlyPaymentRecord{
        .id = row.column_int("id"),
        .instructor_id = row.column_int("instructor_id"),
        .year_month = row.column_text("year_month"),
        .gross_payment_amount = row.column_int("gross_payment_amount"),
        .employment_deduction = row.column_int("employment_deduction"),
        .industrial_deduction = row.column_int("industrial_deduction"),
    };
}

OpeningBalanceRecord read_opening_balance(const Statement& row)
{
    return OpeningBalanceRecord{
        .id = row.column_int("id"),
        .instructor_id = row.column_int("instructor_id"),
        .as_of_month = row.column_text("as_of_month"),
        .employment_balance = row.column_int("employment_balance"),
        .industrial_balance = row.column_int("industrial_balance"),
        .source = row.column_text("source"),
        .created_at = row.column_text("created_at"),
        .updated_at = row.column_text("updated_at"),
    };
}

// Ends in a space so that a WHERE or ORDER BY clause can be appended directly. The columns are
// those read_opening_balance asks for; change the two together.
constexpr std::string_view SELECT_OPENING_BALANCES =
    "SELECT id, instructor_id, as_of_month, employment_balance, industrial_balance, source, created_at, updated_at"
    " FROM opening_balances ";

// Notice rows count only while their batch is the imported one; rows of a
// replaced batch are history of nothing.
constexpr std::string_view INSURANCE_HISTORY_SQL =
    "SELECT EXISTS (SELECT 1 FROM monthly_payments WHERE instructor_id = ?1)"
    " OR EXISTS (SELECT 1 FROM manual_insurance_payments WHERE instructor_id = ?1)"
    " OR EXISTS (SELECT 1 FROM employment_notices n JOIN import_batches b ON b.id = n.import_batch_id"
    "            WHERE n.instructor_id = ?1 AND b.status = 'imported')"
    " OR EXISTS (SELECT 1 FROM industrial_notices n JOIN import_batches b ON b.id = n.import_batch_id"
    "            WHERE n.instructor_id = ?1 AND b.status = 'imported') AS has_history";

} // namespace

// ---- Guards ----------------------------------------------------------------

void InsuranceRepository::ensure_month_open(Connection& connection, const YearMonth& target)
{
    // A month is closed by the mere presence of its row. In a write session the answer holds until
    // the commit; on a plain read connection another writer may close the month right afterwards.
    auto statement = connection.prepare("SELECT 1 AS closed FROM monthly_closings WHERE year_month = ?1");
    statement.bind(1, target.text());
    if (statement.step())
        throw DomainError("month_is_closed");
}

void InsuranceRepository::ensure_after_opening_balance(Connection& connection, std::int64_t instructor_id,
                                                       const YearMonth& target)
{
    // Without a balance there is no lower limit, so any month passes. An unknown instructor passes
    // as well, which is why callers check existence separately.
    const auto balance = stored_opening_balance(connection, instructor_id);
    if (balance)
        ensure_after(balance->as_of_month, target);
}

// EXISTS gives 0 or 1 for any id, so there is one row to read even for an unknown instructor, who
// has no history. An opening balance alone does not count as history.
bool InsuranceRepository::has_insurance_history(Connection& connection, std::int64_t instructor_id)
{
    auto statement = connection.prepare(INSURANCE_HISTORY_SQL);
    statement.bind(1, instructor_id);
    statement.step();
    return statement.column_int("has_history") != 0;
}

bool InsuranceRepository::has_insurance_history(std::int64_t instructor_id) const
{
    Connection connection = connect();
    return has_insurance_history(connection, instructor_id);
}

std::vector<bool> InsuranceRepository::have_insurance_history(std::span<const std::int64_t> instructor_ids) const
{
    Connection connection = connect();
    return have_insurance_history(connection, instructor_ids);
}

std::vector<bool> InsuranceRepository::have_insurance_history(Connection& connection,
                                                              std::span<const std::int64_t> instructor_ids)
{
    auto statement = connection.prepare(INSURANCE_HISTORY_SQL);
    std::vector<bool> found;
    found.reserve(instructor_ids.size());
    // One prepared statement serves all ids; reset() is needed before the next bind, because
    // SQLite refuses to bind a statement that is still on a row. Repeated ids are answered each
    // time, so the result has one entry per input position.
    for (const std::int64_t instructor_id : instructor_ids) {
        statement.bind(1, instructor_id);
        statement.step();
        found.push_back(statement.column_int("has_history") != 0);
        statement.reset();
    }
    return found;
}

// ---- Payment lines ---------------------------------------------------------

std::vector<std::int64_t>
InsuranceRepository::save_monthly_payments_bulk(std::span<const domain::MonthlyPayment> payments) const
{
    // Must come before front(), which needs at least one element.
    if (payments.empty())
        throw DomainError("monthly_payment_rows_missing");
    // The first payment sets the month for the whole call, so one closed-month check covers every
    // line.
    const YearMonth target = payments.front().year_month;
    std::set<std::int64_t> instructor_ids;
    for (const auto& payment : payments) {
        if (payment.year_month != target)
            throw DomainError("monthly_payment_month_mismatch");
    }
    // The set keeps each instructor once for the lookups below, while the payments themselves are
    // not merged: two lines for one instructor become two rows.
    for (const auto& payment : payments) {
        payment.validate();
        instructor_ids.insert(payment.instructor_id);
    }

    // One session for the whole list: a failure at any line, such as a month not after the opening
    // balance, also rolls back the lines already inserted.
    WriteSession session = write_session();
    Connection& connection = session;
    ensure_month_open(connection, target);
    ensure_instructors_exist(connection, instructor_ids);

    // One read of the opening-balance months of everyone named; the
    // write lock held since BEGIN IMMEDIATE keeps it true to the end.
    std::map<std::int64_t, std::string> balance_months;
    auto balances = connection.prepare("SELECT instructor_id, as_of_month FROM opening_balances"
                                       " WHERE instructor_id IN (SELECT value FROM json_each(?1))");
    balances.bind(1, json_id_array(instructor_ids));
    // Instructors without a balance simply have no entry in the map, and the loop below then sets
    // no lower limit for them.
    while (balances.step())
        balance_months.emplace(balances.column_int("instructor_id"), balances.column_text("as_of_month"));

    LedgerRowWriter rows(session);
    AuditLog audit(session);
    std::vector<std::int64_t> ids;
    ids.reserve(payments.size());
    for (const auto& payment : payments) {
        const auto balance = balance_months.find(payment.instructor_id);
        if (balance != balance_months.end())
            ensure_after(balance->second, target);
        // Each line gets its own row and its own audit event under the new id; nothing looks for
        // an earlier line of the same month, since readers add the lines up.
        const std::int64_t id = rows.insert_payment(payment);
        audit.append("monthly_payment_created", "monthly_payment", id, "created");
        ids.push_back(id);
    }
    session.commit();
    return ids;
}

void InsuranceRepository::delete_monthly_payment(std::int64_t payment_id) const
{
    WriteSession session = write_session();
    Connection& connection = session;
    // The caller gives only a line id, so the month to check comes from the row itself, read under
    // the write lock that also covers the DELETE.
    const auto month = row_month(connection, "SELECT year_month FROM monthly_payments WHERE id = ?1", payment_id);
    if (!month)
        throw DomainError("monthly_payment_not_found");
    // A line of a closed month cannot be removed; the exception ends the session before the
    // DELETE.
    ensure_month_text_open(connection, *month);
    run_with_id(connection, "DELETE FROM monthly_payments WHERE id = ?1", payment_id);
    // The row is really deleted; this event, which carries its former id, is what remains of it.
    append_audit_event(session, "monthly_payment_deleted", "monthly_payment", payment_id, "cancelled");
    session.commit();
}

std::vector<MonthlyPaymentRecord> InsuranceRepository::list_all_monthly_payments() const
{
    Connection connection = connect();
    // The id settles the order among several lines of one instructor in one month, so the list
    // comes out the same on each read.
    auto statement = connection.prepare(
        "SELECT id, instructor_id, year_month, gross_payment_amount, employment_deduction, industrial_deduction"
        " FROM monthly_payments ORDER BY year_month DESC, instructor_id ASC, id ASC");
    std::vector<MonthlyPaymentRecord> records;
    while (statement.step())
        records.push_back(read_payment(statement));
    return records;
}

std::vector<MonthlyPaymentRecord> InsuranceRepository::list_monthly_payments_from(Connection& connection,
                                                                                  const YearMonth& first)
{
    // Months are stored as "YYYY-MM", so >= on the text selects `first` itself and everything
    // later.
    auto statement = connection.prepare(
        "SELECT id, instructor_id, year_month, gross_payment_amount, employment_deduction, industrial_deduction"
        " FROM monthly_payments WHERE year_month >= ?1 ORDER BY year_month DESC, instructor_id ASC, id ASC");
    statement.bind(1, first.text());
    std::vector<MonthlyPaymentRecord> records;
    while (statement.step())
        records.push_back(read_payment(statement));
    return records;
}

std::optional<std::pair<YearMonth, YearMonth>> InsuranceRepository::monthly_payment_span(Connection& connection)
{
    // Each end on its own, so that each is one step down the month index.
    auto statement = connection.prepare("SELECT (SELECT min(year_month) FROM monthly_payments) AS first,"
                                        " (SELECT max(year_month) FROM monthly_payments) AS last");
    // min() over an empty table yields NULL, not an absent row, so the null test is what detects
    // an empty ledger. If `first` has a value, `last` has one too.
    if (!statement.step() || statement.is_null("first"))
        return std::nullopt;
    return std::pair{YearMonth::parse(statement.column_text("first")), YearMonth::parse(statement.column_text("last"))};
}

std::optional<MonthlyPaymentRecord> InsuranceRepository::get_monthly_payment(std::int64_t instructor_id,
                                                                             const YearMonth& year_month) const
{
    Connection connection = connect();
    // Lines of 300,000 (id 12) and 200,000 (id 15) come back as 500,000 with id 15. That id names
    // only the last line: passing it to delete_monthly_payment removes 200,000, not the total.
    // GROUP BY matters for the empty case: without it a month with no lines would give a row of
    // NULLs instead of no row.
    auto statement = connection.prepare(
        "SELECT MAX(id) AS id, instructor_id, year_month, SUM(gross_payment_amount) AS gross_payment_amount,"
        " SUM(employment_deduction) AS employment_deduction, SUM(industrial_deduction) AS industrial_deduction"
        " FROM monthly_payments WHERE instructor_id = ?1 AND year_month = ?2 GROUP BY instructor_id, year_month");
    statement.bind(1, instructor_id).bind(2, year_month.text());
    if (!statement.step())
        return std::nullopt;
    return read_payment(statement);
}

std::vector<MonthGrossPayment> InsuranceRepository::list_month_gross_payments(const YearMonth& year_month) const
{
    Connection connection = connect();
    return list_month_gross_payments(connection, year_month);
}

std::vector<MonthGrossPayment> InsuranceRepository::list_month_gross_payments(Connection& connection,
                                                                              const YearMonth& year_month)
{
    // Instructors without a line in the month are left out, not listed with zero.
    auto statement =
        connection.prepare("SELECT instructor_id, SUM(gross_payment_amount) AS gross_payment FROM monthly_payments"
                           " WHERE year_month = ?1 GROUP BY instructor_id ORDER BY instructor_id ASC");
    statement.bind(1, year_month.text());
    std::vector<MonthGrossPayment> payments;
    while (statement.step())
        payments.push_back({statement.column_int("instructor_id"), statement.column_int("gross_payment")});
    return payments;
}

// ---- Manual entries --------------------------------------------------------

std::int64_t InsuranceRepository::save_manual_insurance_payment(const ManualInsurancePaymentInput& input) const
{
    // The input's own fields are checked before the session opens, so a bad code never takes the
    // write lock. The match is exact, including letter case.
    if (!is_insurance_type(input.insurance_type))
        throw DomainError("invalid_insurance_type");
    if (input.entry_type != "payment" && input.entry_type != "personal_return")
        throw DomainError("invalid_manual_entry_type");
    if (input.instructor_id <= 0)
        throw DomainError("invalid_instructor_id");

    WriteSession session = write_session();
    Connection& connection = session;
    // All three guards run in the write session, so what they find still holds at the insert. An
    // unknown instructor has no balance and passes the second guard; the third one catches it.
    ensure_month_open(connection, input.year_month);
    ensure_after_opening_balance(connection, input.instructor_id, input.year_month);
    ensure_instructors_exist(connection, {input.instructor_id});
    const std::int64_t id = LedgerRowWriter(session).insert_manual_entry(input);
    // The detail code joins two values checked above, e.g. "employment_personal_return", so just
    // four codes are possible.
    append_audit_event(session, "manual_payment_created", "manual_payment", id,
                       input.insurance_type + "_" + input.entry_type);
    session.commit();
    return id;
}

void InsuranceRepository::delete_manual_insurance_payment(std::int64_t payment_id) const
{
    WriteSession session = write_session();
    Connection& connection = session;
    // Same pattern as delete_monthly_payment: the row supplies the month, the month must be open,
    // and the removal is recorded in the same transaction.
    const auto month =
        row_month(connection, "SELECT year_month FROM manual_insurance_payments WHERE id = ?1", payment_id);
    if (!month)
        throw DomainError("manual_payment_not_found");
    ensure_month_text_open(connection, *month);
    run_with_id(connection, "DELETE FROM manual_insurance_payments WHERE id = ?1", payment_id);
    append_audit_event(session, "manual_payment_deleted", "manual_payment", payment_id, "cancelled");
    session.commit();
}

std::vector<ManualInsurancePaymentRecord> InsuranceRepository::list_manual_insurance_payments() const
{
    Connection connection = connect();
    // Within a month the higher id comes first, which puts the latest entry on top.
    auto statement = connection.prepare("SELECT id, instructor_id, year_month, insurance_type, entry_type, paid_amount"
                                        " FROM manual_insurance_payments ORDER BY year_month DESC, id DESC");
    std::vector<ManualInsurancePaymentRecord> records;
    while (statement.step()) {
        records.push_back(ManualInsurancePaymentRecord{
            .id = statement.column_int("id"),
            .instructor_id = statement.column_int("instructor_id"),
            .year_month = statement.column_text("year_month"),
            .insurance_type = statement.column_text("insurance_type"),
            .entry_type = statement.column_text("entry_type"),
            .paid_amount = statement.column_int("paid_amount"),
        });
    }
    return records;
}

// ---- Opening balances ------------------------------------------------------

std::vector<std::int64_t> InsuranceRepository::save_opening_balances_bulk(std::span<const OpeningBalanceEntry> values,
                                                                          std::string_view source) const
{
    validate_opening_balances(values, source);
    std::set<std::int64_t> instructor_ids;
    for (const auto& value : values)
        instructor_ids.insert(value.instructor_id);
    const std::string source_code(source);

    WriteSession session = write_session();
    Connection& connection = session;
    // One query checks everyone named, before any balance is written.
    ensure_instructors_exist(connection, instructor_ids);
    LedgerRowWriter rows(session);
    AuditLog audit(session);
    std::vector<std::int64_t> ids;
    for (const auto& value : values) {
        // Both the new month and the month of an existing balance must be open. Otherwise a
        // balance as of a closed "2025-01" could be moved to an open "2025-03", changing what the
        // closed month was based on.
        ensure_month_open(connection, value.as_of_month);
        const auto existing = stored_opening_balance(connection, value.instructor_id);
        if (existing)
            ensure_month_text_open(connection, existing->as_of_month);
        // Any history blocks both creating and replacing a balance; only the code differs, telling
        // the user whether a balance is already there. An exception here also undoes the entries
        // saved earlier in the loop.
        if (has_insurance_history(connection, value.instructor_id))
            throw DomainError(existing ? "opening_balance_locked" : "opening_balance_requires_clean_history");

        std::int64_t id = 0;
        // Replacing updates the row in place, so its id and created_at stay and only updated_at
        // moves. The new source replaces the old one, even when a manual entry follows an Excel
        // import.
        if (existing) {
            auto update = connection.prepare(
                "UPDATE opening_balances SET as_of_month = ?2, employment_balance = ?3, industrial_balance = ?4,"
                " source = ?5, updated_at = ?6 WHERE id = ?1");
            update.bind(1, existing->id)
                .bind(2, value.as_of_month.text())
                .bind(3, value.employment_balance)
                .bind(4, value.industrial_balance)
                .bind(5, source_code)
                .bind(6, session.now());
            update.run();
            id = existing->id;
        } else {
            id = rows.insert_opening_balance(value, source_code);
        }
        // The source serves as the audit detail, so the log shows how each balance arrived.
        // validate_opening_balances has already limited it to "excel" or "manual".
        audit.append(existing ? "opening_balance_updated" : "opening_balance_created", "opening_balance", id,
                     source_code);
        ids.push_back(id);
    }
    session.commit();
    return ids;
}

std::int64_t InsuranceRepository::save_opening_balance(std::int64_t instructor_id, const YearMonth& as_of_month,
                                                       std::int64_t employment_balance, std::int64_t industrial_balance,
                                                       std::string_view source) const
{
    // A list of one goes through the bulk path, so single saves obey the same rules and report the
    // same codes. The bulk call returns one id per entry, so front() has an element.
    const OpeningBalanceEntry entry{
        .instructor_id = instructor_id,
        .as_of_month = as_of_month,
        .employment_balance = employment_balance,
        .industrial_balance = industrial_balance,
    };
    return save_opening_balances_bulk(std::span(&entry, 1), source).front();
}

void InsuranceRepository::delete_opening_balance(std::int64_t instructor_id) const
{
    WriteSession session = write_session();
    Connection& connection = session;
    // Looked up by instructor, but the DELETE and the audit event below use the balance's own id.
    const auto existing = stored_opening_balance(connection, instructor_id);
    if (!existing)
        throw DomainError("opening_balance_missing");
    // The same two conditions as for replacing a balance: its month is open and the instructor has
    // no insurance history. With payment lines or manual entries present, those must be removed
    // first.
    ensure_month_text_open(connection, existing->as_of_month);
    if (has_insurance_history(connection, instructor_id))
        throw DomainError("opening_balance_locked");
    run_with_id(connection, "DELETE FROM opening_balances WHERE id = ?1", existing->id);
    // The detail is always "manual" here, even for a balance whose stored source is "excel".
    append_audit_event(session, "opening_balance_deleted", "opening_balance", existing->id, "manual");
    session.commit();
}

std::optional<OpeningBalanceRecord> InsuranceRepository::get_opening_balance(std::int64_t instructor_id) const
{
    Connection connection = connect();
    return get_opening_balance(connection, instructor_id);
}

std::optional<OpeningBalanceRecord> InsuranceRepository::get_opening_balance(Connection& connection,
                                                                             std::int64_t instructor_id)
{
    // The shared SELECT is a string_view, which has no + operator, so it is copied into a string
    // before the clause is added.
    auto statement = connection.prepare(std::string(SELECT_OPENING_BALANCES) + "WHERE instructor_id = ?1");
    statement.bind(1, instructor_id);
    if (!statement.step())
        return std::nullopt;
    return read_opening_balance(statement);
}

std::vector<OpeningBalanceRecord> InsuranceRepository::list_opening_balances() const
{
    Connection connection = connect();
    return list_opening_balances(connection);
}

std::vector<OpeningBalanceRecord> InsuranceRepository::list_opening_balances(Connection& connection)
{
    // Lists stored balances only; an instructor without one does not appear.
    auto statement = connection.prepare(std::string(SELECT_OPENING_BALANCES) + "ORDER BY instructor_id");
    std::vector<OpeningBalanceRecord> records;
    while (statement.step())
        records.push_back(read_opening_balance(statement));
    return records;
}

} // namespace orvane::storage
