/*
 * Reads a filled registration workbook, turns its rows into validated profiles and stores them in
 * one bulk call. Parsing and checking are finished before the first write, so a bad row or a stop
 * up to that point leaves the register untouched. The restore point is made between the last
 * chance to stop and the write.
 */
#include "workflows/instructor_import.h"

#include "domain/identity.h"
#include "excel/instructor_bulk.h"
#include "storage/repository.h"

#include <vector>

namespace orvane::workflows {

namespace {

domain::InstructorProfile profile_of(const excel::InstructorBulkRow& row)
{
    const bool after_school = row.occupation_code == domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    domain::InstructorProfile profile{
        .name = row.name,
        .resident_number = row.resident_number,
        .birth_date = domain::birth_date_from_resident_number(row.resident_number),
        .course = row.course,
        .occupation_code = row.occupation_code,
        .qualification_date = row.qualification_date,
        .contract_start = row.contract_start,
        .employment_insured = false,
        // Only an after-school instructor is covered by the school's
        // industrial-accident insurance; 981 instructors are reported without.
        .industrial_insured = after_school,
    };
    // Checked while nothing is stored yet, so a failing row ends the import before the bulk write.
    profile.validate();
    return profile;
}

} // namespace

InstructorImportResult import_instructors_from_workbook(const storage::InsuranceRepository& repository,
                                                        const std::filesystem::path& source_path, Progress* progress)
{
    // Stands in when the caller passes no progress, so the steps below need no null checks.
    Progress unwatched;
    Progress& told = progress != nullptr ? *progress : unwatched;
    const std::vector<excel::InstructorBulkRow> rows = excel::parse_instructor_bulk_workbook(source_path);
    // Shared by both early returns; the created and skipped counts stay 0.
    const InstructorImportResult stopped{.source_count = static_cast<std::int64_t>(rows.size()), .stopped = true};
    told.set_total(rows.size());
    std::vector<domain::InstructorProfile> profiles;
    profiles.reserve(rows.size());
    for (const auto& row : rows) {
        if (told.cancelled())
            return stopped;
        profiles.push_back(profile_of(row));
        told.advance();
    }
    // The last point at which a stop counts. It precedes the restore point, so a stopped import
    // does not make one.
    if (!told.begin_finishing())
        return stopped;

    repository.make_restore_point(storage::RestorePointCause::instructor_import);
    const auto created = repository.create_instructor_profiles_bulk(profiles);
    const auto source_count = static_cast<std::int64_t>(rows.size());
    const auto created_count = static_cast<std::int64_t>(created.size());
    return InstructorImportResult{
        .source_count = source_count,
        .created_count = created_count,
        .skipped_count = source_count - created_count,
    };
}

} // namespace orvane::workflows
