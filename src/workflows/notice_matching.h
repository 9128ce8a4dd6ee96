#pragma once

// How a notice row is tied to a registered instructor: by the worker-ledger
// number of the insurance when exactly one instructor holds it, otherwise
// only proposed (by ledger number or by name) for the user to decide.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvane::workflows {

enum class MatchStatus { LEDGER_EXACT, AMBIGUOUS, DUPLICATE_NAME, UNMATCHED, UNREGISTERED };

// "ledger_exact", "ambiguous", "duplicate_name", "unmatched", "unregistered".
std::string_view match_status_text(MatchStatus status);

// The parts of an instructor that matching looks at; the ledger number is
// the one of the insurance being imported ("" while not yet known).
struct MatchableInstructor {
    std::int64_t id = 0;
    std::string name;
    std::string worker_ledger_no;
};

struct NoticeRowMatch {
    MatchStatus status = MatchStatus::UNREGISTERED;
    std::optional<std::int64_t> matched_instructor_id;
    std::vector<std::int64_t> candidate_instructor_ids; // ascending
};

class NoticeMatcher {
  public:
    explicit NoticeMatcher(const std::vector<MatchableInstructor>& instructors);

    // Names are compared exactly as stored: the agency writes them as the
    // school registered them, and a loose comparison would propose strangers.
    NoticeRowMatch match(std::string_view worker_ledger_no, const std::optional<std::string>& worker_name) const;

  private:
    using Index = std::unordered_map<std::string, std::vector<std::int64_t>>;
    static const std::vector<std::int64_t>* find(const Index& index, std::string_view key);

    Index by_ledger_no_;
    Index by_name_;
};

} // namespace orvane::workflows
