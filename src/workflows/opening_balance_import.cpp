/*
 * Checks a filled opening-balance workbook against the register, and saves the values such a check
 * collected. The preview parses the workbook, loads the instructors, existing opening balances and
 * insurance history in one read session, then tests the rows from memory. The first row that fails
 * ends the preview with an error, so a returned preview covers every row. The apply works from the
 * preview's values alone and does not open the workbook again.
 */
#include "workflows/opening_balance_import.h"

#include "domain/errors.h"
#include "domain/status_labels.h"
#include "excel/opening_balance.h"
#include "storage/repository.h"

#include <unordered_map>
#include <unordered_set>

namespace orvane::workflows {

OpeningBalanceImportPreview preview_opening_balance_import(const storage::InsuranceRepository& repository,
                                                           const std::filesystem::path& source_path, Progress* progress)
{
    Progress unwatched;
    Progress& told = progress != nullptr ? *progress : unwatched;
    const std::vector<excel::OpeningBalanceExcelRow> rows = excel::parse_opening_balance_workbook(source_path);
    told.stop_if_asked();

    // Keeps one id per row in sheet order, because with_history is read by row position further
    // down; dropping or sorting ids would pair rows with the wrong answers.
    std::vector<std::int64_t> row_ids;
    row_ids.reserve(rows.size());
    for (const auto& row : rows)
        row_ids.push_back(row.instructor_id);
    std::vector<domain::InstructorRecord> instructors;
    std::unordered_set<std::int64_t> with_opening;
    std::vector<bool> with_history;
    {
        // The enclosing braces end the read session before the row checks, which need only the
        // copies made here.
        storage::ReadSession session = repository.read_session();
        instructors = repository.list_instructors(session);
        for (const auto& balance : storage::InsuranceRepository::list_opening_balances(session))
            with_opening.insert(balance.instructor_id);
        with_history = storage::InsuranceRepository::have_insurance_history(session, row_ids);
    }
    std::unordered_map<std::int64_t, const domain::InstructorRecord*> by_id;
    // Holds pointers into instructors, so that vector must not grow or be reordered while by_id is
    // in use.
    for (const auto& instructor : instructors)
        by_id.emplace(instructor.id, &instructor);

    told.set_total(rows.size());
    OpeningBalanceImportPreview preview;
    preview.values.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        told.stop_if_asked();
        const excel::OpeningBalanceExcelRow& row = rows[i];
        const auto found = by_id.find(row.instructor_id);
        if (found == by_id.end())
            throw domain::DomainError("opening_balance_instructor_not_found");
        const domain::InstructorRecord& instructor = *found->second;
        // The form carries the register's identity as it was written out; any
        // edit means the form no longer describes this instructor.
        if (row.name != instructor.name || row.birth_date != instructor.birth_date || row.course != instructor.course ||
            row.status != domain::status_label(instructor.status))
            throw domain::DomainError("opening_balance_instructor_mismatch");
        const bool replaces = with_opening.contains(row.instructor_id);
        // Insurance history blocks the row either way; an existing opening balance only decides
        // which error is given.
        if (with_history[i])
            throw domain::DomainError(replaces ? "opening_balance_locked" : "opening_balance_requires_clean_history");

        preview.values.push_back(storage::OpeningBalanceEntry{
            .instructor_id = row.instructor_id,
            .as_of_month = row.as_of_month,
            .employment_balance = row.employment_balance,
            .industrial_balance = row.industrial_balance,
        });
        // Each accepted row raises exactly one counter: ten rows, three of them for instructors
        // with an opening balance, give update_count 3 and create_count 7.
        ++(replaces ? preview.update_count : preview.create_count);
        told.advance();
    }
    return preview;
}

std::vector<std::int64_t> apply_opening_balance_import(const storage::InsuranceRepository& repository,
                                                       const OpeningBalanceImportPreview& preview)
{
    // Comes before the save so that the restore point still holds the balances about to be
    // replaced.
    repository.make_restore_point(storage::RestorePointCause::opening_balance_import);
    return repository.save_opening_balances_bulk(preview.values, "excel");
}

} // namespace orvane::workflows
