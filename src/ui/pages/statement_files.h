#pragma once

// What the dashboard and the history dialog share when they save statements:
// the organisation name printed on them, the save prompt with its suggested
// name, and the file filter of every workbook the pages write.

#include "common/dates.h"
#include "domain/settlement.h"
#include "ui/common/dialogs.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::storage {
class InsuranceRepository;
class ReadSession;
} // namespace orvane::storage

namespace orvane::ui {

inline constexpr const char* ORGANIZATION_NAME_SETTING = "organization_name";

QString excel_file_filter();

// The "organization_name" setting, empty when unset, read on the session
// that reads the statements it is printed on.
std::string organization_name(storage::ReadSession& session);

// One instructor's statement and the organisation name printed on it, read
// on one session.
struct StatementToSave {
    domain::SettlementStatement statement;
    std::string organization;
};
StatementToSave read_statement_to_save(const storage::InsuranceRepository& repository, std::int64_t instructor_id);

// The save prompt for one instructor's statement; absent when cancelled.
std::optional<std::filesystem::path> ask_statement_path(Dialogs& dialogs, QWidget* parent, std::string_view name,
                                                        const Date& issue_date);

} // namespace orvane::ui
