#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

using Date = std::chrono::year_month_day;

// "YYYY-MM-DD" with ASCII digits, years 1 to 9999.
std::string format_date(const Date& date);
// Accepts exactly "YYYY-MM-DD" with ASCII digits naming a real calendar day.
std::optional<Date> parse_date(std::string_view text);

std::optional<Date> make_date(int year, unsigned month, unsigned day);

// The local calendar day of the machine.
Date today_local();

// The machine's local date and time, to the second.
struct LocalDateTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
LocalDateTime now_local();
// The machine's local date and time of `instant`, to the second.
LocalDateTime local_date_time(std::chrono::system_clock::time_point instant);

} // namespace orvane
