#pragma once

// Who the month's remuneration report lists: every instructor with a
// payment line in the month, the lines summed, with the register fields the
// agency form needs, the protected ones unprotected here.

#include "common/dates.h"
#include "domain/entities.h"
#include "domain/values.h"
#include "storage/crypto.h"
#include "storage/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::storage {

// One paid instructor of the month.
struct MonthlyReportSource {
    std::string name;
    std::string resident_number; // as stored
    domain::OccupationCode occupation_code = domain::OccupationCode::AFTER_SCHOOL_INSTRUCTOR;
    std::optional<Date> qualification_date; // always absent for 981
    domain::WonAmount gross_payment;        // the month's lines summed
    std::optional<std::int64_t> instructor_id;
    std::optional<Date> birth_date;

    friend bool operator==(const MonthlyReportSource&, const MonthlyReportSource&) = default;
};

// Whether sources carry the resident number: the report needs it, a
// preview of who it lists does not and leaves it empty.
enum class ResidentNumbers { included, left_out };

// By instructor id, whatever their status. A line of an instructor no
// longer in the register is "monthly_report_instructor_missing".
std::vector<MonthlyReportSource> read_monthly_report_sources(Connection& connection, const DataProtector& protector,
                                                             const domain::YearMonth& target, ResidentNumbers numbers);

} // namespace orvane::storage
