/*
 * Reads from the repository what one settlement statement needs and asks where its workbook goes;
 * writing the workbook is left to the caller.
 */
#include "ui/pages/statement_files.h"

#include "excel/settlement_statement.h"
#include "storage/repository.h"
#include "ui/common/path_text.h"
#include "ui/pages/page_widgets.h"
#include "workflows/settlement_statement.h"

#include <array>

namespace orvane::ui {

QString excel_file_filter()
{
    return QStringLiteral("Excel (*.xlsx)");
}

std::string organization_name(storage::ReadSession& session)
{
    return storage::InsuranceRepository::get_setting(session, ORGANIZATION_NAME_SETTING).value_or("");
}

StatementToSave read_statement_to_save(const storage::InsuranceRepository& repository, std::int64_t instructor_id)
{
    storage::ReadSession session = repository.read_session();
    const std::array<std::int64_t, 1> ids = {instructor_id};
    // Only one id goes in, so front() is its statement, and an empty result would leave front()
    // undefined. The braces evaluate left to right, so the statement is built before the name is
    // read, both on the one session.
    return {std::move(workflows::build_settlement_statements(repository, session, ids).front()),
            organization_name(session)};
}

std::optional<std::filesystem::path> ask_statement_path(Dialogs& dialogs, QWidget* parent, std::string_view name,
                                                        const Date& issue_date)
{
    const auto chosen = dialogs.save_file(parent, QStringLiteral("보험료 정산 명세서 저장"),
                                          qtext(excel::settlement_filename(name, issue_date)), excel_file_filter());
    if (!chosen) {
        return std::nullopt;
    }
    return path_from_text(*chosen);
}

} // namespace orvane::ui
