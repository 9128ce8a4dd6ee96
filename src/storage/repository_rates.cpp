// Expense rates as a gapless chain of periods, the rate in force for a month,
// the business-rule row reports are made under, the record of each month's
// generated report, and the user's acknowledgement of finished report work.

#include "common/text.h"
#include "domain/calculation.h"
#include "domain/errors.h"
#include "domain/rates.h"
#include "storage/repository.h"

namespace orvane::storage {

namespace {

using domain::DomainError;
using domain::YearMonth;

constexpr std::string_view BUSINESS_RULE_TYPE = "monthly_report";
// ensure_business_rule_v1 compares this text character for character with the stored row. Changing
// even its spacing while the version number stays the same makes every later call throw on a
// database that already holds the row.
constexpr std::string_view BUSINESS_RULE_V1_PARAMETERS = R"({"rounding":"floor_sub_won"})";
constexpr std::string_view BUSINESS_RULE_EVIDENCE = "user_confirmed";
constexpr std::int64_t MIN_OUTPUT_FINGERPRINT_SIZE = 16;

// Ends in a space so that a caller can append its ORDER BY directly. The EXISTS subquery works out
// used_in_report on each read, so no stored flag has to be kept in step with monthly_reports.
// Retired rates are included, and callers that want live ones must filter on retired_at.
constexpr std::string_view SELECT_EXPENSE_RATES =
    "SELECT id, rate, effective_from_month, effective_to_month, note, created_at, updated_at, retired_at,"
    " EXISTS (SELECT 1 FROM monthly_reports r WHERE r.expense_rate_id = e.id) AS used_in_report"
    " FROM expense_rates e ";

ExpenseRateRecord read_expense_rate(const Statement& row)
{
    return ExpenseRateRecord{
        .id = row.column_int("id"),
        .rate = row.column_text("rate"),
        .effective_from_month = row.column_text("effective_from_month"),
        .effective_to_month = row.column_optional_text("effective_to_month"),
        .note = row.column_text("note"),
        .created_at = row.column_text("created_at"),
        .updated_at = row.column_text("updated_at"),
        .retired_at = row.column_optional_text("retired_at"),
        .used_in_report = row.column_int("used_in_report") != 0,
    };
}

// Turns the stored text into domain types. A null effective_to_month becomes nullopt, the open end
// that add_expense_rate gives to a new rate.
domain::ExpenseRatePeriod period_of(const ExpenseRateRecord& record)
{
    return domain::ExpenseRatePeriod{
        .id = record.id,
        .rate = domain::ExpenseRate::parse(record.rate),
        .effective_from = YearMonth::parse(record.effective_from_month),
        .effective_to =
            record.effective_to_month ? std::optional(YearMonth::parse(*record.effective_to_month)) : std::nullopt,
        .used_in_report = record.used_in_report,
    };
}

// Refuses a report before its row is looked up or written, with a separate error code for each
// rule. The fingerprint's length is counted in bytes, and its content is not examined.
void validate_report(const MonthlyReportInsert& report)
{
    if (report.expense_rate_id <= 0)
        throw DomainError("invalid_expense_rate_id");
    if (report.instructor_count < 0)
        throw DomainError("invalid_instructor_count");
    if (report.template_version < 1)
        throw DomainError("invalid_template_version");
    if (static_cast<std::int64_t>(report.output_fingerprint.size()) < MIN_OUTPUT_FINGERPRINT_SIZE)
        throw DomainError("invalid_output_fingerprint");
    // Subtracting keeps the test exact where the sum of two large amounts
    // would overflow.
    const std::int64_t gross = report.total_gross_amount.value();
    const std::int64_t expense = report.total_expense_amount.value();
    // With a gross of 100,000 and an expense of 3,300 the only accepted report total is 96,700. An
    // expense above the gross is refused first, so a negative total cannot pass merely because the
    // three figures agree.
    if (expense > gross || gross - expense != report.total_report_amount.value())
        throw DomainError("monthly_report_total_mismatch");
}

// ?2 to ?11 of both the INSERT and the UPDATE of a report row.
void bind_report_values(Statement& statement, const MonthlyReportInsert& report, const std::string& generated_at)
{
    // ?1 is left to the caller because it differs: the row id in the UPDATE, the month in the
    // INSERT. Both statements must keep ?2 to ?11 in this order, or values land in the wrong
    // columns without an SQL error.
    statement.bind(2, generated_at)
        .bind(3, report.expense_rate_id)
        .bind(4, report.applied_rate.storage_text())
        .bind(5, domain::BUSINESS_RULE_VERSION)
        .bind(6, report.instructor_count)
        .bind(7, report.total_gross_amount.value())
        .bind(8, report.total_expense_amount.value())
        .bind(9, report.total_report_amount.value())
        .bind(10, report.template_version)
        .bind(11, report.output_fingerprint);
}

// The month text in its stored ASCII form; the kind must be a known one.
std::string acknowledgement_month(std::string_view kind, std::string_view year_month)
{
    // Reading and writing acknowledgements both pass through here, so a month is looked up in the
    // same form it was stored in.
    if (kind != WORK_KIND_MONTHLY_REPORT)
        throw DomainError("invalid_acknowledgement_kind");
    return YearMonth::parse(year_month).text();
}

} // namespace

// ---- Expense rates ---------------------------------------------------------

std::int64_t InsuranceRepository::add_expense_rate(const domain::ExpenseRate& rate, const YearMonth& effective_from,
                                                   std::string_view note) const
{
    WriteSession session = write_session();
    // The overload does all the work inside this session. If it throws, commit is never reached.
    const std::int64_t id = add_expense_rate(session, rate, effective_from, note);
    session.commit();
    return id;
}

// Appends a rate to the end of the chain and leaves the commit to the caller. With an open rate
// from 2026-01, adding one from 2026-07 ends the old rate at 2026-06 and leaves the new one open.
// A rate can't be inserted before or between existing live ones.
std::int64_t InsuranceRepository::add_expense_rate(WriteSession& session, const domain::ExpenseRate& rate,
                                                   const YearMonth& effective_from, std::string_view note)
{
    Connection& connection = session;
    // The limit counts code points, not bytes, so a note in a multi-byte script gets the same
    // length as an ASCII one.
    if (text::code_point_length(note) > MAX_EXPENSE_RATE_NOTE_LENGTH)
        throw DomainError("expense_rate_note_too_long");
    const std::string& now = session.now();
    const std::string start = effective_from.text();
    // The live rate with the latest start is the end of the chain. Retired rates are skipped, so
    // they neither block a new start nor get closed. With no live rate at all, the new one simply
    // becomes the first.
    auto latest = connection.prepare(
        "SELECT id, effective_from_month, effective_to_month FROM expense_rates WHERE retired_at IS NULL"
        " ORDER BY effective_from_month DESC, id DESC LIMIT 1");
    if (latest.step()) {
        const std::int64_t latest_id = latest.column_int("id");
        // An equal start is refused too: closing a rate that starts in 2026-07 at the month before
        // a new 2026-07 start would end it before it began. The comparison is on text, so it
        // relies on stored months sorting in calendar order.
        if (start <= latest.column_text("effective_from_month"))
            throw DomainError("expense_rate_start_not_after_latest");
        if (latest.is_null("effective_to_month")) {
            // Reports from the new start onward that already used the old rate would be left
            // pointing at a period that no longer covers their month, so the change is refused.
            // Reports for earlier months don't matter, as the old rate still covers them.
            auto used_later = connection.prepare(
                "SELECT 1 AS used FROM monthly_reports WHERE expense_rate_id = ?1 AND year_month >= ?2");
            used_later.bind(1, latest_id).bind(2, start);
            if (used_later.step())
                throw DomainError("expense_rate_change_conflicts_with_report");
            auto close =
                connection.prepare("UPDATE expense_rates SET effective_to_month = ?2, updated_at = ?3 WHERE id = ?1");
            // The old rate's last month is the one just before the new start, which leaves neither
            // a gap nor an overlap between the two.
            close.bind(1, latest_id).bind(2, effective_from.previous().text()).bind(3, now);
            close.run();
        }
    }
    auto insert = connection.prepare(
        "INSERT INTO expense_rates (rate, effective_from_month, effective_to_month, note, created_at, updated_at)"
        " VALUES (?1, ?2, NULL, ?3, ?4, ?4)");
    insert.bind(1, rate.storage_text()).bind(2, start).bind(3, note).bind(4, now);
    insert.run();
    // Read before the audit event is appended, because a later insert on the same connection would
    // change what SQLite reports here.
    const std::int64_t id = connection.last_insert_rowid();
    append_audit_event(session, "expense_rate_created", "expense_rate", id, "history_added");
    return id;
}

std::vector<ExpenseRateRecord> InsuranceRepository::list_expense_rates() const
{
    Connection connection = connect();
    return list_expense_rates(connection);
}

std::vector<ExpenseRateRecord> InsuranceRepository::list_expense_rates(Connection& connection)
{
    // Ordered by start month, with the id settling ties, and with retired rates in the result.
    auto statement = connection.prepare(std::string(SELECT_EXPENSE_RATES) + "ORDER BY effective_from_month, id");
    std::vector<ExpenseRateRecord> records;
    while (statement.step())
        records.push_back(read_expense_rate(statement));
    return records;
}

domain::ExpenseRatePeriod InsuranceRepository::get_effective_expense_rate(const YearMonth& target) const
{
    Connection connection = connect();
    return get_effective_expense_rate(connection, target);
}

domain::ExpenseRatePeriod InsuranceRepository::get_effective_expense_rate(Connection& connection,
                                                                          const YearMonth& target)
{
    std::vector<domain::ExpenseRatePeriod> periods;
    for (const ExpenseRateRecord& record : list_expense_rates(connection)) {
        // Retired rates must be dropped here, since the list includes them and the period type
        // built by period_of has no field for retirement.
        if (!record.retired_at)
            periods.push_back(period_of(record));
    }
    return domain::select_expense_rate(periods, target);
}

domain::MonthlyReportCalculation InsuranceRepository::calculate_monthly_report(std::int64_t instructor_id,
                                                                               const YearMonth& target) const
{
    // The payment is looked up before the rate, so when both are missing the caller hears about
    // the payment. A missing payment is an error and is not treated as an amount of zero.
    const auto total = get_monthly_payment(instructor_id, target);
    if (!total)
        throw DomainError("monthly_payment_missing");
    const domain::ExpenseRatePeriod period = get_effective_expense_rate(target);
    return domain::calculate_monthly_report(domain::WonAmount(total->gross_payment_amount), period.rate);
}

// ---- Business rule and report records --------------------------------------

std::int64_t InsuranceRepository::ensure_business_rule_v1(WriteSession& session, const YearMonth& effective_from)
{
    Connection& connection = session;
    // Can be called repeatedly: the first call inserts the row and later ones return its id. The
    // effective_from of that first call stays, since a later call with another month does not
    // update the row.
    auto existing =
        connection.prepare("SELECT id, parameters_json FROM rule_versions WHERE rule_type = ?1 AND version = ?2");
    existing.bind(1, BUSINESS_RULE_TYPE).bind(2, domain::BUSINESS_RULE_VERSION);
    if (existing.step()) {
        // A row with the same version but other parameters would make reports claim a rule they
        // were not calculated under, so this throws and leaves the row unchanged.
        if (existing.column_text("parameters_json") != BUSINESS_RULE_V1_PARAMETERS)
            throw DomainError("business_rule_version_conflict");
        return existing.column_int("id");
    }
    auto insert = connection.prepare(
        "INSERT INTO rule_versions (rule_type, version, effective_from_month, parameters_json, evidence_note,"
        " created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, BUSINESS_RULE_TYPE)
        .bind(2, domain::BUSINESS_RULE_VERSION)
        .bind(3, effective_from.text())
        .bind(4, BUSINESS_RULE_V1_PARAMETERS)
        .bind(5, BUSINESS_RULE_EVIDENCE)
        .bind(6, session.now());
    insert.run();
    return connection.last_insert_rowid();
}

std::int64_t InsuranceRepository::insert_monthly_report(WriteSession& session, const MonthlyReportInsert& report)
{
    Connection& connection = session;
    // Both checks come before the lookup and the write, so a refused report changes no row in
    // monthly_reports and adds no audit event here. The commit is left to the caller.
    ensure_month_open(connection, report.year_month);
    validate_report(report);
    const std::string month = report.year_month.text();

    auto existing = connection.prepare("SELECT id FROM monthly_reports WHERE year_month = ?1");
    existing.bind(1, month);
    // There is one row for each month. A second report for the same month overwrites that row and
    // keeps its id, so references to the id still hold. This flag also decides which event is
    // recorded below.
    const bool regenerated = existing.step();
    std::int64_t id = 0;
    if (regenerated) {
        id = existing.column_int("id");
        auto update = connection.prepare(
            "UPDATE monthly_reports SET generated_at = ?2, expense_rate_id = ?3, applied_rate = ?4,"
            " rounding_rule_version = ?5, instructor_count = ?6, total_gross_amount = ?7, total_expense_amount = ?8,"
            " total_report_amount = ?9, template_version = ?10, output_fingerprint = ?11 WHERE id = ?1");
        update.bind(1, id);
        bind_report_values(update, report, session.now());
        update.run();
    } else {
        auto insert = connection.prepare(
            "INSERT INTO monthly_reports (year_month, generated_at, expense_rate_id, applied_rate,"
            " rounding_rule_version, instructor_count, total_gross_amount, total_expense_amount, total_report_amount,"
            " template_version, output_fingerprint) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        insert.bind(1, month);
        bind_report_values(insert, report, session.now());
        insert.run();
        // Taken before append_audit_event, for the same reason as in add_expense_rate.
        id = connection.last_insert_rowid();
    }
    append_audit_event(session, regenerated ? "monthly_report_regenerated" : "monthly_report_created", "monthly_report",
                       id, regenerated ? "updated" : "created");
    return id;
}

// ---- Work acknowledgements -------------------------------------------------

bool InsuranceRepository::has_monthly_report(Connection& connection, const domain::YearMonth& year_month)
{
    auto report = connection.prepare("SELECT id FROM monthly_reports WHERE year_month = ?1");
    report.bind(1, year_month.text());
    return report.step();
}

bool InsuranceRepository::has_work_acknowledgement(std::string_view kind, std::string_view year_month) const
{
    Connection connection = connect();
    return has_work_acknowledgement(connection, kind, year_month);
}

bool InsuranceRepository::has_work_acknowledgement(Connection& connection, std::string_view kind,
                                                   std::string_view year_month)
{
    // An unknown kind throws instead of returning false, so a mistyped kind is not mistaken for
    // work still to be acknowledged.
    const std::string month = acknowledgement_month(kind, year_month);
    auto statement =
        connection.prepare("SELECT 1 AS found FROM work_acknowledgements WHERE kind = ?1 AND year_month = ?2");
    statement.bind(1, kind).bind(2, month);
    return statement.step();
}

void InsuranceRepository::acknowledge_work(std::string_view kind, std::string_view year_month) const
{
    // Checked before the write session is opened, so bad input never starts a write.
    const std::string month = acknowledgement_month(kind, year_month);
    WriteSession session = write_session();
    Connection& connection = session;
    // Acknowledging the same month again keeps the single row and moves its time forward to this
    // session. The ON CONFLICT clause needs a unique constraint on exactly (kind, year_month), or
    // SQLite rejects the statement.
    auto upsert =
        connection.prepare("INSERT INTO work_acknowledgements (kind, year_month, acknowledged_at) VALUES (?1, ?2, ?3)"
                           " ON CONFLICT (kind, year_month) DO UPDATE SET acknowledged_at = excluded.acknowledged_at");
    upsert.bind(1, kind).bind(2, month).bind(3, session.now());
    upsert.run();
    // The event carries no id, and its detail can be a fixed text because acknowledgement_month
    // lets only the monthly report kind through. A repeated acknowledgement adds another event.
    append_audit_event(session, "work_acknowledged", "work", std::nullopt, "monthly_report");
    session.commit();
}

} // namespace orvane::storage
