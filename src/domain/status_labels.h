#pragma once

// What the user reads for each instructor status.

#include "domain/entities.h"

#include <array>
#include <string>
#include <string_view>

namespace orvane::domain {

struct InstructorStatusLabel {
    InstructorStatus status;
    std::string_view stored; // the stored value
    std::string_view label;  // what the user sees
};

inline constexpr std::array<InstructorStatusLabel, 3> INSTRUCTOR_STATUS_LABELS = {{
    {InstructorStatus::ACTIVE, "active", "재직"},
    {InstructorStatus::ENDED, "ended", "퇴직"},
    {InstructorStatus::INACTIVE, "inactive", "비활성"},
}};

// "재직", "퇴직" or "비활성" for the stored statuses; any other status reads
// as itself.
std::string status_label(std::string_view status);

} // namespace orvane::domain
