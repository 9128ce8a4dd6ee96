#pragma once

// An operation's write: one BEGIN IMMEDIATE transaction on a connection
// opened at the operation's top. `commit()` ends it with COMMIT; every
// other way out (an exception, an early return, a COMMIT that fails) rolls
// it back and closes the connection, which never outlives the operation.
// Store calls that write take a WriteSession, so nothing outside storage
// can write to the register except inside one; store calls that only read
// take the connection it converts to, as a ReadSession does.

#include "storage/sqlite.h"

#include <utility>

namespace orvane::storage {

class WriteSession {
  public:
    // Begins the transaction on `connection`.
    explicit WriteSession(Connection connection) : connection_(std::move(connection)), scope_(connection_) {}
    // The transaction holds the connection it began on, so a session stays
    // where it was made (returned from the repository by copy elision).
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;

    // What store calls read and write through.
    operator Connection&() { return connection_; }

    void commit() { scope_.commit(); }

  private:
    Connection connection_;
    TransactionScope scope_;
};

} // namespace orvane::storage
