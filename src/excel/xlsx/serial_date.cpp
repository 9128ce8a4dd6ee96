/*
 * Converts between Excel day serials and calendar dates with a time of day in whole milliseconds,
 * and formats both as text. Days are counted from one epoch that fits serials from 61 on, and both
 * directions shift the early 1900 serials by a day. The fraction is rounded to milliseconds before
 * anything is split, so a carry into the next day is settled in one place.
 */
#include "excel/xlsx/serial_date.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace orvane::excel::xlsx {

namespace {

using std::chrono::days;
using std::chrono::sys_days;

// Serial 61 lands on 1900-03-01 from here: 2 days reach 1900-01-01 and 59 more pass January and
// February.
constexpr auto EPOCH = std::chrono::year{1899} / 12 / 30;

std::string two_digits(std::int64_t value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(value));
    return buffer;
}

std::string clock_text(std::int64_t seconds, bool pad_hours)
{
    const std::int64_t hours = seconds / 3600;
    const std::int64_t minutes = seconds / 60 % 60;
    return (pad_hours ? two_digits(hours) : std::to_string(hours)) + ":" + two_digits(minutes) + ":" +
           two_digits(seconds % 60);
}

} // namespace

std::optional<DateTime> serial_to_date_time(double serial)
{
    // Years 1 to 9999 lie well inside this window; anything beyond it could
    // not be turned into a day count safely.
    if (!std::isfinite(serial) || serial < -700'000 || serial > 3'000'000)
        return std::nullopt;
    const double whole = std::floor(serial);
    auto day_number = static_cast<std::int64_t>(whole);
    std::int64_t milliseconds = std::llround((serial - whole) * static_cast<double>(MILLISECONDS_PER_DAY));
    if (milliseconds >= MILLISECONDS_PER_DAY) {
        milliseconds -= MILLISECONDS_PER_DAY;
        ++day_number;
    }
    // Tests `whole`, not the carried day_number: a serial a hair under 60 carries to 60, still
    // gets the extra day and so gives 1900-03-01, the day after serial 59's 1900-02-28.
    const std::int64_t offset = (whole >= 0 && whole < 60) ? 1 : 0;
    const std::chrono::year_month_day date{sys_days{EPOCH} + days{day_number + offset}};
    if (!date.ok() || static_cast<int>(date.year()) < 1 || static_cast<int>(date.year()) > 9999)
        return std::nullopt;
    return DateTime{date, milliseconds};
}

double date_time_to_serial(const Date& date, std::int64_t milliseconds)
{
    auto day_number = (sys_days{date} - sys_days{EPOCH}).count();
    // 1900-01-01 is 2 days past EPOCH and becomes serial 1; 1900-02-28 is 60 days past and becomes
    // 59.
    if (day_number < 61 && day_number > 0)
        --day_number;
    return static_cast<double>(day_number) +
           static_cast<double>(milliseconds) / static_cast<double>(MILLISECONDS_PER_DAY);
}

std::int64_t serial_time_of_day(double serial)
{
    const double whole = std::floor(serial);
    // The remainder turns a fraction that rounds up to a full day into midnight, 0.
    return std::llround((serial - whole) * static_cast<double>(MILLISECONDS_PER_DAY)) % MILLISECONDS_PER_DAY;
}

std::string format_time_of_day(std::int64_t milliseconds)
{
    return clock_text(milliseconds / 1000, true);
}

std::string format_date_time(const DateTime& value)
{
    return format_date(value.date) + " " + format_time_of_day(value.milliseconds);
}

std::string format_duration(double days_value)
{
    if (!std::isfinite(days_value))
        return "nan";
    const std::int64_t total_ms = std::llround(days_value * static_cast<double>(MILLISECONDS_PER_DAY));
    std::int64_t day_count = total_ms / MILLISECONDS_PER_DAY;
    std::int64_t rest = total_ms % MILLISECONDS_PER_DAY;
    // Division truncates toward zero, so a negative span borrows a day: minus one hour gives 0
    // days and -3,600,000 ms, then -1 day and 82,800,000 ms, "-1 day, 23:00:00".
    if (rest < 0) {
        rest += MILLISECONDS_PER_DAY;
        --day_count;
    }
    std::string text;
    if (day_count != 0)
        text = std::to_string(day_count) + (day_count == 1 || day_count == -1 ? " day, " : " days, ");
    return text + clock_text(rest / 1000, false);
}

} // namespace orvane::excel::xlsx
