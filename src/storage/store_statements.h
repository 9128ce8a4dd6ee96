#pragma once

// Statement shapes the register stores share.

#include "storage/sqlite.h"

#include <cstdint>
#include <string_view>

namespace orvane::storage {

// Runs constant SQL that returns no rows and whose one parameter ?1 is a row id.
inline void run_with_id(Connection& connection, std::string_view sql, std::int64_t id)
{
    auto statement = connection.prepare(sql);
    statement.bind(1, id);
    statement.run();
}

} // namespace orvane::storage
