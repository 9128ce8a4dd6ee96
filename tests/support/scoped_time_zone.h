#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>
#include <optional>

namespace orvane::testing {

// Puts the process in the time zone `zone` (an IANA name such as
// "Asia/Seoul") for the guard's lifetime, and the former one back after.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (qEnvironmentVariableIsSet("TZ")) {
            former_ = qgetenv("TZ");
        }
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (former_) {
            qputenv("TZ", *former_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    std::optional<QByteArray> former_;
};

} // namespace orvane::testing
