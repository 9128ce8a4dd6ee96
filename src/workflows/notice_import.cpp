/*
 * Turns a premium notice file into a preview of matched rows, cancels a stored batch, and lists
 * the counting ones. A preview goes from file to database: hash the bytes, parse the workbook,
 * index the instructors, match row by row, then ask whether the file or another batch is already
 * stored. The fingerprint taken first feeds both the row keys and the already-imported check. A
 * cancellation makes its restore point first, then does its lookups and changes in one write
 * session that ends in a commit.
 */
#include "workflows/notice_import.h"

#include "domain/errors.h"
#include "platform/files.h"
#include "storage/notice_store.h"
#include "storage/repository.h"
#include "workflows/notice_keys.h"

#include <array>
#include <fstream>
#include <unordered_set>

namespace orvane::workflows {

namespace {

// Hashed in pieces: the file is whatever the user picked, and only the
// workbook loader afterwards knows how large a notice may be.
platform::Sha256Digest file_fingerprint(const std::filesystem::path& path)
{
    // Binary mode hashes the bytes as they lie on disk; text mode may translate line ends on some
    // platforms and so change the digest.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw platform::FileError("file_read_failed");
    }
    platform::Sha256 digest;
    std::array<char, 64 * 1024> buffer{};
    // The last read comes up short and sets the fail state, yet gcount still tells how many bytes
    // arrived, so they are hashed before the loop ends. A file of 102,400 bytes goes in as 65,536
    // and then 36,864.
    while (file) {
        file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(file.gcount());
        digest.update(std::span(reinterpret_cast<const std::uint8_t*>(buffer.data()), count));
    }
    // The loop also ends on a read error; only end-of-file proves that the digest covers the whole
    // file and not just its beginning.
    if (!file.eof()) {
        throw platform::FileError("file_read_failed");
    }
    return digest.finish();
}

// One shape for the results of both parsers, so the steps after parsing need not be templates.
struct ParsedNotice {
    std::vector<NoticeRow> rows;
    excel::DeclaredTotals declared_totals;
};

// Takes the notice by value so that its totals and rows can be moved out; each row becomes the
// variant alternative of its own type.
template <typename Notice> ParsedNotice parsed_from(Notice notice)
{
    ParsedNotice parsed{.declared_totals = std::move(notice.declared_totals)};
    parsed.rows.reserve(notice.rows.size());
    for (auto& row : notice.rows) {
        parsed.rows.emplace_back(std::move(row));
    }
    return parsed;
}

ParsedNotice parse_notice(InsuranceType insurance, const std::filesystem::path& path)
{
    if (insurance == InsuranceType::EMPLOYMENT) {
        return parsed_from(excel::parse_employment_notice(path));
    }
    return parsed_from(excel::parse_industrial_notice(path));
}

// Besides returning the list, fills preview.instructor_identities for every instructor listed,
// matched or not, since a manual link may name any of them.
std::vector<MatchableInstructor> matchable_instructors(const storage::InsuranceRepository& repository,
                                                       storage::ReadSession& session, InsuranceType insurance,
                                                       NoticeImportPreview& preview)
{
    std::vector<MatchableInstructor> instructors;
    for (auto& record : repository.list_instructors(session)) {
        // Must come before the next statement, which moves strings out of the record.
        preview.instructor_identities.emplace(record.id, instructor_identity(record));
        instructors.push_back({record.id, std::move(record.name),
                               std::move(insurance == InsuranceType::EMPLOYMENT ? record.employment_worker_ledger_no
                                                                                : record.industrial_worker_ledger_no)});
    }
    return instructors;
}

template <typename Row> NoticePreviewRow preview_row_from(const Row& row)
{
    return {.worker_name = row.worker_name, .birth_date = row.birth_date, .worker_ledger_no = row.worker_ledger_no};
}

} // namespace

// The row type is tested against the insurance instead of deciding it, so a mismatched pair fails
// rather than being charged by the other rule. An industrial total of 12,345 gives 6,172.
std::int64_t notice_worker_paid_amount(InsuranceType insurance, const NoticeRow& row)
{
    if (insurance == InsuranceType::EMPLOYMENT) {
        const auto* employment = std::get_if<excel::EmploymentNoticeRow>(&row);
        if (employment == nullptr) {
            throw domain::DomainError("notice_preview_type_mismatch");
        }
        return employment->insurance_worker_unemployment.value_or(0);
    }
    const auto* industrial = std::get_if<excel::IndustrialNoticeRow>(&row);
    if (industrial == nullptr) {
        throw domain::DomainError("notice_preview_type_mismatch");
    }
    // The worker carries half of the industrial premium.
    return industrial->insurance_total.value_or(0) / 2;
}

NoticeImportPreview preview_notice_import(const storage::InsuranceRepository& repository, InsuranceType insurance,
                                          const domain::YearMonth& year_month, const std::filesystem::path& source_path,
                                          Progress* progress)
{
    // Stands in when the caller passes no progress, so the steps below need no null test.
    Progress unwatched;
    Progress& told = progress != nullptr ? *progress : unwatched;
    NoticeImportPreview preview{.insurance_type = insurance, .year_month = year_month, .source_path = source_path};
    preview.file_fingerprint = file_fingerprint(source_path);

    ParsedNotice parsed = parse_notice(insurance, source_path);
    told.stop_if_asked();
    // The register is read once the file has been: on one session, which
    // the matching then leaves idle.
    storage::ReadSession session = repository.read_session();
    // The instructor list is a temporary that ends with this statement; the matcher can outlive it
    // because its indexes hold their own strings and ids.
    const NoticeMatcher matcher(matchable_instructors(repository, session, insurance, preview));
    told.set_total(parsed.rows.size());

    std::unordered_set<std::string> seen_ledger_numbers;
    preview.rows.reserve(parsed.rows.size());
    std::int64_t row_number = 0;
    for (NoticeRow& row : parsed.rows) {
        told.stop_if_asked();
        // Raised before use, so the first parsed row is 1 and the third gets a key beginning
        // "row-000003-".
        ++row_number;
        // Reads through a const reference and copies the identifying texts, which leaves the row
        // whole for the move into notice_row below.
        NoticePreviewRow preview_row = std::visit([](const auto& r) { return preview_row_from(r); }, row);
        // A ledger number seen twice rejects the whole file, not just the second row.
        if (!seen_ledger_numbers.insert(preview_row.worker_ledger_no).second) {
            throw domain::DomainError("notice_duplicate_worker_ledger");
        }
        NoticeRowMatch match = matcher.match(preview_row.worker_ledger_no, preview_row.worker_name);
        preview_row.source_row_key = notice_source_row_key(preview.file_fingerprint, row_number);
        preview_row.source_row_number = row_number;
        preview_row.match_status = match.status;
        preview_row.matched_instructor_id = match.matched_instructor_id;
        preview_row.candidate_instructor_ids = std::move(match.candidate_instructor_ids);
        preview_row.notice_row = std::move(row);
        preview.rows.push_back(std::move(preview_row));
        told.advance();
    }

    // Asked only after the loop, so a duplicate ledger number in the file is reported ahead of
    // this error.
    if (storage::notice_file_already_imported(session, insurance, year_month, preview.file_fingerprint)) {
        throw domain::DomainError("notice_file_already_imported");
    }
    preview.active_batch_id = storage::active_notice_batch_id(session, insurance, year_month);
    preview.declared_totals = std::move(parsed.declared_totals);
    return preview;
}

CancelledNoticeBatch cancel_notice_import(const storage::InsuranceRepository& repository, InsuranceType insurance,
                                          const domain::YearMonth& year_month, std::optional<std::int64_t> batch_id)
{
    const std::string insurance_text(insurance_type_text(insurance));
    // Made before the write session opens, so it holds the state from before the cancellation.
    repository.make_restore_point(insurance == InsuranceType::EMPLOYMENT
                                      ? storage::RestorePointCause::employment_notice_cancellation
                                      : storage::RestorePointCause::industrial_notice_cancellation);
    storage::WriteSession session = repository.write_session();
    storage::InsuranceRepository::ensure_month_open(session, year_month);
    // Fills in the default id in place; from here on batch_id is set, and both ways of calling
    // take the same path.
    if (!batch_id) {
        batch_id = storage::active_notice_batch_id(session, insurance, year_month);
        if (!batch_id) {
            throw domain::DomainError("notice_batch_missing");
        }
    }
    // An id given by the caller has to pass here too: a batch that is not counting, or is of
    // another insurance or month, counts as missing.
    const std::optional<storage::CountingBatch> batch =
        storage::find_counting_batch(session, *batch_id, insurance, year_month);
    if (!batch) {
        throw domain::DomainError("notice_batch_missing");
    }
    // Checked before anything is deleted. If batch 12 had replaced batch 9, then 12 is deleted, 9
    // becomes imported again and is returned as restored_batch_id; if 9 is no longer there as a
    // replaced batch, the cancellation fails and 12 stays.
    const std::optional<std::int64_t> predecessor = batch->replaced_batch_id;
    if (predecessor && !storage::replaced_batch_exists(session, *predecessor, insurance, year_month)) {
        throw domain::DomainError("notice_restore_target_invalid");
    }

    storage::delete_notice_batch(session, insurance, *batch_id);
    if (predecessor) {
        storage::set_notice_batch_status(session, *predecessor, storage::NoticeBatchStatus::imported);
    }
    storage::InsuranceRepository::append_audit_event(session, "notice_batch_cancelled", "import_batch", *batch_id,
                                                     insurance_text);
    // The deletion, the predecessor's new status and the audit event take effect together here.
    session.commit();
    return CancelledNoticeBatch{*batch_id, insurance, year_month, predecessor};
}

std::vector<ActiveNoticeBatch> list_active_notice_batches(const storage::InsuranceRepository& repository)
{
    storage::ReadSession session = repository.read_session();
    return storage::list_active_notice_batches(session);
}

} // namespace orvane::workflows
