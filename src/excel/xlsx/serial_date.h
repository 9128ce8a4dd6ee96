#pragma once

// Excel's serial day numbers in the 1900 date system, which counts the
// phantom 1900-02-29 (serial 60) so that serials from 61 on match the real
// calendar.

#include "common/dates.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::excel::xlsx {

constexpr std::int64_t MILLISECONDS_PER_DAY = 86'400'000;
// Days between the 1904 and the 1900 date systems' day zero.
constexpr double DATE_1904_OFFSET = 1462;

struct DateTime {
    Date date;
    std::int64_t milliseconds = 0; // time of day, 0 to one day less a millisecond
};

// The whole part n counts days from 1899-12-30 when n >= 60 or n < 0, from
// 1899-12-31 when 0 <= n < 60; the fraction is the time of day rounded to
// the millisecond, and a fraction that rounds to a whole day moves to the
// next date. Nullopt for a non-finite serial or a date outside years 1-9999.
std::optional<DateTime> serial_to_date_time(double serial);

// The inverse for dates from 1900-03-01 on (and the early serials' dates).
double date_time_to_serial(const Date& date, std::int64_t milliseconds);

// Time of day of a serial in [0, 1), rounded to the millisecond.
std::int64_t serial_time_of_day(double serial);

// "HH:MM:SS" of a time of day (milliseconds dropped).
std::string format_time_of_day(std::int64_t milliseconds);
// "YYYY-MM-DD HH:MM:SS".
std::string format_date_time(const DateTime& value);
// Python's form of a time span: "1 day, 2:03:04", "-1 day, 23:00:00", "0:30:00".
std::string format_duration(double days);

} // namespace orvane::excel::xlsx
