/*
 * Reads the system clock, cut to milliseconds, and reduces an instant to its local day.
 */
#include "common/clock.h"

namespace orvane {

SystemTime system_time_now()
{
    return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

Date local_date(SystemTime instant)
{
    return local_date_time(instant).date;
}

} // namespace orvane
