#pragma once

// What the dashboard and the history dialog share when they save statements:
// the organisation name printed on them, the save prompt with its suggested
// name, and the file filter of every workbook the pages write.

#include "common/dates.h"
#include "ui/common/dialogs.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::storage {
class ReadSession;
}

namespace orvane::ui {

inline constexpr const char* ORGANIZATION_NAME_SETTING = "organization_name";

QString excel_file_filter();

// The "organization_name" setting, empty when unset, read on the session
// that reads the statements it is printed on.
std::string organization_name(storage::ReadSession& session);

// The save prompt for one instructor's statement; absent when cancelled.
std::optional<std::filesystem::path> ask_statement_path(Dialogs& dialogs, QWidget* parent, std::string_view name,
                                                        const Date& issue_date);

} // namespace orvane::ui
