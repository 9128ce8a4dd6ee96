#pragma once

// An operation's read: one connection opened at its top and closed when the
// operation ends, never kept beyond it (a restore replaces the file between
// two operations). Store calls take it where they take a connection, so a
// page reads through the stores and never holds a connection of its own.

#include "storage/sqlite.h"

#include <cstdint>
#include <utility>

namespace orvane::storage {

class ReadSession {
  public:
    explicit ReadSession(Connection connection) : connection_(std::move(connection)) {}

    // What the store calls read through.
    operator Connection&() { return connection_; }

    // Changes whenever another connection has committed since the session
    // last asked: whether rows read earlier still hold.
    std::int64_t data_version() { return connection_.data_version(); }

  private:
    Connection connection_;
};

} // namespace orvane::storage
