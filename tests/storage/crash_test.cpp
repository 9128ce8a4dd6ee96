// A process killed in the middle of writing must leave a database that holds
// each transaction entirely or not at all.

#include "storage/repository.h"

#include "database_support.h"
#include "support/temp_dir.h"
#include "test_protector.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace orvane::storage {
namespace {

constexpr int ROWS_PER_TRANSACTION = 40000;

[[noreturn]] void write_until_killed(const InsuranceRepository& repository, int ready_pipe)
{
    try {
        bool signalled = false;
        for (;;) {
            WriteSession session = repository.write_session();
            Connection& connection = session;
            // A tiny page cache makes the uncommitted transaction spill
            // its pages into the WAL long before COMMIT.
            connection.execute("PRAGMA cache_size = 16");
            auto insert = connection.prepare(
                "INSERT INTO audit_events (event_type, entity_type, entity_id, occurred_at, detail_code) "
                "VALUES ('crash_probe', 'row', ?1, '2025-01-01T00:00:00+00:00', 'written')");
            for (int i = 0; i < ROWS_PER_TRANSACTION; ++i) {
                insert.reset();
                insert.bind(1, i).run();
                if (!signalled && i == ROWS_PER_TRANSACTION / 2) {
                    // Half of the first transaction is written and not committed.
                    const char byte = 1;
                    signalled = ::write(ready_pipe, &byte, 1) == 1;
                }
            }
            session.commit();
        }
    } catch (...) {
    }
    ::_exit(1);
}

TEST(CrashSafety, KilledWriterLeavesWholeTransactionsOnly)
{
    orvane::testing::TempDir dir;
    const InsuranceRepository repository(dir / "data.db", testing::reversible_protector());
    repository.initialize();

    // The first kill lands inside the first transaction; later ones at
    // arbitrary points of later transactions and their commits.
    for (const int delay_ms : {0, 37, 120, 260, 410}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            write_until_killed(repository, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself";

        auto connection = repository.connect();
        EXPECT_EQ(testing::query_text(connection, "SELECT integrity_check AS value FROM pragma_integrity_check"), "ok");
        const auto rows = testing::query_int(
            connection, "SELECT count(*) AS value FROM audit_events WHERE event_type = 'crash_probe'");
        EXPECT_EQ(rows % ROWS_PER_TRANSACTION, 0) << "after " << delay_ms << " ms";
        if (delay_ms == 0) {
            EXPECT_EQ(rows, 0);
        }
        connection.execute("DELETE FROM audit_events");
    }
}

} // namespace
} // namespace orvane::storage
