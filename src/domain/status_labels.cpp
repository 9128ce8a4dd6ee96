#include "domain/status_labels.h"

#include <array>
#include <utility>

namespace orvane::domain {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> STATUS_LABELS{{
    {"active", "재직"},
    {"ended", "퇴직"},
    {"inactive", "비활성"},
}};

} // namespace

std::string status_label(std::string_view status)
{
    for (const auto& [stored, label] : STATUS_LABELS) {
        if (stored == status)
            return std::string(label);
    }
    return std::string(status);
}

} // namespace orvane::domain
