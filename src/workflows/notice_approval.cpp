/*
 * Stores a previewed notice file as a batch, with all database changes made in one write session.
 * The rows are first assigned to instructors from the preview and the user's choices alone; inside
 * the session those assignments are checked again against current data. Then ledger numbers are
 * linked, the batch and its rows are written, and the stored sums are compared with the file's
 * totals. The amount tables drive both the writing and that comparison, so their order matters.
 * Refusals are thrown, and the commit is the last step, so a refused approval never reaches it.
 */
#include "workflows/notice_import.h"

#include "domain/errors.h"
#include "storage/instructor_protection.h"
#include "storage/notice_store.h"
#include "storage/repository.h"
#include "workflows/notice_keys.h"

#include <array>
#include <set>
#include <span>
#include <unordered_map>

namespace orvane::workflows {

namespace {

using domain::DomainError;

// Where each stored amount column takes its value from in a parsed row.
template <typename Row> struct StoredAmount {
    std::string_view column;
    // A pointer to member lets one loop read the amounts of either row type. The field is optional
    // because the file may leave an amount blank.
    std::optional<std::int64_t> Row::*field;
};

using excel::EmploymentNoticeRow;
using excel::IndustrialNoticeRow;

constexpr StoredAmount<EmploymentNoticeRow> EMPLOYMENT_AMOUNTS[] = {
    {"assessed_worker_unemployment", &EmploymentNoticeRow::assessed_worker_unemployment},
    {"assessed_employer_unemployment", &EmploymentNoticeRow::assessed_employer_unemployment},
    {"assessed_employer_stability_training", &EmploymentNoticeRow::assessed_employer_stability_training},
    {"assessed_total", &EmploymentNoticeRow::assessed_total},
    {"reassessed_worker_unemployment", &EmploymentNoticeRow::reassessed_worker_unemployment},
    {"reassessed_employer_unemployment", &EmploymentNoticeRow::reassessed_employer_unemployment},
    {"reassessed_employer_stability_training", &EmploymentNoticeRow::reassessed_employer_stability_training},
    {"reassessed_total", &EmploymentNoticeRow::reassessed_total},
    {"settlement_remuneration_total", &EmploymentNoticeRow::settlement_remuneration_total},
    {"settlement_worker_unemployment", &EmploymentNoticeRow::settlement_worker_unemployment},
    {"settlement_employer_unemployment", &EmploymentNoticeRow::settlement_employer_unemployment},
    {"settlement_employer_stability_training", &EmploymentNoticeRow::settlement_employer_stability_training},
    {"settlement_total", &EmploymentNoticeRow::settlement_total},
    {"insurance_worker_unemployment", &EmploymentNoticeRow::insurance_worker_unemployment},
    {"insurance_employer_unemployment", &EmploymentNoticeRow::insurance_employer_unemployment},
    {"insurance_employer_stability_training", &EmploymentNoticeRow::insurance_employer_stability_training},
    {"insurance_total", &EmploymentNoticeRow::insurance_total},
};

constexpr StoredAmount<IndustrialNoticeRow> INDUSTRIAL_AMOUNTS[] = {
    {"assessed_premium", &IndustrialNoticeRow::assessed_premium},
    {"reassessed_premium", &IndustrialNoticeRow::reassessed_premium},
    {"settlement_remuneration_total", &IndustrialNoticeRow::settlement_remuneration_total},
    {"settlement_premium", &IndustrialNoticeRow::settlement_premium},
    {"insurance_total", &IndustrialNoticeRow::insurance_total},
};

// Both arrays share N, so a missing or extra column fails to compile at the call, and a changed
// order or name makes the result false.
template <typename Row, std::size_t N>
constexpr bool follows_columns(const StoredAmount<Row> (&amounts)[N], const std::array<std::string_view, N>& columns)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (amounts[i].column != columns[i]) {
            return false;
        }
    }
    return true;
}
// Amounts go to the row writer and come back from stored_notice_sums by position, without their
// names. If two entries were swapped, values would land in the wrong column, so a mismatch with
// the storage order stops the build here.
static_assert(follows_columns(EMPLOYMENT_AMOUNTS, storage::EMPLOYMENT_NOTICE_AMOUNT_COLUMNS));
static_assert(follows_columns(INDUSTRIAL_AMOUNTS, storage::INDUSTRIAL_NOTICE_AMOUNT_COLUMNS));

// A preview row with the instructor it is to be stored under.
struct ResolvedRow {
    // Points into the preview's rows, so the preview must stay alive and unchanged while the
    // resolution is in use.
    const NoticePreviewRow* row = nullptr;
    // Empty for a row nobody was matched to; such a row is still stored.
    std::optional<std::int64_t> instructor_id;
    // True only when the user's choice supplied the instructor, which also means instructor_id is
    // set. Later steps rely on that and read the id without testing it.
    bool manual = false;
};

// Holds one entry per preview row, in the same order, matched or not. matched_count covers the
// entries with an instructor, and the unmatched count is derived from it.
struct Resolution {
    std::vector<ResolvedRow> rows;
    std::int64_t matched_count = 0;
};

// The checks that need no database, in the order the user's mistakes are reported.
Resolution resolve_rows(const NoticeImportPreview& preview, const std::map<std::string, std::int64_t>& manual_matches,
                        const std::map<std::string, std::int64_t>& adjusted_paid_amounts,
                        std::optional<std::int64_t> replace_batch_id)
{
    for (const auto& [key, instructor_id] : manual_matches) {
        if (instructor_id <= 0) {
            throw DomainError("invalid_manual_match_instructor_id");
        }
    }
    if (replace_batch_id && *replace_batch_id <= 0) {
        throw DomainError("invalid_replacement_batch_id");
    }
    // The views borrow the key texts from the preview. A choice or adjustment whose key is not
    // among them is refused below instead of being silently ignored, which would lose something
    // the user entered.
    std::set<std::string_view> keys;
    for (const NoticePreviewRow& row : preview.rows) {
        keys.insert(row.source_row_key);
    }
    for (const auto& entry : manual_matches) {
        if (!keys.contains(entry.first)) {
            throw DomainError("manual_match_source_row_unknown");
        }
    }
    for (const auto& entry : adjusted_paid_amounts) {
        if (!keys.contains(entry.first)) {
            throw DomainError("notice_adjustment_source_row_unknown");
        }
    }
    for (const auto& entry : adjusted_paid_amounts) {
        // Builds a temporary just for the check in its constructor; the stored value is later
        // taken from the map itself.
        domain::WonAmount{entry.second}; // "amount_must_be_nonnegative"
    }

    Resolution resolution;
    std::set<std::int64_t> resolved_instructors;
    for (const NoticePreviewRow& row : preview.rows) {
        ResolvedRow resolved{.row = &row};
        const auto manual = manual_matches.find(row.source_row_key);
        // An exact match wins over everything: a manual choice for the same row is refused even if
        // it names the same instructor. A row with neither an exact match nor a choice stays
        // without an instructor.
        if (row.match_status == MatchStatus::LEDGER_EXACT) {
            if (manual != manual_matches.end()) {
                throw DomainError("exact_ledger_match_cannot_be_overridden");
            }
            if (!row.matched_instructor_id) {
                throw DomainError("preview_exact_match_stale");
            }
            resolved.instructor_id = row.matched_instructor_id;
        } else if (manual != manual_matches.end()) {
            resolved.instructor_id = manual->second;
            resolved.manual = true;
        }
        if (resolved.instructor_id) {
            // An instructor may take only one row of the file. If two rows both resolve to
            // instructor 7, the second insert reports false and the approval stops; unmatched rows
            // do not take part.
            if (!resolved_instructors.insert(*resolved.instructor_id).second) {
                throw DomainError("notice_duplicate_instructor_match");
            }
            ++resolution.matched_count;
        }
        resolution.rows.push_back(resolved);
    }
    return resolution;
}

storage::WorkerLedger worker_ledger(InsuranceType insurance)
{
    return insurance == InsuranceType::EMPLOYMENT ? storage::WorkerLedger::employment
                                                  : storage::WorkerLedger::industrial;
}

// Every instructor's current ledger number of one insurance, unprotected,
// with the reverse index that tells who holds a number.
class CurrentLedgerNumbers {
  public:
    // Loads the numbers once, so the later checks need no query per row. The two maps describe the
    // same links from both sides and must be changed together.
    CurrentLedgerNumbers(storage::Connection& connection, const storage::DataProtector& protector,
                         InsuranceType insurance)
    {
        for (auto& [id, number] :
             storage::read_worker_ledger_numbers(connection, protector, worker_ledger(insurance))) {
            // The reverse index has to be filled first, because the next line moves the text away.
            holders_[number].insert(id);
            numbers_.emplace(id, std::move(number));
        }
    }

    bool exists(std::int64_t id) const { return numbers_.contains(id); }
    // Throws for an unknown id, so callers must have established that the instructor exists;
    // validate_current_matches does this for every matched row.
    const std::string& number_of(std::int64_t id) const { return numbers_.at(id); }

    // Instructors holding `number`; nobody holds the empty text.
    std::set<std::int64_t> holders_of(const std::string& number) const
    {
        if (number.empty()) {
            return {};
        }
        const auto found = holders_.find(number);
        return found == holders_.end() ? std::set<std::int64_t>{} : found->second;
    }

    // Repeats a stored link in both maps, so that later rows of the same approval see it. The old
    // number is needed to remove the old holder, hence numbers_ is overwritten last. A number left
    // without holders keeps an empty set, which holders_of reports as nobody.
    void relink(std::int64_t id, const std::string& number)
    {
        holders_[numbers_.at(id)].erase(id);
        holders_[number].insert(id);
        numbers_[id] = number;
    }

  private:
    std::unordered_map<std::int64_t, std::string> numbers_;
    std::unordered_map<std::string, std::set<std::int64_t>> holders_;
};

// The preview may be older than the database, so each assignment is tested against the numbers
// read in this session. Unmatched rows have nothing to test. A vanished instructor gives a
// different error depending on whether the user or the preview chose it.
void validate_current_matches(const Resolution& resolution, const CurrentLedgerNumbers& ledgers)
{
    for (const ResolvedRow& resolved : resolution.rows) {
        if (!resolved.instructor_id) {
            continue;
        }
        if (!ledgers.exists(*resolved.instructor_id)) {
            throw DomainError(resolved.manual ? "manual_match_instructor_not_found" : "preview_exact_match_stale");
        }
        // An exact match must still be the sole holder of the row's number. For instructor 7 only
        // the set {7} passes: an empty set means the number has since changed, and {7, 9} means it
        // is no longer unique.
        if (!resolved.manual &&
            ledgers.holders_of(resolved.row->worker_ledger_no) != std::set<std::int64_t>{*resolved.instructor_id}) {
            throw DomainError("preview_exact_match_stale");
        }
    }
}

// A manual link names the person the preview showed: an id deleted since and
// given to someone newly registered is refused. An id registered after the
// preview is the user's own later choice.
void validate_manual_identities(const storage::InsuranceRepository& repository, storage::WriteSession& session,
                                const NoticeImportPreview& preview, const Resolution& resolution)
{
    for (const ResolvedRow& resolved : resolution.rows) {
        if (!resolved.manual) {
            continue;
        }
        const auto previewed = preview.instructor_identities.find(*resolved.instructor_id);
        if (previewed == preview.instructor_identities.end()) {
            continue;
        }
        // Reads through the write session, so the record judged here is the one the following
        // steps work with.
        const std::optional<domain::InstructorRecord> current =
            repository.get_instructor(session, *resolved.instructor_id);
        if (!current || instructor_identity(*current) != previewed->second) {
            throw DomainError("manual_match_instructor_not_found");
        }
    }
}

// Gives each manually chosen instructor the ledger number of the row. Exact matches are skipped
// because they already hold it. It must run after validate_current_matches, since number_of throws
// for an unknown instructor.
void save_linked_ledger_numbers(storage::WriteSession& session, const storage::DataProtector& protector,
                                InsuranceType insurance, const Resolution& resolution, CurrentLedgerNumbers& ledgers)
{
    const std::string insurance_text(insurance_type_text(insurance));
    for (const ResolvedRow& resolved : resolution.rows) {
        if (!resolved.manual) {
            continue;
        }
        const std::int64_t instructor_id = *resolved.instructor_id;
        const std::string& number = resolved.row->worker_ledger_no;
        // A copy is needed: relink replaces the entry in the map, and the audit event still has to
        // know whether there was an earlier number.
        const std::string previous = ledgers.number_of(instructor_id);
        // The instructor already holds this number, so there is nothing to write or to record in
        // the audit trail.
        if (previous == number) {
            continue;
        }
        // The instructor's own number differs at this point, so any holder is somebody else. That
        // includes a link made earlier in this loop: if two rows carry the same number for
        // instructors 7 and 9, instructor 7 gets it and the row for 9 is refused.
        if (!ledgers.holders_of(number).empty()) {
            throw DomainError("worker_ledger_already_linked");
        }
        storage::store_worker_ledger_number(session, protector, worker_ledger(insurance), instructor_id, number);
        ledgers.relink(instructor_id, number);
        // The detail text separates a first link from a changed one: the plain insurance name when
        // there was no number, the same name with "_relinked" when one was replaced. The number
        // itself is not recorded here.
        storage::InsuranceRepository::append_audit_event(
            session, "instructor_ledger_linked", "instructor", instructor_id,
            previous.empty() ? insurance_text : insurance_text + "_relinked");
    }
}

template <typename Row, std::size_t N>
void insert_notice_rows(storage::WriteSession& session, const StoredAmount<Row> (&amounts)[N],
                        const NoticeImportPreview& preview, const Resolution& resolution,
                        const std::map<std::string, std::int64_t>& adjusted_paid_amounts, std::int64_t batch_id,
                        Progress& progress)
{
    progress.set_total(resolution.rows.size());
    storage::NoticeRowWriter writer(session, preview.insurance_type, batch_id, preview.year_month);
    // One buffer serves all rows. Every position is assigned again for each row, so nothing
    // carries over from the one before.
    std::array<std::int64_t, N> values{};
    for (const ResolvedRow& resolved : resolution.rows) {
        // The insurance type chose Row, but each preview row carries its own type. get_if returns
        // null when the two disagree, and the approval stops instead of reading the wrong fields.
        const Row* row = std::get_if<Row>(&resolved.row->notice_row);
        if (row == nullptr) {
            throw DomainError("notice_preview_type_mismatch");
        }
        const auto fingerprint = notice_ledger_fingerprint(preview.file_fingerprint, resolved.row->worker_ledger_no);
        const auto adjusted = adjusted_paid_amounts.find(resolved.row->source_row_key);
        for (std::size_t i = 0; i < N; ++i) {
            // A blank amount is stored as 0, which leaves the column sums unchanged.
            values[i] = (row->*amounts[i].field).value_or(0);
        }
        // An adjustment of 0 is passed on as 0, while a row without one passes no value, so the
        // two stay distinct for the writer.
        writer.insert_row({
            .instructor_id = resolved.instructor_id,
            .amounts = values,
            .adjusted_worker_paid_amount =
                adjusted == adjusted_paid_amounts.end() ? std::nullopt : std::optional<std::int64_t>(adjusted->second),
            .worker_ledger_no_fingerprint = fingerprint,
        });
        // A decision records who a row was assigned to and whether by hand, so only matched rows
        // have one.
        if (resolved.instructor_id) {
            writer.insert_decision({.source_row_key = resolved.row->source_row_key,
                                    .instructor_id = *resolved.instructor_id,
                                    .manual = resolved.manual});
        }
        progress.advance();
    }
}

// The stored rows must add up to the totals the file declares, so nothing
// was lost or altered between the parser and the database.
template <typename Row, std::size_t N>
void verify_stored_totals(storage::WriteSession& session, const StoredAmount<Row> (&amounts)[N],
                          const NoticeImportPreview& preview, std::int64_t batch_id)
{
    // The sums are read back from the session for this batch alone, and sums[i] belongs to
    // amounts[i].
    const std::vector<std::int64_t> sums = storage::stored_notice_sums(session, preview.insurance_type, batch_id);
    for (std::size_t i = 0; i < N; ++i) {
        // A total the file leaves blank was not checked in the preview either.
        const auto declared = preview.declared_totals.find(std::string(amounts[i].column));
        if (declared == preview.declared_totals.end() || !declared->second) {
            continue;
        }
        // The comparison is exact. Stored amounts of 300 and 200 agree with a declared 500, while
        // a declared 499 stops the approval before the commit.
        if (sums[i] != *declared->second) {
            throw DomainError("stored_notice_total_mismatch");
        }
    }
}

// The rows must be written before the totals are read back. Both steps take the same amount table,
// so they agree on the columns.
template <typename Row, std::size_t N>
void store_rows(storage::WriteSession& session, const StoredAmount<Row> (&amounts)[N],
                const NoticeImportPreview& preview, const Resolution& resolution,
                const std::map<std::string, std::int64_t>& adjusted_paid_amounts, std::int64_t batch_id,
                Progress& progress)
{
    insert_notice_rows(session, amounts, preview, resolution, adjusted_paid_amounts, batch_id, progress);
    verify_stored_totals(session, amounts, preview, batch_id);
}

} // namespace

ImportedNoticeBatch approve_notice_import(const storage::InsuranceRepository& repository,
                                          const NoticeImportPreview& preview,
                                          const std::map<std::string, std::int64_t>& manual_matches,
                                          const std::map<std::string, std::int64_t>& adjusted_paid_amounts,
                                          std::optional<std::int64_t> replace_batch_id, Progress* progress)
{
    // Stands in when the caller passes no progress object, so the steps below can report without
    // testing for null.
    Progress unwatched;
    Progress& told = progress != nullptr ? *progress : unwatched;
    // Runs before the restore point and the session, so a mistake in the user's choices is refused
    // before either is made.
    const Resolution resolution = resolve_rows(preview, manual_matches, adjusted_paid_amounts, replace_batch_id);
    const auto row_count = static_cast<std::int64_t>(preview.rows.size());
    const InsuranceType insurance = preview.insurance_type;
    const std::string insurance_text(insurance_type_text(insurance));

    // Made before the write session opens, so it precedes every change of this approval.
    repository.make_restore_point(insurance == InsuranceType::EMPLOYMENT
                                      ? storage::RestorePointCause::employment_notice_approval
                                      : storage::RestorePointCause::industrial_notice_approval);
    storage::WriteSession session = repository.write_session();
    storage::InsuranceRepository::ensure_month_open(session, preview.year_month);

    // Read inside the session and kept up to date by relink, so the checks and the linking below
    // share one view of who holds which number.
    CurrentLedgerNumbers ledgers(session, repository.protector(), insurance);
    validate_current_matches(resolution, ledgers);
    validate_manual_identities(repository, session, preview, resolution);
    // Applies to exact and manual matches alike, and comes before the first write. Unmatched rows
    // have no instructor whose opening balance could be asked about.
    for (const ResolvedRow& resolved : resolution.rows) {
        if (resolved.instructor_id) {
            storage::InsuranceRepository::ensure_after_opening_balance(session, *resolved.instructor_id,
                                                                       preview.year_month);
        }
    }
    save_linked_ledger_numbers(session, repository.protector(), insurance, resolution, ledgers);

    // The same file counts as a repeat only within the same insurance and month. Ledger numbers
    // may already have been written at this point, but they are still uncommitted when this or the
    // next check throws.
    if (storage::notice_file_already_imported(session, insurance, preview.year_month, preview.file_fingerprint)) {
        throw DomainError("notice_file_already_imported");
    }
    // The batch to be replaced must currently count, and for the same insurance and month, so a
    // file for one month cannot displace the batch of another.
    if (replace_batch_id && !storage::find_counting_batch(session, *replace_batch_id, insurance, preview.year_month)) {
        throw DomainError("notice_replacement_target_missing");
    }

    // The batch goes in first because its rows and decisions refer to its id.
    const std::int64_t batch_id =
        storage::insert_notice_batch(session, {
                                                  .insurance = insurance,
                                                  .year_month = preview.year_month,
                                                  .file_fingerprint = preview.file_fingerprint,
                                                  .row_count = row_count,
                                                  .matched_count = resolution.matched_count,
                                                  .replaced_batch_id = replace_batch_id,
                                              });

    if (insurance == InsuranceType::EMPLOYMENT) {
        store_rows<EmploymentNoticeRow>(session, EMPLOYMENT_AMOUNTS, preview, resolution, adjusted_paid_amounts,
                                        batch_id, told);
    } else {
        store_rows<IndustrialNoticeRow>(session, INDUSTRIAL_AMOUNTS, preview, resolution, adjusted_paid_amounts,
                                        batch_id, told);
    }

    // The old batch gives way only after the new rows are stored and their totals agree. Both
    // changes share one commit, so the month is not left with both batches counting or with
    // neither.
    if (replace_batch_id) {
        storage::set_notice_batch_status(session, *replace_batch_id, storage::NoticeBatchStatus::replaced);
        storage::InsuranceRepository::append_audit_event(session, "notice_batch_replaced", "import_batch",
                                                         *replace_batch_id, insurance_text);
    }
    storage::InsuranceRepository::append_audit_event(session, "notice_batch_imported", "import_batch", batch_id,
                                                     insurance_text);
    // Everything since the session opened becomes permanent here, audit events included, so any
    // new check or write belongs above this line.
    session.commit();
    // The values follow the member order of the result. The sixth is the unmatched count: 12 rows
    // with 10 matched give 2.
    return ImportedNoticeBatch{batch_id,
                               insurance,
                               preview.year_month,
                               row_count,
                               resolution.matched_count,
                               row_count - resolution.matched_count,
                               replace_batch_id};
}

} // namespace orvane::workflows
