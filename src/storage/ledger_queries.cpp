/*
 * Sums payments, insurance notices and manual payments into ledger figures per month, per
 * instructor or both, and reads opening balances. Each public figures function describes its key
 * and filter as a Scope, which read_figures applies to the three kinds of source in turn. Rows
 * gather in a hash map under packed integer keys, then are sorted and unpacked into the caller's
 * key type. Functions returning a map pass that sorted list on to as_map. The opening balance
 * readers share one SELECT text and one row conversion.
 */
#include "storage/ledger_queries.h"

#include "domain/won_sum.h"
#include "storage/notice_tables.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace orvane::storage {

namespace {

// Which rows are read and what they are summed by. The texts are constants
// of this file; the values they refer to are bound as ?1 (and ?2 for a range).
struct Scope {
    std::string_view key;    // SQL over the row alias n, selected as k (and k2)
    std::string_view filter; // SQL over n, or empty for every row
    std::variant<std::monostate, std::int64_t, std::string, std::pair<std::string, std::string>, InstructorIdRange>
        value;
};

// Joins the conditions that are not empty. With "n.instructor_id IS NOT NULL" and "n.year_month =
// ?1" the result is " WHERE n.instructor_id IS NOT NULL AND n.year_month = ?1", and with neither
// it is an empty string.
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

// The alternative held in scope.value must match the placeholders in scope.filter: a single value
// binds ?1, a pair or id range binds ?1 and ?2, and monostate binds nothing.
Statement prepare(Connection& connection, const std::string& sql, const Scope& scope)
{
    Statement statement = connection.prepare(sql);
    if (const auto* id = std::get_if<std::int64_t>(&scope.value)) {
        statement.bind(1, *id);
    } else if (const auto* text = std::get_if<std::string>(&scope.value)) {
        statement.bind(1, *text);
    } else if (const auto* range = std::get_if<std::pair<std::string, std::string>>(&scope.value)) {
        statement.bind(1, range->first);
        statement.bind(2, range->second);
    } else if (const auto* ids = std::get_if<InstructorIdRange>(&scope.value)) {
        statement.bind(1, ids->first);
        statement.bind(2, ids->last);
    }
    return statement;
}

// Every key as two integers that sort the way the key does: a month's
// seven characters "YYYY-MM" packed first to last into the high bytes of the
// first, an instructor id as the second. Hashing and sorting these costs a
// fraction of hashing and comparing the texts.
using PackedKey = std::pair<std::uint64_t, std::int64_t>;

std::uint64_t packed_month(std::string_view text)
{
    std::uint64_t packed = 0;
    for (std::size_t i = 0; i < sizeof packed; ++i) {
        // "2024-03" becomes 0x323032342D303300: seven characters and a zero byte as padding.
        // Because the first character lands in the highest byte, comparing the integers orders
        // months as comparing the texts would. Characters past the eighth are not packed.
        packed = packed << 8 | (i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
    }
    return packed;
}

std::string month_text(std::uint64_t packed)
{
    std::string text;
    // Undoes packed_month from the highest byte down and stops at the first zero byte, so the
    // padding does not end up in the text.
    for (int shift = 56; shift >= 0 && ((packed >> shift) & 0xFF) != 0; shift -= 8) {
        text += static_cast<char>((packed >> shift) & 0xFF);
    }
    return text;
}

// Reads the columns that the scope's key names k and k2, so Key must agree with that SQL. The
// unused half of the pair is 0, which leaves ordering to the other half.
template <typename Key> PackedKey key_of(const Statement& statement)
{
    if constexpr (std::is_same_v<Key, std::string>) {
        return {packed_month(statement.column_text("k")), 0};
    } else if constexpr (std::is_same_v<Key, MonthAndInstructor>) {
        return {packed_month(statement.column_text("k")), statement.column_int("k2")};
    } else {
        return {0, statement.column_int("k")};
    }
}

template <typename Key> Key unpacked(const PackedKey& key)
{
    if constexpr (std::is_same_v<Key, std::string>) {
        return month_text(key.first);
    } else if constexpr (std::is_same_v<Key, MonthAndInstructor>) {
        return {month_text(key.first), key.second};
    } else {
        return key.second;
    }
}

struct PackedKeyHash {
    std::size_t operator()(const PackedKey& key) const
    {
        // The unsigned product wraps around, which is harmless in a hash. For a key of instructor
        // id alone the first half is 0, so the id itself is what gets hashed.
        return std::hash<std::uint64_t>{}(key.first * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(key.second));
    }
};

// The rows are summed per key here rather than by GROUP BY: over a whole
// ledger table SQLite sorts every row in a temporary B-tree before it
// groups, which costs several times the scan itself.
template <typename Key>
std::vector<std::pair<Key, LedgerFigures>> read_figures(Connection& connection, const Scope& scope)
{
    // An entry is created by the first row that touches its key, whichever source it comes from.
    // An instructor with manual payments but no monthly payment therefore still appears in the
    // result.
    std::unordered_map<PackedKey, LedgerFigures, PackedKeyHash> sums;
    const std::string keys = "SELECT " + std::string(scope.key);

    auto payments = prepare(connection,
                            keys +
                                ", n.gross_payment_amount AS gross, n.employment_deduction AS employment, "
                                "n.industrial_deduction AS industrial FROM monthly_payments n" +
                                where(scope),
                            scope);
    while (payments.step()) {
        LedgerFigures& entry = sums[key_of<Key>(payments)];
        // Set for a row whose amounts are all zero as well, so the caller can tell a payment of 0
        // from no payment.
        entry.has_payment = true;
        domain::add_won(entry.gross, payments.column_int("gross"));
        domain::add_won(entry.deducted[insurance_index(InsuranceType::EMPLOYMENT)], payments.column_int("employment"));
        domain::add_won(entry.deducted[insurance_index(InsuranceType::INDUSTRIAL)], payments.column_int("industrial"));
    }

    // The few counting batches are read first: joining them to every notice
    // row would look one up per row.
    std::unordered_set<std::int64_t> counting_batches;
    auto batches = connection.prepare("SELECT id FROM import_batches WHERE status = 'imported'");
    while (batches.step()) {
        counting_batches.insert(batches.column_int("id"));
    }
    for (const InsuranceType insurance : domain::INSURANCE_TYPES) {
        // Each insurance has its own notice table and amount column. Identifiers cannot be bound
        // as parameters, so their names are joined into the SQL text.
        const NoticeTable& table = notice_table(insurance);
        const std::size_t index = insurance_index(insurance);
        auto notices =
            prepare(connection,
                    keys + ", n.import_batch_id AS batch, " + std::string(table.worker_amount) + " AS amount FROM " +
                        std::string(table.notices) + " n" + where(scope, "n.instructor_id IS NOT NULL"),
                    scope);
        while (notices.step()) {
            // Tested before sums is touched, so a key whose notices all belong to batches that do
            // not count gains no entry from them.
            if (counting_batches.count(notices.column_int("batch")) == 0) {
                continue;
            }
            LedgerFigures& entry = sums[key_of<Key>(notices)];
            entry.has_notice[index] = true;
            domain::add_won(entry.notice_paid[index], notices.column_int("amount"));
        }
    }

    auto manual = prepare(connection,
                          keys +
                              ", n.insurance_type AS insurance, n.paid_amount AS amount "
                              "FROM manual_insurance_payments n" +
                              where(scope),
                          scope);
    while (manual.step()) {
        LedgerFigures& entry = sums[key_of<Key>(manual)];
        // Both insurances share this table, so the slot is chosen row by row from the stored text.
        const std::size_t index = insurance_index(domain::insurance_type_from_text(manual.column_text("insurance")));
        entry.has_manual[index] = true;
        domain::add_won(entry.manual_paid[index], manual.column_int("amount"));
    }

    std::vector<std::pair<PackedKey, LedgerFigures>> packed(sums.begin(), sums.end());
    // The hash map has no useful order. Pairs compare by month first and then by id, so
    // ("2024-03", 7) comes before ("2024-03", 12), and both come before ("2024-04", 1).
    std::sort(packed.begin(), packed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<Key, LedgerFigures>> ordered;
    ordered.reserve(packed.size());
    for (const auto& [key, figures] : packed) {
        ordered.emplace_back(unpacked<Key>(key), figures);
    }
    return ordered;
}

// A map built from sorted entries in one linear pass.
template <typename Key> std::map<Key, LedgerFigures> as_map(std::vector<std::pair<Key, LedgerFigures>> ordered)
{
    return {std::make_move_iterator(ordered.begin()), std::make_move_iterator(ordered.end())};
}

} // namespace

std::map<std::int64_t, LedgerFigures> ledger_figures_by_instructor(Connection& connection)
{
    // Whole tables are scanned: the unary plus keeps the planner off the
    // instructor index, whose walk looks every row up again.
    return as_map(read_figures<std::int64_t>(connection, {"+n.instructor_id AS k", {}, std::monostate{}}));
}

std::map<std::int64_t, LedgerFigures> ledger_figures_by_instructor(Connection& connection,
                                                                   const domain::YearMonth& month)
{
    // The filter reaches payments, notices and manual payments alike, so an instructor with no row
    // in any of them for the month is absent from the map.
    return as_map(read_figures<std::int64_t>(connection, {"n.instructor_id AS k", "n.year_month = ?1", month.text()}));
}

std::map<std::string, LedgerFigures> ledger_figures_by_month(Connection& connection, std::int64_t instructor_id)
{
    return as_map(read_figures<std::string>(connection, {"n.year_month AS k", "n.instructor_id = ?1", instructor_id}));
}

MonthlyLedgerFigures ledger_figures_by_month_and_instructor(Connection& connection, const domain::YearMonth& start,
                                                            const domain::YearMonth& end)
{
    // BETWEEN includes both end months. Comparing the texts works because "YYYY-MM" sorts by date:
    // "2023-12" to "2024-02" covers three months. A start later than the end matches nothing.
    return read_figures<MonthAndInstructor>(connection,
                                            {"n.year_month AS k, n.instructor_id AS k2",
                                             "n.year_month BETWEEN ?1 AND ?2", std::pair(start.text(), end.text())});
}

MonthlyLedgerFigures ledger_figures_by_month_and_instructor(Connection& connection)
{
    // Every row is read, so the tables are scanned rather than walked through an index.
    return read_figures<MonthAndInstructor>(connection,
                                            {"+n.year_month AS k, +n.instructor_id AS k2", {}, std::monostate{}});
}

MonthlyLedgerFigures ledger_figures_by_month_and_instructor(Connection& connection, const InstructorIdRange& range)
{
    // Both ends of the id range are included. The result is still ordered by month first, so one
    // instructor's entries are not adjacent when several share a month.
    return read_figures<MonthAndInstructor>(
        connection, {"n.year_month AS k, n.instructor_id AS k2", "n.instructor_id BETWEEN ?1 AND ?2", range});
}

namespace {

// The readers below append their own WHERE to this text, so it must stay without one.
constexpr std::string_view OPENING_POSITIONS_SQL =
    "SELECT instructor_id, as_of_month, employment_balance, industrial_balance FROM opening_balances";

OpeningPosition opening_position_from(const Statement& row)
{
    // Columns are read by name but placed by position, so the employment balance has to stay ahead
    // of the industrial one.
    return {row.column_int("instructor_id"),
            domain::YearMonth::parse(row.column_text("as_of_month")),
            {row.column_int("employment_balance"), row.column_int("industrial_balance")}};
}

std::vector<OpeningPosition> opening_positions_from(Statement& rows)
{
    // The caller must have bound the parameters already, since the first step runs the query. No
    // rows gives an empty vector.
    std::vector<OpeningPosition> positions;
    while (rows.step()) {
        positions.push_back(opening_position_from(rows));
    }
    return positions;
}

} // namespace

std::vector<OpeningPosition> read_opening_positions(Connection& connection)
{
    // The query has no ORDER BY, so the order of the positions is not guaranteed.
    auto rows = connection.prepare(OPENING_POSITIONS_SQL);
    return opening_positions_from(rows);
}

std::vector<OpeningPosition> read_opening_positions(Connection& connection, const InstructorIdRange& range)
{
    auto rows = connection.prepare(std::string(OPENING_POSITIONS_SQL) + " WHERE instructor_id BETWEEN ?1 AND ?2");
    rows.bind(1, range.first);
    rows.bind(2, range.last);
    return opening_positions_from(rows);
}

std::optional<OpeningPosition> read_opening_position(Connection& connection, std::int64_t instructor_id)
{
    auto row = connection.prepare(std::string(OPENING_POSITIONS_SQL) + " WHERE instructor_id = ?1");
    row.bind(1, instructor_id);
    // No row means that the instructor has no opening balance, which is reported as nullopt rather
    // than as a balance of zero.
    if (!row.step()) {
        return std::nullopt;
    }
    return opening_position_from(row);
}

std::vector<std::int64_t> instructors_opened_at_or_after(Connection& connection, const domain::YearMonth& month)
{
    // The month itself is included: for "2024-03", balances as of "2024-03" and "2024-11" match,
    // while "2023-12" does not. The ids come back in no guaranteed order.
    auto rows = connection.prepare("SELECT instructor_id FROM opening_balances WHERE as_of_month >= ?1");
    rows.bind(1, month.text());
    std::vector<std::int64_t> ids;
    while (rows.step()) {
        ids.push_back(rows.column_int("instructor_id"));
    }
    return ids;
}

} // namespace orvane::storage
