#pragma once

// An operation's write: one BEGIN IMMEDIATE transaction on a connection
// opened at the operation's top. `commit()` ends it with COMMIT; every
// other way out (an exception, an early return, a COMMIT that fails) rolls
// it back and closes the connection, which never outlives the operation.
// Store calls that write take a WriteSession, so nothing outside storage
// can write to the register except inside one; store calls that only read
// take the connection it converts to, as a ReadSession does.
//
// The session carries the operation's time, read once from the
// repository's clock when it begins: every row the operation stamps (its
// audit events, created and updated times, the key check) carries that one
// time, so the rows of one operation agree, and a test that sets the clock
// finds it in them.

#include "storage/sqlite.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace orvane::storage {

class WriteSession {
  public:
    // Begins the transaction on `connection`; `now` is the operation's time
    // in the register's timestamp form.
    WriteSession(Connection connection, std::string now)
        : connection_(std::move(connection)), scope_(connection_), now_(std::move(now))
    {
    }
    // The transaction holds the connection it began on, so a session stays
    // where it was made (returned from the repository by copy elision).
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;

    // What store calls read and write through, only while the transaction
    // is open: a write after commit(), or after SQLite ended the
    // transaction on an error, would otherwise land outside it.
    operator Connection&()
    {
        if (!connection_.in_transaction())
            throw std::logic_error("write_session_not_open");
        return connection_;
    }

    // The operation's time, "2031-02-28T23:59:59+00:00".
    const std::string& now() const { return now_; }

    void commit() { scope_.commit(); }

  private:
    Connection connection_;
    TransactionScope scope_;
    std::string now_;
};

} // namespace orvane::storage
