/*
 * Stores imported notices as a batch record, its amount rows in a table chosen by insurance type,
 * and the decisions that matched rows to instructors. A batch counts for its month while its
 * status is 'imported', and the lookups here filter on that text. For a new import the batch is
 * inserted first, because its id goes into the NoticeRowWriter that adds rows and decisions;
 * stored_notice_sums() can then total what was written. The list from notice_amount_columns()
 * drives the INSERT text, the binding order and the sums alike, so a change to it reaches all
 * three.
 */
#include "storage/notice_store.h"

#include "storage/notice_tables.h"

#include <stdexcept>

namespace orvane::storage {

namespace {

// SQL cannot take table or column names as bound parameters, so these are joined into the text
// while the values stay placeholders. The numbering must match the binds in
// NoticeRowWriter::insert_row(): with two amount columns, the amounts are ?4 and ?5 and the three
// closing columns ?6, ?7 and ?8.
std::string insert_row_sql(InsuranceType insurance)
{
    const std::span<const std::string_view> amounts = notice_amount_columns(insurance);
    std::string columns = "import_batch_id, instructor_id, year_month";
    std::string values = "?1, ?2, ?3";
    int position = 3;
    for (const std::string_view column : amounts) {
        columns += ", " + std::string(column);
        values += ", ?" + std::to_string(++position);
    }
    columns += ", adjusted_worker_paid_amount, worker_ledger_no_fingerprint, created_at";
    values += ", ?" + std::to_string(position + 1) + ", ?" + std::to_string(position + 2) + ", ?" +
              std::to_string(position + 3);
    return "INSERT INTO " + std::string(notice_table(insurance).notices) + " (" + columns + ") VALUES (" + values + ")";
}

std::string_view status_text(NoticeBatchStatus status)
{
    switch (status) {
    case NoticeBatchStatus::imported:
        return "imported";
    case NoticeBatchStatus::replaced:
        return "replaced";
    case NoticeBatchStatus::previewed:
        return "previewed";
    case NoticeBatchStatus::failed:
        return "failed";
    }
    // Reached only by a value outside the four enumerators; the switch has no default, so
    // compilers that check enum switches can report a newly added one.
    return "failed";
}

// Id, insurance, month and status must all match, so an id belonging to another month or insurance
// gives false. The out parameter is written only on a match, and becomes empty when the stored
// column is NULL.
bool batch_with_status(Connection& connection, std::int64_t batch_id, InsuranceType insurance,
                       const domain::YearMonth& month, std::string_view status,
                       std::optional<std::int64_t>* replaced_batch_id = nullptr)
{
    auto batch = connection.prepare("SELECT replaced_batch_id FROM import_batches WHERE id = ?1 AND "
                                    "insurance_type = ?2 AND year_month = ?3 AND status = ?4");
    batch.bind(1, batch_id).bind(2, domain::insurance_type_text(insurance)).bind(3, month.text()).bind(4, status);
    if (!batch.step()) {
        return false;
    }
    if (replaced_batch_id != nullptr) {
        *replaced_batch_id = batch.column_optional_int("replaced_batch_id");
    }
    return true;
}

} // namespace

// The order of the returned columns is also the order in which a row's amounts are bound and the
// sums are returned.
std::span<const std::string_view> notice_amount_columns(InsuranceType insurance)
{
    if (insurance == InsuranceType::EMPLOYMENT) {
        return EMPLOYMENT_NOTICE_AMOUNT_COLUMNS;
    }
    return INDUSTRIAL_NOTICE_AMOUNT_COLUMNS;
}

std::optional<std::int64_t> active_notice_batch_id(Connection& connection, InsuranceType insurance,
                                                   const domain::YearMonth& month)
{
    // An aggregate without GROUP BY yields exactly one row, so the result of step() needs no
    // check: with no matching batch MAX(id) is NULL and the optional comes back empty. Among
    // several imported batches the highest id wins.
    auto query =
        connection.prepare("SELECT MAX(id) AS id FROM import_batches WHERE insurance_type = ?1 AND year_month = ?2 "
                           "AND status = 'imported'");
    query.bind(1, domain::insurance_type_text(insurance)).bind(2, month.text());
    query.step();
    return query.column_optional_int("id");
}

bool notice_file_already_imported(Connection& connection, InsuranceType insurance, const domain::YearMonth& month,
                                  std::span<const std::uint8_t> file_fingerprint)
{
    // Status is left out of the filter on purpose of the query's scope: a replaced or failed batch
    // with the same fingerprint matches too, until its record is deleted. The same file under
    // another month or insurance does not match.
    auto query = connection.prepare(
        "SELECT id FROM import_batches WHERE insurance_type = ?1 AND year_month = ?2 AND file_fingerprint = ?3");
    query.bind(1, domain::insurance_type_text(insurance)).bind(2, month.text()).bind(3, file_fingerprint);
    return query.step();
}

std::optional<CountingBatch> find_counting_batch(Connection& connection, std::int64_t batch_id, InsuranceType insurance,
                                                 const domain::YearMonth& month)
{
    // Two kinds of empty result differ here: nullopt means no such counting batch, while a
    // returned batch with an empty replaced_batch_id is one that replaced nothing.
    CountingBatch batch;
    if (!batch_with_status(connection, batch_id, insurance, month, "imported", &batch.replaced_batch_id)) {
        return std::nullopt;
    }
    return batch;
}

bool replaced_batch_exists(Connection& connection, std::int64_t batch_id, InsuranceType insurance,
                           const domain::YearMonth& month)
{
    return batch_with_status(connection, batch_id, insurance, month, "replaced");
}

// The new batch counts as soon as it is inserted, and earlier batches keep their status, so
// superseding one takes a separate set_notice_batch_status() call. The unmatched count is derived:
// 10 rows with 7 matched store 3.
std::int64_t insert_notice_batch(WriteSession& session, const NoticeBatchInsert& batch)
{
    Connection& connection = session;
    connection
        .prepare("INSERT INTO import_batches (insurance_type, year_month, file_fingerprint, row_count, matched_count, "
                 "unmatched_count, status, imported_at, replaced_batch_id) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'imported', ?7, ?8)")
        .bind(1, domain::insurance_type_text(batch.insurance))
        .bind(2, batch.year_month.text())
        .bind(3, batch.file_fingerprint)
        .bind(4, batch.row_count)
        .bind(5, batch.matched_count)
        .bind(6, batch.row_count - batch.matched_count)
        .bind(7, session.now())
        .bind(8, batch.replaced_batch_id)
        .run();
    return connection.last_insert_rowid();
}

void set_notice_batch_status(WriteSession& session, std::int64_t batch_id, NoticeBatchStatus status)
{
    Connection& connection = session;
    connection.prepare("UPDATE import_batches SET status = ?2 WHERE id = ?1")
        .bind(1, batch_id)
        .bind(2, status_text(status))
        .run();
}

// Decisions and notice rows carry the batch id, so they go before the batch record; the other
// order would leave them pointing at nothing or fail under enforced foreign keys. `insurance` must
// be the batch's own, since it selects the table whose rows are removed.
void delete_notice_batch(WriteSession& session, InsuranceType insurance, std::int64_t batch_id)
{
    Connection& connection = session;
    connection.prepare("DELETE FROM match_decisions WHERE import_batch_id = ?1").bind(1, batch_id).run();
    connection.prepare("DELETE FROM " + std::string(notice_table(insurance).notices) + " WHERE import_batch_id = ?1")
        .bind(1, batch_id)
        .run();
    connection.prepare("DELETE FROM import_batches WHERE id = ?1").bind(1, batch_id).run();
}

std::array<CountingBatchTotals, 2> counting_batch_totals(Connection& connection, const domain::YearMonth& month)
{
    auto rows = connection.prepare(
        "SELECT insurance_type, COUNT(*) AS batches, SUM(unmatched_count) AS unmatched FROM import_batches "
        "WHERE year_month = ?1 AND status = 'imported' GROUP BY insurance_type");
    rows.bind(1, month.text());
    // GROUP BY returns no row for an insurance type without imported batches, so that type keeps
    // its initial entry.
    std::array<CountingBatchTotals, 2> totals{};
    while (rows.step()) {
        const InsuranceType insurance = domain::insurance_type_from_text(rows.column_text("insurance_type"));
        totals[domain::insurance_index(insurance)] = {rows.column_int("batches"), rows.column_int("unmatched")};
    }
    return totals;
}

std::vector<ActiveNoticeBatch> list_active_notice_batches(Connection& connection)
{
    // Month texts in the form "YYYY-MM" sort chronologically as plain text, which puts the latest
    // month first; within a month the higher id leads.
    auto rows = connection.prepare(
        "SELECT id, insurance_type, year_month, row_count, matched_count, unmatched_count, imported_at "
        "FROM import_batches WHERE status = 'imported' ORDER BY year_month DESC, id DESC");
    std::vector<ActiveNoticeBatch> batches;
    while (rows.step()) {
        batches.push_back({
            .batch_id = rows.column_int("id"),
            .insurance_type = domain::insurance_type_from_text(rows.column_text("insurance_type")),
            .year_month = domain::YearMonth::parse(rows.column_text("year_month")),
            .row_count = rows.column_int("row_count"),
            .matched_count = rows.column_int("matched_count"),
            .unmatched_count = rows.column_int("unmatched_count"),
            .imported_at = rows.column_text("imported_at"),
        });
    }
    return batches;
}

// Both statements are prepared once and serve every row of the batch. `insurance` fixes the target
// table and the expected number of amounts for the writer's whole life.
NoticeRowWriter::NoticeRowWriter(WriteSession& session, InsuranceType insurance, std::int64_t batch_id,
                                 const domain::YearMonth& month)
    : amount_count_(notice_amount_columns(insurance).size()), batch_id_(batch_id), month_(month.text()),
      now_(session.now()), insert_row_(static_cast<Connection&>(session).prepare(insert_row_sql(insurance))),
      insert_decision_(static_cast<Connection&>(session).prepare(
          "INSERT INTO match_decisions (import_batch_id, source_row_key, instructor_id, match_method, "
          "confirmed_by_user, confirmed_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"))
{
}

void NoticeRowWriter::insert_row(const NoticeRowInsert& row)
{
    // The statement has a fixed number of placeholders, and the closing values are numbered after
    // the last amount. With two amount columns but only one amount given, the adjusted amount
    // would land in ?5, an amount column, instead of ?6.
    if (row.amounts.size() != amount_count_) {
        throw std::logic_error("a notice row needs one amount per amount column");
    }
    // SQLite rejects new bindings on a statement that has been stepped and not reset.
    insert_row_.reset();
    insert_row_.bind(1, batch_id_).bind(2, row.instructor_id).bind(3, month_);
    int position = 3;
    for (const std::int64_t amount : row.amounts) {
        insert_row_.bind(++position, amount);
    }
    insert_row_.bind(position + 1, row.adjusted_worker_paid_amount)
        .bind(position + 2, row.worker_ledger_no_fingerprint)
        .bind(position + 3, now_)
        .run();
}

// `manual` decides both the method text and the confirmed_by_user flag, so the two agree.
// confirmed_at is filled for automatic matches as well.
void NoticeRowWriter::insert_decision(const MatchDecisionInsert& decision)
{
    insert_decision_.reset();
    insert_decision_.bind(1, batch_id_)
        .bind(2, decision.source_row_key)
        .bind(3, decision.instructor_id)
        .bind(4, decision.manual ? "manual" : "ledger_exact")
        .bind(5, decision.manual)
        .bind(6, now_)
        .run();
}

std::vector<std::int64_t> stored_notice_sums(Connection& connection, InsuranceType insurance, std::int64_t batch_id)
{
    const std::span<const std::string_view> columns = notice_amount_columns(insurance);
    std::string sums;
    for (const std::string_view column : columns) {
        // SUM over no rows is NULL, so COALESCE makes a batch without rows give 0 for each column.
        // The alias repeats the column name, which lets the loop below read each sum by that name.
        sums += (sums.empty() ? "" : ", ") + std::string("COALESCE(SUM(") + std::string(column) + "), 0) AS " +
                std::string(column);
    }
    auto query = connection.prepare("SELECT " + sums + " FROM " + std::string(notice_table(insurance).notices) +
                                    " WHERE import_batch_id = ?1");
    query.bind(1, batch_id);
    query.step();
    std::vector<std::int64_t> values;
    values.reserve(columns.size());
    for (const std::string_view column : columns) {
        values.push_back(query.column_int(column));
    }
    return values;
}

} // namespace orvane::storage
