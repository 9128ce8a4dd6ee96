#pragma once

// Registers many instructors at once from the filled bulk-registration form,
// skipping those already registered.

#include "common/progress.h"

#include <cstdint>
#include <filesystem>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::workflows {

struct InstructorImportResult {
    std::int64_t source_count = 0;  // rows read from the form
    std::int64_t created_count = 0; // instructors registered
    std::int64_t skipped_count = 0; // already registered: source_count - created_count
    bool stopped = false;           // cancelled before anything was stored
};

// Every row becomes a profile before anything is stored; the first bad row
// stops the import with nothing stored. The new instructors are stored in
// one transaction. `progress` counts the rows checked; once the form is
// read, a stop asked before the storing begins stops the import with
// nothing stored, and one asked later is ignored.
InstructorImportResult import_instructors_from_workbook(const storage::InsuranceRepository& repository,
                                                        const std::filesystem::path& source_path,
                                                        Progress* progress = nullptr);

} // namespace orvane::workflows
