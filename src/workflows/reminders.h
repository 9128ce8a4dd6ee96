#pragma once

// The filings the school owes the agency, from today's date and the register:
// employment-insurance acquisition and loss for after-school instructors,
// and last month's remuneration report until the user marks it done.

#include "common/dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
class ReadSession;
} // namespace orvane::storage

namespace orvane::workflows {

inline constexpr std::string_view KIND_ACQUISITION = "acquisition";
inline constexpr std::string_view KIND_LOSS = "loss";
inline constexpr std::string_view KIND_MONTHLY_REPORT = "monthly_report";

struct Reminder {
    std::string kind;
    std::string title;
    std::string detail;
    std::optional<std::int64_t> instructor_id;
    std::optional<std::string> year_month; // "YYYY-MM"

    friend bool operator==(const Reminder&, const Reminder&) = default;
};

// Instructor reminders in ascending id, then the monthly-report reminder.
std::vector<Reminder> collect_reminders(const storage::InsuranceRepository& repository, const Date& today);
// The same on a read session the caller holds.
std::vector<Reminder> collect_reminders(const storage::InsuranceRepository& repository, storage::ReadSession& session,
                                        const Date& today);

} // namespace orvane::workflows
