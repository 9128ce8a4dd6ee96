#pragma once

// The register as an earlier release created and upgraded it: the tables,
// indexes and triggers that each schema version had, written by hand in that
// release's own spelling (another spacing, letter case and quoting, `<>`
// where this build has `IS NOT`, `!=` and `==`, text keys without NOT NULL,
// comments), with the same meaning as this build's.

#include <string>
#include <vector>

namespace orvane::testing {

// The statements that take an empty database to `version` (1 to 8) as that
// release did, step by step, header values and the metadata row included.
std::vector<std::string> earlier_release_schema(int version);

// A few rows of every table that `version` has, valid under its checks;
// instructors 11 and 12 carry placeholder protected fields.
std::vector<std::string> earlier_release_rows(int version);

} // namespace orvane::testing
