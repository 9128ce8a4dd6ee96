#pragma once

#include <string>
#include <string_view>

namespace orvane::domain {

// "재직", "퇴직" or "비활성" for the stored statuses; any other status reads
// as itself.
std::string status_label(std::string_view status);

} // namespace orvane::domain
