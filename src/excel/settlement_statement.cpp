#include "excel/settlement_statement.h"

#include "common/parallel.h"
#include "common/text.h"
#include "excel/common/output_files.h"
#include "excel/form_styles.h"
#include "platform/files.h"

#include <atomic>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace orvane::excel {

namespace {

constexpr std::uint32_t COLUMNS = 7;
constexpr std::array<double, COLUMNS> WIDTHS{28, 14, 14, 14, 14, 14, 14};
// A statement takes a millisecond or two to write and sync: a few at a time
// keep the workers evenly busy to the end.
constexpr std::size_t STATEMENTS_PER_TURN = 8;

std::string month_label(const domain::SettlementStatementRow& row, const domain::SettlementStatement& statement)
{
    if (row.year_month)
        return row.year_month->text();
    if (statement.opening_as_of_month)
        return "도입 전 누계 · " + statement.opening_as_of_month->text() + " 말";
    return "도입 전 누계";
}

std::string_view guidance(const domain::SettlementStatement& statement)
{
    if (statement.employment_balance == 0 && statement.industrial_balance == 0)
        return "현재 정산할 금액이 없습니다.";
    if (statement.employment_balance > 0 || statement.industrial_balance > 0)
        return "표시된 잔액은 아직 납부되지 않은 금액입니다. 담당자에게 확인하세요.";
    return "표시된 음수 금액은 초과 납부분입니다. 담당자에게 확인하세요.";
}

// A merged line across the sheet holding text.
void write_line(xlsx::NewSheet& sheet, std::uint32_t row, std::string_view text)
{
    sheet.merge(xlsx::CellRange{row, 1, row, COLUMNS}, std::string(text));
}

bool path_taken(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// unique_file_path's name, passing over those in `claimed` as well.
std::filesystem::path free_file_path(const std::filesystem::path& folder, std::string_view file_name,
                                     const std::set<std::filesystem::path>& claimed)
{
    const std::filesystem::path first = resolve_output_child(folder, file_name);
    if (!path_taken(first) && claimed.count(first) == 0)
        return first;
    // The last suffix only, as in "명세서.xlsx" -> "명세서" + ".xlsx"; a
    // leading dot starts a name, not a suffix.
    const std::size_t dot = file_name.rfind('.');
    const bool has_suffix = dot != std::string_view::npos && dot != 0 && dot + 1 != file_name.size();
    const std::string stem(has_suffix ? file_name.substr(0, dot) : file_name);
    const std::string suffix(has_suffix ? file_name.substr(dot) : std::string_view());
    for (std::uint64_t n = 2;; ++n) {
        const std::filesystem::path candidate = resolve_output_child(folder, stem + "_" + std::to_string(n) + suffix);
        if (!path_taken(candidate) && claimed.count(candidate) == 0)
            return candidate;
    }
}

} // namespace

xlsx::NewWorkbook settlement_statement_workbook(const domain::SettlementStatement& statement,
                                                std::string_view organization_name, const Date& issue_date)
{
    xlsx::NewWorkbook workbook;
    const FormFormats formats = add_form_formats(workbook, false);
    xlsx::NewSheet& sheet = workbook.add_sheet("정산명세서");
    for (std::uint32_t i = 0; i < COLUMNS; ++i)
        sheet.set_column(i + 1, WIDTHS[i]);

    put_form_title(sheet, COLUMNS, "보험료 정산 명세서", formats);
    std::uint32_t row = 2;
    const std::string organization = text::trim(organization_name);
    if (!organization.empty())
        write_line(sheet, row++, organization + " · 발행일 " + format_date(issue_date));
    write_line(sheet, row++,
               "성명 " + statement.name + " · 생년월일 " + statement.birth_date + " · 강좌 " + statement.course +
                   " · 재직 상태 " + statement.status);
    ++row; // an empty row before the table

    for (std::uint32_t i = 0; i < COLUMNS; ++i)
        sheet.set_text(row, i + 1, std::string(HEADERS[i]), formats.header);
    ++row;
    for (const auto& entry : statement.rows) {
        set_string_cell(sheet, row, 1, month_label(entry, statement));
        const std::array<std::int64_t, 6> values{
            entry.employment_deducted, entry.employment_paid, entry.employment_difference(),
            entry.industrial_deducted, entry.industrial_paid, entry.industrial_difference(),
        };
        for (std::uint32_t i = 0; i < values.size(); ++i)
            sheet.set_number(row, 2 + i, values[i], formats.money);
        ++row;
    }
    ++row; // an empty row before the total
    sheet.set_text(row, 1, "합계");
    sheet.set_number(row, 4, statement.employment_balance, formats.money);
    sheet.set_number(row, 7, statement.industrial_balance, formats.money);
    row += 2; // the total, then an empty row
    write_line(sheet, row, guidance(statement));
    return workbook;
}

void write_settlement_statement(const std::filesystem::path& output_path, const domain::SettlementStatement& statement,
                                std::string_view organization_name, const Date& issue_date)
{
    atomic_save_workbook(settlement_statement_workbook(statement, organization_name, issue_date), output_path);
}

std::size_t write_settlement_statements(const std::filesystem::path& folder,
                                        std::span<const domain::SettlementStatement> statements,
                                        std::string_view organization_name, const Date& issue_date, Progress& progress)
{
    const FolderSaves saves(folder);
    progress.set_total(statements.size());
    // The names are chosen in order before any is written, so that
    // namesakes get their suffixes in the order given, however the writes
    // interleave.
    std::vector<std::filesystem::path> paths;
    paths.reserve(statements.size());
    std::set<std::filesystem::path> claimed;
    for (const domain::SettlementStatement& statement : statements) {
        paths.push_back(free_file_path(folder, settlement_filename(statement.name, issue_date), claimed));
        claimed.insert(paths.back());
    }
    // Each write waits for its own sync; several at once let the disk take
    // them together.
    std::mutex claiming;
    std::atomic<std::size_t> written{0};
    for_each_index(
        statements.size(),
        [&](std::size_t i) {
            if (progress.cancelled())
                return;
            const xlsx::NewWorkbook workbook =
                settlement_statement_workbook(statements[i], organization_name, issue_date);
            for (std::filesystem::path path = paths[i];;) {
                try {
                    saves.save(workbook, path);
                    break;
                } catch (const platform::FileExistsError&) {
                    // Another program took the name since it was chosen.
                    const std::lock_guard lock(claiming);
                    path = free_file_path(folder, settlement_filename(statements[i].name, issue_date), claimed);
                    claimed.insert(path);
                }
            }
            written.fetch_add(1, std::memory_order_relaxed);
            progress.advance();
        },
        STATEMENTS_PER_TURN);
    saves.finish();
    return written.load();
}

std::string settlement_filename(std::string_view name, const Date& issue_date)
{
    return "보험료정산명세서_" + sanitize_filename_part(name, "강사") + "_" + format_date(issue_date) + ".xlsx";
}

std::filesystem::path unique_file_path(const std::filesystem::path& folder, std::string_view file_name)
{
    return free_file_path(folder, file_name, {});
}

} // namespace orvane::excel
