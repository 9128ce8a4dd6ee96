#pragma once

// The program's one source of the time. Whatever depends on the date or
// the time (restore-point rotation, reminders, month boundaries) takes a
// TimeSource: the system clock in the program, any clock a test sets.

#include "common/dates.h"

#include <chrono>
#include <functional>

namespace orvane {

using SystemTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;
using TimeSource = std::function<SystemTime()>;

SystemTime system_time_now();

// The machine's local calendar day at `instant`.
Date local_date(SystemTime instant);

} // namespace orvane
