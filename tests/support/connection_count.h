#pragma once

// Counts the database connections the program opens while one is alive, so
// that a test can hold a user action to the one connection it should read
// through. It stands a counting file system of SQLite's in front of the
// default one: every connection opened meanwhile, on any thread, opens its
// main database file through it.

namespace orvane::testing {

class ConnectionCount {
  public:
    ConnectionCount();
    ~ConnectionCount();
    ConnectionCount(const ConnectionCount&) = delete;
    ConnectionCount& operator=(const ConnectionCount&) = delete;

    // Connections opened since the count began or was last taken; starts
    // counting again from zero.
    int take();

  private:
    int seen_;
};

} // namespace orvane::testing
