/*
 * Indexes the instructors once by ledger number and once by name, then answers rows from those two
 * maps. The ledger number is tried first, and the name counts only when nobody holds that number.
 * Results carry their own copy of the ids.
 */
#include "workflows/notice_matching.h"

#include <algorithm>

namespace orvane::workflows {

std::string_view match_status_text(MatchStatus status)
{
    switch (status) {
    case MatchStatus::LEDGER_EXACT:
        return "ledger_exact";
    case MatchStatus::AMBIGUOUS:
        return "ambiguous";
    case MatchStatus::DUPLICATE_NAME:
        return "duplicate_name";
    case MatchStatus::UNMATCHED:
        return "unmatched";
    case MatchStatus::UNREGISTERED:
        break;
    }
    return "unregistered";
}

NoticeMatcher::NoticeMatcher(const std::vector<MatchableInstructor>& instructors)
{
    for (const MatchableInstructor& instructor : instructors) {
        // An empty number must stay out of the index, or a row without one would be tied to an
        // instructor who has none either.
        if (!instructor.worker_ledger_no.empty()) {
            by_ledger_no_[instructor.worker_ledger_no].push_back(instructor.id);
        }
        by_name_[instructor.name].push_back(instructor.id);
    }
    for (Index* index : {&by_ledger_no_, &by_name_}) {
        for (auto& [key, ids] : *index) {
            std::sort(ids.begin(), ids.end());
        }
    }
}

const std::vector<std::int64_t>* NoticeMatcher::find(const Index& index, std::string_view key)
{
    // The pointer leads into the matcher's own map, so it is good only while the matcher lives.
    const auto found = index.find(std::string(key));
    return found == index.end() ? nullptr : &found->second;
}

NoticeRowMatch NoticeMatcher::match(std::string_view worker_ledger_no,
                                    const std::optional<std::string>& worker_name) const
{
    if (const auto* ids = find(by_ledger_no_, worker_ledger_no)) {
        if (ids->size() == 1) {
            return {MatchStatus::LEDGER_EXACT, ids->front(), *ids};
        }
        // Ids 3 and 8 sharing a number are both proposed; the name is not used to choose between
        // them.
        return {MatchStatus::AMBIGUOUS, std::nullopt, *ids};
    }
    // A row without a name looks up the empty name, which no instructor has.
    const auto* ids = find(by_name_, worker_name.value_or(std::string()));
    if (ids == nullptr) {
        return {MatchStatus::UNREGISTERED, std::nullopt, {}};
    }
    // Even a single namesake is just a candidate, and the matched id stays empty.
    return {ids->size() == 1 ? MatchStatus::UNMATCHED : MatchStatus::DUPLICATE_NAME, std::nullopt, *ids};
}

} // namespace orvane::workflows
