/*
 * Finds a label by scanning the table for an exact, case-sensitive match on the stored text.
 */
#include "domain/status_labels.h"

namespace orvane::domain {

std::string status_label(std::string_view status)
{
    for (const InstructorStatusLabel& row : INSTRUCTOR_STATUS_LABELS) {
        if (row.stored == status)
            return std::string(row.label);
    }
    return std::string(status);
}

} // namespace orvane::domain
