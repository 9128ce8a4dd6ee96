#include "workflows/monthly_check.h"

#include <span>

namespace orvane::workflows {

namespace {

std::string_view text_of(std::span<const LabelledCode> table, std::string_view code)
{
    for (const LabelledCode& entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return {};
}

}  // namespace

std::string_view severity_label(std::string_view severity)
{
    return text_of(SEVERITY_LABELS, severity);
}

std::string_view finding_label(std::string_view code)
{
    return text_of(FINDING_LABELS, code);
}

std::string_view finding_detail(std::string_view code)
{
    return text_of(FINDING_DETAILS, code);
}

}  // namespace orvane::workflows
