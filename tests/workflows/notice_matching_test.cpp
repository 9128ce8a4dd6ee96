/*
 * Runs a matcher built from a small fixed list of instructors through a table of ledger number and
 * name pairs, then checks the text of each status. The ledger number is decisive when exactly one
 * instructor has it, and the name is consulted only when no instructor does. A name yields
 * candidates but never a matched id, even when just one instructor bears it.
 */
#include "workflows/notice_matching.h"

#include <gtest/gtest.h>

namespace orvane::workflows {
namespace {

using Ids = std::vector<std::int64_t>;

TEST(NoticeMatching, ProposesByLedgerNumberThenByExactName)
{
    // Listed out of id order on purpose: candidates must still come out ascending.
    const NoticeMatcher matcher({
        {.id = 9, .name = "김하나", .worker_ledger_no = "L-SHARED"},
        {.id = 2, .name = "이둘", .worker_ledger_no = "L-2"},
        {.id = 4, .name = "박셋", .worker_ledger_no = "L-SHARED"},
        {.id = 7, .name = "최동명", .worker_ledger_no = ""},
        {.id = 5, .name = "최동명", .worker_ledger_no = ""},
        {.id = 6, .name = "정혼자", .worker_ledger_no = ""},
    });

    struct Case {
        const char* ledger;
        std::optional<std::string> name;
        MatchStatus status;
        // Set only for LEDGER_EXACT; the other statuses leave it empty and at most offer
        // candidates.
        std::optional<std::int64_t> matched;
        Ids candidates;
    };
    // The first two rows pin the precedence: L-2 matches id 2 despite a different name, and
    // L-SHARED stays ambiguous between 4 and 9 although the name fits only 9.
    const Case cases[] = {
        {"L-2", "다른이름", MatchStatus::LEDGER_EXACT, 2, {2}},
        {"L-SHARED", "김하나", MatchStatus::AMBIGUOUS, std::nullopt, {4, 9}},
        {"L-NEW", "최동명", MatchStatus::DUPLICATE_NAME, std::nullopt, {5, 7}},
        {"L-NEW", "정혼자", MatchStatus::UNMATCHED, std::nullopt, {6}},
        {"L-NEW", "모르는이", MatchStatus::UNREGISTERED, std::nullopt, {}},
        {"L-NEW", std::nullopt, MatchStatus::UNREGISTERED, std::nullopt, {}},
        // Names are compared exactly: a trailing space or another form is another name.
        {"L-NEW", "정혼자 ", MatchStatus::UNREGISTERED, std::nullopt, {}},
        // An unknown number never matches an instructor whose number is empty.
        {"", "정혼자", MatchStatus::UNMATCHED, std::nullopt, {6}},
    };
    for (const Case& c : cases) {
        // Names the failing row in the output, since all cases share the same three expectations;
        // a missing name prints as "(none)".
        SCOPED_TRACE(std::string(c.ledger) + " / " + c.name.value_or("(none)"));
        const NoticeRowMatch match = matcher.match(c.ledger, c.name);
        EXPECT_EQ(match.status, c.status);
        EXPECT_EQ(match.matched_instructor_id, c.matched);
        EXPECT_EQ(match.candidate_instructor_ids, c.candidates);
    }
}

TEST(NoticeMatching, StatusTexts)
{
    // The texts are spelled out as literals, so renaming one in the implementation fails here.
    EXPECT_EQ(match_status_text(MatchStatus::LEDGER_EXACT), "ledger_exact");
    EXPECT_EQ(match_status_text(MatchStatus::AMBIGUOUS), "ambiguous");
    EXPECT_EQ(match_status_text(MatchStatus::DUPLICATE_NAME), "duplicate_name");
    EXPECT_EQ(match_status_text(MatchStatus::UNMATCHED), "unmatched");
    EXPECT_EQ(match_status_text(MatchStatus::UNREGISTERED), "unregistered");
}

} // namespace
} // namespace orvane::workflows
