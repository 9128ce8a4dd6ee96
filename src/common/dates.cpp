/*
 * Turns calendar dates into ten-character text and back, and splits an instant into local date and
 * time. Parsing checks the shape, reads the digits, then leaves the calendar check to make_date,
 * which also bounds the year. The functions that read the clock go through local_date_time, so
 * they share one time-zone conversion.
 */
#include "common/dates.h"

#include <ctime>

namespace orvane {

namespace {

// `out` is written only when every character is a digit. Callers pass at most four, so the sum
// stays well inside an int.
bool read_digits(std::string_view s, int& out)
{
    int value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

void append_padded(std::string& out, int value, int width)
{
    // A field that fits its width, as every date's does, is written in place.
    int bound = 1;
    for (int i = 0; i < width; ++i)
        bound *= 10;
    if (value >= 0 && value < bound) {
        // The field is filled with zeros first, then the digits overwrite it from the right: 7 at
        // width 2 is "00", then "07", and 0 needs no digit at all.
        out.append(static_cast<std::size_t>(width), '0');
        for (std::size_t at = out.size(); value > 0; value /= 10)
            out[--at] = static_cast<char>('0' + value % 10);
        return;
    }
    // A value too wide for its field is written whole, never cut.
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    out += digits;
}

} // namespace

std::string format_date(const Date& date)
{
    std::string out;
    out.reserve(10);
    append_padded(out, static_cast<int>(date.year()), 4);
    out.push_back('-');
    append_padded(out, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    out.push_back('-');
    append_padded(out, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    return out;
}

std::optional<Date> make_date(int year, unsigned month, unsigned day)
{
    if (year < 1 || year > 9999)
        return std::nullopt;
    const Date date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    // Rejects days the month does not have: 2023-02-29 fails, 2024-02-29 passes.
    if (!date.ok())
        return std::nullopt;
    return date;
}

std::optional<Date> parse_date(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!read_digits(text.substr(0, 4), year) || !read_digits(text.substr(5, 2), month) ||
        !read_digits(text.substr(8, 2), day))
        return std::nullopt;
    return make_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

LocalDateTime local_date_time(std::chrono::system_clock::time_point instant)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(instant);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // std::tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 1 is February
    // 2024.
    const Date date{std::chrono::year{local.tm_year + 1900},
                    std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                    std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return LocalDateTime{date, local.tm_hour, local.tm_min, local.tm_sec};
}

LocalDateTime now_local()
{
    return local_date_time(std::chrono::system_clock::now());
}

Date today_local()
{
    return now_local().date;
}

} // namespace orvane
