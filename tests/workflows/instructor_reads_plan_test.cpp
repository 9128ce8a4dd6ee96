// Reading one instructor's ledger must cost the same in a register of ten
// instructors as in one of thousands: every statement that the
// per-instructor reads run is planned onto an index, never a walk of a
// ledger table.

#include "ledger_fixture.h"
#include "storage/ledger_queries.h"
#include "workflows/balances.h"
#include "workflows/settlement_statement.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::workflows {
namespace {

using testing::LedgerTest;

// The SQL of every statement run on any connection opened while a
// recording is alive; the repository opens its own connections, so the
// recorder hooks every new one.
class StatementRecorder {
  public:
    StatementRecorder()
    {
        recording_ = &sql_;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&StatementRecorder::attach));
    }
    ~StatementRecorder()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&StatementRecorder::attach));
        recording_ = nullptr;
    }
    StatementRecorder(const StatementRecorder&) = delete;
    StatementRecorder& operator=(const StatementRecorder&) = delete;

    const std::vector<std::string>& sql() const { return sql_; }

  private:
    static int attach(sqlite3* db, const char**, const void*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &StatementRecorder::record, nullptr);
        return SQLITE_OK;
    }
    static int record(unsigned, void*, void* statement, void*)
    {
        if (recording_ != nullptr)
            recording_->push_back(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    }

    static inline std::vector<std::string>* recording_ = nullptr;
    std::vector<std::string> sql_;
};

const char* const LEDGER_TABLES[] = {"monthly_payments", "employment_notices", "industrial_notices",
                                     "manual_insurance_payments"};

bool reads_a_ledger_table(const std::string& sql)
{
    for (const char* table : LEDGER_TABLES) {
        if (sql.find(table) != std::string::npos)
            return true;
    }
    return false;
}

class InstructorReadsPlan : public LedgerTest {
  protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            const std::int64_t id = add_instructor("강사" + std::to_string(i));
            opening(id, "2024-02", 100, -100);
            pay(id, "2024-03", 1000, 500);
            pay(id, "2024-04", 1000, 500);
            manual(id, "2024-03", InsuranceType::EMPLOYMENT, "payment", 100);
            add_batch(InsuranceType::EMPLOYMENT, "2024-0" + std::to_string(3 + i), {{id, 900}});
            add_batch(InsuranceType::INDUSTRIAL, "2024-0" + std::to_string(3 + i), {{id, 400}});
            instructor_ = id;
        }
    }

    // The plan lines of every ledger statement `read` ran that walk a table
    // or an index whole, each with its statement.
    std::vector<std::string> full_walks(const std::function<void()>& read)
    {
        std::vector<std::string> recorded;
        {
            const StatementRecorder recorder;
            read();
            recorded = recorder.sql();
        }
        std::vector<std::string> walks;
        int planned = 0;
        storage::Connection connection = repo().connect();
        for (const std::string& sql : recorded) {
            if (!reads_a_ledger_table(sql))
                continue;
            ++planned;
            auto plan = connection.prepare("EXPLAIN QUERY PLAN " + sql);
            while (plan.step()) {
                const std::string detail = plan.column_text("detail");
                if (detail.starts_with("SCAN") && detail != "SCAN CONSTANT ROW")
                    walks.push_back(detail + "  in  " + sql);
            }
        }
        EXPECT_GT(planned, 0) << "the read ran no ledger statement";
        return walks;
    }

    std::int64_t instructor_ = 0;
};

TEST_F(InstructorReadsPlan, EveryPerInstructorReadSearchesAnIndex)
{
    const std::vector<std::int64_t> one = {instructor_};
    const std::pair<const char*, std::function<void()>> reads[] = {
        {"history", [&] { list_instructor_insurance_history(repo(), instructor_); }},
        {"statement", [&] { build_settlement_statements(repo(), one); }},
        {"figures by month",
         [&] {
             storage::Connection connection = repo().connect();
             storage::ledger_figures_by_month(connection, instructor_);
         }},
        {"insurance history check", [&] { repo().has_insurance_history(instructor_); }},
        {"insurance history checks", [&] { repo().have_insurance_history(one); }},
        {"delete impact", [&] { repo().instructor_delete_impact(instructor_); }},
        {"one month's payment", [&] { repo().get_monthly_payment(instructor_, testing::month("2024-03")); }},
    };
    for (const auto& [name, read] : reads) {
        for (const std::string& walk : full_walks(read))
            ADD_FAILURE() << name << ": " << walk;
    }
}

} // namespace
} // namespace orvane::workflows
