#pragma once

// Rows the program never writes on its own, written the one way tests
// need them: a closed month (the program reads closings but keeps no way to
// close a month yet) and a rule version of the test's choosing (the program
// writes only its own business rule).

#include "storage/repository.h"
#include "storage/sqlite.h"

#include <string>
#include <string_view>

namespace orvane::testing {

struct RuleVersionRow {
    std::string_view rule_type;
    std::string_view version;
    std::string_view effective_from_month;
    std::string_view parameters_json;
    std::string_view created_at;
};

// Closes `year_month`, with every figure of the closing 0.
inline void close_month(storage::Connection& connection, std::string_view year_month)
{
    connection
        .prepare("INSERT INTO monthly_closings (year_month, closed_at, report_generated, employment_notice_imported,"
                 " industrial_notice_imported, unmatched_count, unsettled_count, backup_completed)"
                 " VALUES (?1, ?2, 0, 0, 0, 0, 0, 0)")
        .bind(1, year_month)
        .bind(2, "2025-01-01T00:00:00+00:00")
        .run();
}

inline void insert_rule_version(storage::Connection& connection, const RuleVersionRow& row)
{
    connection
        .prepare("INSERT INTO rule_versions (rule_type, version, effective_from_month, parameters_json, created_at)"
                 " VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, row.rule_type)
        .bind(2, row.version)
        .bind(3, row.effective_from_month)
        .bind(4, row.parameters_json)
        .bind(5, row.created_at)
        .run();
}

} // namespace orvane::testing
