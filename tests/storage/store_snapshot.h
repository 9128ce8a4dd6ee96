#pragma once

// Every row of every table as text, so that a test can show a refused write
// left the whole database exactly as it was.

#include "storage/sqlite.h"

#include <map>
#include <string>
#include <vector>

namespace orvane::storage::testing {

using DatabaseSnapshot = std::map<std::string, std::vector<std::string>>;

DatabaseSnapshot snapshot_all_tables(Connection& connection);

} // namespace orvane::storage::testing
