/*
 * Checks the settlement statements built from a ledger: their rows and order, the requests they
 * refuse, and their closing balances. The tests book openings, deductions, notices and manual
 * entries through the ledger fixture, then read statements in one call or in batches within one
 * read session. Two rules run through them: the differences of the rows add up to the balances,
 * and a statement does not depend on which others are read with it. The last test needs no
 * register and picks out balances that are still open.
 */
#include "workflows/settlement_statement.h"

#include "ledger_fixture.h"

#include <algorithm>
#include <random>

namespace orvane::workflows {
namespace {

using testing::LedgerTest;
using testing::month;
constexpr auto EMPLOYMENT = InsuranceType::EMPLOYMENT;
constexpr auto INDUSTRIAL = InsuranceType::INDUSTRIAL;

class SettlementStatementTest : public LedgerTest {
  protected:
    static void expect_invariant(const SettlementStatement& statement)
    {
        // The two insurances are summed apart, so an error in one cannot be hidden by the opposite
        // error in the other. A statement without rows must have two zero balances.
        std::int64_t employment = 0;
        std::int64_t industrial = 0;
        for (const auto& row : statement.rows) {
            employment += row.employment_difference();
            industrial += row.industrial_difference();
        }
        EXPECT_EQ(employment, statement.employment_balance) << statement.instructor_id;
        EXPECT_EQ(industrial, statement.industrial_balance) << statement.instructor_id;
    }
};

TEST_F(SettlementStatementTest, OpeningRowFirstThenMonthsOldestFirst)
{
    const auto id = add_instructor("한결");
    opening(id, "2024-02", -3000, 1500);
    pay(id, "2024-03", 1000, 500);
    pay(id, "2024-05", 1000, 500);
    add_batch(EMPLOYMENT, "2024-03", {{id, 900}});
    // The update has no WHERE clause; this register holds just the one instructor.
    execute("UPDATE instructors SET status = 'ended', contract_end = '2024-12-31'");

    const auto statements = build_settlement_statements(repo(), std::vector<std::int64_t>{id});
    ASSERT_EQ(statements.size(), 1u);
    const auto& statement = statements[0];
    EXPECT_EQ(statement.name, "한결");
    EXPECT_EQ(statement.birth_date, "1990-01-01");
    EXPECT_EQ(statement.status, "퇴직");
    EXPECT_EQ(statement.opening_as_of_month, month("2024-02"));
    ASSERT_EQ(statement.rows.size(), 3u);
    // The opening row carries no month. Its signed balances are split by sign: -3000 shows as 3000
    // paid and nothing deducted, 1500 as 1500 deducted and nothing paid.
    EXPECT_FALSE(statement.rows[0].year_month);
    EXPECT_EQ(statement.rows[0].employment_deducted, 0);
    EXPECT_EQ(statement.rows[0].employment_paid, 3000);
    EXPECT_EQ(statement.rows[0].industrial_deducted, 1500);
    EXPECT_EQ(statement.rows[0].industrial_paid, 0);
    EXPECT_EQ(statement.rows[1].year_month, month("2024-03"));
    EXPECT_EQ(statement.rows[1].employment_paid, 900);
    // April has no entries and so gets no row; May follows March directly.
    EXPECT_EQ(statement.rows[2].year_month, month("2024-05"));
    // The opening -3000, then March with 1000 deducted less 900 paid, then May with 1000 and no
    // notice, give -1900.
    EXPECT_EQ(statement.employment_balance, -3000 + 100 + 1000);
    EXPECT_EQ(statement.industrial_balance, 1500 + 500 + 500);
    expect_invariant(statement);
}

TEST_F(SettlementStatementTest, OrderUnknownIdsAndNoIds)
{
    const auto a = add_instructor("가");
    const auto b = add_instructor("나");
    // The ids are asked for against the order they were added in, which shows that the result
    // follows the request.
    const auto statements = build_settlement_statements(repo(), std::vector<std::int64_t>{b, a});
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].instructor_id, b);
    EXPECT_EQ(statements[1].instructor_id, a);
    EXPECT_TRUE(statements[0].rows.empty());
    EXPECT_FALSE(statements[0].opening_as_of_month);
    EXPECT_EQ(statements[0].status, "재직");

    // One unknown id fails the whole request, even next to a known one.
    EXPECT_CODE(build_settlement_statements(repo(), std::vector<std::int64_t>{a, 999}), "instructor_not_found");
    EXPECT_CODE(build_settlement_statements(repo(), std::vector<std::int64_t>{}), "statement_instructor_required");
}

TEST_F(SettlementStatementTest, InvariantOverAGeneratedRegister)
{
    // The fixed seed repeats the same register from run to run with one standard library; the
    // distribution and the shuffle may give other values with another.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<std::int64_t> amount(0, 50'000);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 12; ++i)
        ids.push_back(add_instructor("강사" + std::to_string(i)));
    // Every third instructor gets an opening balance, between -25,000 and 25,000, so both signs
    // can occur.
    for (std::size_t i = 0; i < ids.size(); i += 3)
        opening(ids[i], "2024-12", amount(random) - 25'000, amount(random) - 25'000);
    for (const char* ym : {"2025-01", "2025-02", "2025-03"}) {
        std::vector<testing::StoredNoticeRow> employment;
        std::vector<testing::StoredNoticeRow> industrial;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // ym[6] is the month's last digit as a character code. For January it is 49, so i = 3,
            // 7 and 11 go unpaid, for February 2, 6 and 10, for March 1, 5 and 9. They still get
            // notices, which gives months with payments to the insurer but no deduction.
            if ((i + ym[6]) % 4 != 0)
                pay(ids[i], ym, amount(random), amount(random));
            employment.push_back({ids[i], amount(random)});
            industrial.push_back({ids[i], amount(random), i % 5 == 0 ? std::optional(amount(random)) : std::nullopt});
        }
        add_batch(EMPLOYMENT, ym, employment);
        add_batch(INDUSTRIAL, ym, industrial);
        // Here the digit is turned into a number: instructors 1, 2 and 3 get the manual entry of
        // January, February and March.
        manual(ids[static_cast<std::size_t>(ym[6] - '0')], ym, INDUSTRIAL, "personal_return", amount(random));
    }
    // Read together in one pass, or a few at a time in an order that makes
    // each batch's stretch of the register hold others' rows too, each
    // statement is the one read by itself.
    std::vector<std::int64_t> shuffled = ids;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    std::vector<SettlementStatement> in_batches;
    storage::ReadSession session = repo().read_session();
    // Twelve ids in batches of five come as 5, 5 and 2; the empty batch after them ends the loop.
    SettlementStatementBatches batches(repo(), session, shuffled, 5);
    EXPECT_EQ(batches.total(), ids.size());
    for (auto batch = batches.next(); !batch.empty(); batch = batches.next()) {
        EXPECT_LE(batch.size(), 5u);
        in_batches.insert(in_batches.end(), batch.begin(), batch.end());
    }
    ASSERT_EQ(in_batches.size(), shuffled.size());
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
        const std::vector<std::int64_t> one{shuffled[i]};
        EXPECT_EQ(in_batches[i], build_settlement_statements(repo(), one).front()) << shuffled[i];
    }
    for (const auto& statement : build_settlement_statements(repo(), ids)) {
        expect_invariant(statement);
        const std::vector<std::int64_t> one{statement.instructor_id};
        EXPECT_EQ(build_settlement_statements(repo(), one).front(), statement) << statement.instructor_id;
    }
}

TEST(OutstandingBalances, EachBalanceCountsByItself)
{
    std::vector<InstructorBalance> balances(3);
    // Instructor 7 nets to zero over both insurances, +100 and -100, and still counts. Instructor
    // 3 has nothing open and is left out. The result keeps the order of the input, 7 before 5, and
    // is not sorted by id.
    balances[0] = {.instructor_id = 7, .employment_deducted = 100, .industrial_paid = 100};
    balances[1] = {.instructor_id = 3};
    balances[2] = {.instructor_id = 5, .industrial_deducted = 1};
    EXPECT_EQ(instructors_with_outstanding_balance(balances), (std::vector<std::int64_t>{7, 5}));
}

} // namespace
} // namespace orvane::workflows
