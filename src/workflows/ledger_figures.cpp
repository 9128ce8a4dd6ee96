/*
 * Sums payments, notices and manual entries into one LedgerFigures per key, the key being an
 * instructor, a month or both. The scoped functions describe their grouping and filter in a Scope,
 * and read_figures builds the SQL from it and merges the results by key. The function for the
 * whole register scans the tables and adds in C++ instead. Both ways must agree on which rows
 * count and on which flags are set, so a change to one needs the same change in the other.
 */
#include "workflows/ledger_figures.h"

#include "workflows/notice_tables.h"

#include <sqlite3.h>

#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace orvane::workflows {

namespace {

// Which rows are read and what they are grouped by. The texts are constants
// of this file; the values they refer to are bound as ?1 (and ?2 for a range).
struct Scope {
    std::string_view group_by; // SQL over the row alias n, selected as k (and k2)
    // Names the aliases given in group_by, which key_of also reads by name; the three have to
    // change together.
    std::string_view group_keys;
    std::string_view filter; // SQL over n, or empty for every row
    // Must fit the placeholders in `filter`: nothing for none, a number or a text for ?1, a pair
    // for ?1 and ?2.
    std::variant<std::monostate, std::int64_t, std::string, std::pair<std::string, std::string>> value;
};

// With the condition "n.instructor_id IS NOT NULL" and the filter "n.year_month = ?1" this gives "
// WHERE n.instructor_id IS NOT NULL AND n.year_month = ?1". With both empty it gives an empty
// text, so callers can append it regardless.
std::string where(const Scope& scope, std::string_view first_condition = {})
{
    std::string clause;
    for (const std::string_view condition : {first_condition, scope.filter}) {
        if (!condition.empty()) {
            clause += clause.empty() ? " WHERE " : " AND ";
            clause += condition;
        }
    }
    return clause;
}

storage::Statement prepare(storage::Connection& connection, const std::string& sql, const Scope& scope)
{
    storage::Statement statement = connection.prepare(sql);
    if (const auto* id = std::get_if<std::int64_t>(&scope.value)) {
        statement.bind(1, *id);
    } else if (const auto* text = std::get_if<std::string>(&scope.value)) {
        statement.bind(1, *text);
    } else if (const auto* range = std::get_if<std::pair<std::string, std::string>>(&scope.value)) {
        statement.bind(1, range->first);
        statement.bind(2, range->second);
    }
    return statement;
}

// Adds as SQL's SUM does: a total beyond 64 bits is an error, never a wrapped figure.
void add_to(std::int64_t& total, std::int64_t amount)
{
    // The builtin stores the wrapped sum in `total` even when it reports overflow, so the total is
    // unusable once this throws; the exception abandons the whole result.
    if (__builtin_add_overflow(total, amount, &total)) {
        throw storage::DatabaseError(SQLITE_ERROR, "integer overflow");
    }
}

template <typename Key> Key key_of(const storage::Statement& statement)
{
    // Chosen at compile time, because each branch returns a different type and would not compile
    // for the other keys.
    if constexpr (std::is_same_v<Key, std::string>) {
        return statement.column_text("k");
    } else if constexpr (std::is_same_v<Key, MonthAndInstructor>) {
        return {statement.column_text("k"), statement.column_int("k2")};
    } else {
        return statement.column_int("k");
    }
}

template <typename Key> std::map<Key, LedgerFigures> read_figures(storage::Connection& connection, const Scope& scope)
{
    std::map<Key, LedgerFigures> figures;
    const std::string group = std::string(scope.group_by);
    const std::string keys = " GROUP BY " + std::string(scope.group_keys);

    auto payments = prepare(connection,
                            "SELECT " + group +
                                ", SUM(n.gross_payment_amount) AS gross, SUM(n.employment_deduction) AS employment, "
                                "SUM(n.industrial_deduction) AS industrial FROM monthly_payments n" +
                                where(scope) + keys,
                            scope);
    while (payments.step()) {
        // The first query to meet a key creates its entry and later ones fill in their own fields,
        // so an instructor with notices but no payment still appears, with has_payment unset.
        LedgerFigures& entry = figures[key_of<Key>(payments)];
        entry.has_payment = true;
        entry.gross = payments.column_int("gross");
        // Assigned rather than added, since GROUP BY gives one row per key. The order is
        // employment, then industrial.
        entry.deducted = {payments.column_int("employment"), payments.column_int("industrial")};
    }

    for (const InsuranceType insurance : INSURANCE_TYPES) {
        const NoticeTable& table = notice_table(insurance);
        const std::size_t index = insurance_index(insurance);
        // Notices without an instructor are left out, as they would otherwise form a group under a
        // null key.
        auto notices = prepare(connection,
                               "SELECT " + group + ", SUM(" + std::string(table.worker_amount) + ") AS amount FROM " +
                                   std::string(table.notices) + " n" + std::string(ACTIVE_BATCH_JOIN) +
                                   where(scope, "n.instructor_id IS NOT NULL") + keys,
                               scope);
        while (notices.step()) {
            LedgerFigures& entry = figures[key_of<Key>(notices)];
            // Set even when the amount is 0, so a notice of nothing stays distinct from no notice.
            entry.has_notice[index] = true;
            entry.notice_paid[index] = notices.column_int("amount");
        }
    }

    // One query covers both insurances, so the insurance joins the group keys: an instructor with
    // both kinds gives two rows with the same k, which land in one entry at different indexes.
    auto manual = prepare(connection,
                          "SELECT " + group +
                              ", n.insurance_type AS insurance, SUM(n.paid_amount) AS amount "
                              "FROM manual_insurance_payments n" +
                              where(scope) + keys + ", insurance",
                          scope);
    while (manual.step()) {
        LedgerFigures& entry = figures[key_of<Key>(manual)];
        const std::size_t index = insurance_index(insurance_type_from_text(manual.column_text("insurance")));
        entry.has_manual[index] = true;
        entry.manual_paid[index] = manual.column_int("amount");
    }
    return figures;
}

} // namespace

std::map<std::int64_t, LedgerFigures> ledger_figures_by_instructor(storage::Connection& connection)
{
    // The whole register is one plain scan of each table summed here: SQL's
    // GROUP BY would sort every row first, and its join with the batches
    // looks a batch up for every notice row; together they cost three times
    // the scan.
    std::unordered_map<std::int64_t, LedgerFigures> figures;
    auto payments = connection.prepare("SELECT instructor_id, gross_payment_amount, employment_deduction,"
                                       " industrial_deduction FROM monthly_payments");
    while (payments.step()) {
        // An instructor has a row per payment here, so the amounts are added up across rows,
        // unlike the grouped rows in read_figures.
        LedgerFigures& entry = figures[payments.column_int("instructor_id")];
        entry.has_payment = true;
        add_to(entry.gross, payments.column_int("gross_payment_amount"));
        // Index 0 is employment and 1 industrial, the same order as read_figures fills in; both
        // must match insurance_index.
        add_to(entry.deducted[0], payments.column_int("employment_deduction"));
        add_to(entry.deducted[1], payments.column_int("industrial_deduction"));
    }

    // Takes the place of the join: the ids of the imported batches are collected first, then each
    // notice is tested against the set.
    std::unordered_set<std::int64_t> counting_batches;
    auto batches = connection.prepare("SELECT id FROM import_batches WHERE status = 'imported'");
    while (batches.step()) {
        counting_batches.insert(batches.column_int("id"));
    }
    for (const InsuranceType insurance : INSURANCE_TYPES) {
        const NoticeTable& table = notice_table(insurance);
        const std::size_t index = insurance_index(insurance);
        auto notices = connection.prepare("SELECT n.instructor_id AS k, n.import_batch_id AS batch, " +
                                          std::string(table.worker_amount) + " AS amount FROM " +
                                          std::string(table.notices) + " n WHERE n.instructor_id IS NOT NULL");
        while (notices.step()) {
            // Has to come before the figures lookup, because operator[] would create an entry for
            // an instructor whose notices all belong to batches that do not count.
            if (counting_batches.count(notices.column_int("batch")) == 0) {
                continue;
            }
            LedgerFigures& entry = figures[notices.column_int("k")];
            entry.has_notice[index] = true;
            add_to(entry.notice_paid[index], notices.column_int("amount"));
        }
    }

    auto manual =
        connection.prepare("SELECT instructor_id, insurance_type, paid_amount FROM manual_insurance_payments");
    while (manual.step()) {
        LedgerFigures& entry = figures[manual.column_int("instructor_id")];
        const std::size_t index = insurance_index(insurance_type_from_text(manual.column_text("insurance_type")));
        entry.has_manual[index] = true;
        add_to(entry.manual_paid[index], manual.column_int("paid_amount"));
    }
    // Summing uses the hash map for quick lookups; copying into the ordered map gives callers
    // ascending ids.
    return {figures.begin(), figures.end()};
}

std::map<std::int64_t, LedgerFigures> ledger_figures_by_instructor(storage::Connection& connection,
                                                                   const domain::YearMonth& month)
{
    // The same filter is applied to payments, notices and manual entries, so each of those tables
    // needs a year_month column.
    return read_figures<std::int64_t>(connection, {"n.instructor_id AS k", "k", "n.year_month = ?1", month.text()});
}

std::map<std::string, LedgerFigures> ledger_figures_by_month(storage::Connection& connection,
                                                             std::int64_t instructor_id)
{
    // Grouped by month for a single instructor; the map's text order is what lets callers walk the
    // months in sequence.
    return read_figures<std::string>(connection, {"n.year_month AS k", "k", "n.instructor_id = ?1", instructor_id});
}

std::map<MonthAndInstructor, LedgerFigures> ledger_figures_by_month_and_instructor(storage::Connection& connection,
                                                                                   const domain::YearMonth& start,
                                                                                   const domain::YearMonth& end)
{
    // BETWEEN includes both ends, so equal start and end give that one month, and a start after
    // the end gives an empty map.
    return read_figures<MonthAndInstructor>(connection,
                                            {"n.year_month AS k, n.instructor_id AS k2", "k, k2",
                                             "n.year_month BETWEEN ?1 AND ?2", std::pair(start.text(), end.text())});
}

} // namespace orvane::workflows
