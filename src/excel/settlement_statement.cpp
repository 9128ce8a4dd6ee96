/*
 * Lays out one instructor's settlement statement on a single sheet and finds file names for it.
 * The sheet is written from top to bottom with a running row number, because the organisation line
 * is optional and the table's length varies. The names come from settlement_filename, and
 * unique_file_path then turns one into a path that is still free in the folder.
 */
#include "excel/settlement_statement.h"

#include "common/text.h"
#include "excel/common/output_files.h"
#include "excel/form_styles.h"

#include <system_error>

namespace orvane::excel {

namespace {

// Must equal the number of entries in HEADERS, which is indexed up to this count.
constexpr std::uint32_t COLUMNS = 7;
constexpr std::array<double, COLUMNS> WIDTHS{28, 14, 14, 14, 14, 14, 14};

// A row without a month stands for the time before the program took over; its label names the
// opening month if the statement has one.
std::string month_label(const domain::SettlementStatementRow& row, const domain::SettlementStatement& statement)
{
    if (row.year_month)
        return row.year_month->text();
    if (statement.opening_as_of_month)
        return "도입 전 누계 · " + statement.opening_as_of_month->text() + " 말";
    return "도입 전 누계";
}

// One positive balance is enough for the unpaid message, even beside a negative one: 5000 and
// -3000 give it. The last message is therefore left for statements with a negative balance and no
// positive one.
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

// Looks at the entry itself without following links, so a symbolic link whose target is gone still
// counts as taken.
bool path_taken(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

void write_settlement_statement(const std::filesystem::path& output_path, const domain::SettlementStatement& statement,
                                std::string_view organization_name, const Date& issue_date)
{
    xlsx::NewWorkbook workbook;
    const FormFormats formats = add_form_formats(workbook, false);
    xlsx::NewSheet& sheet = workbook.add_sheet("정산명세서");
    for (std::uint32_t i = 0; i < COLUMNS; ++i)
        sheet.set_column(i + 1, WIDTHS[i]);

    put_form_title(sheet, COLUMNS, "보험료 정산 명세서", formats);
    // With an organisation the headers land in row 5 and the data starts in row 6; without one
    // everything moves up by one row.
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
    // The balances go under the two difference columns, 4 and 7. They are taken from the
    // statement, not summed from the rows above.
    sheet.set_number(row, 4, statement.employment_balance, formats.money);
    sheet.set_number(row, 7, statement.industrial_balance, formats.money);
    row += 2; // the total, then an empty row
    write_line(sheet, row, guidance(statement));
    atomic_save_workbook(workbook, output_path);
}

std::string settlement_filename(std::string_view name, const Date& issue_date)
{
    return "보험료정산명세서_" + sanitize_filename_part(name, "강사") + "_" + format_date(issue_date) + ".xlsx";
}

// The name is not reserved. When several statements go to one folder, each must be saved before
// the next name is asked for, or two equal names get the same path.
std::filesystem::path unique_file_path(const std::filesystem::path& folder, std::string_view file_name)
{
    const std::filesystem::path first = resolve_output_child(folder, file_name);
    if (!path_taken(first))
        return first;
    // The last suffix only, as in "명세서.xlsx" -> "명세서" + ".xlsx"; a
    // leading dot starts a name, not a suffix.
    const std::size_t dot = file_name.rfind('.');
    // A dot at the very end starts no suffix either, so "a." is all stem. "a.b.xlsx" splits into
    // "a.b" and ".xlsx", giving "a.b_2.xlsx" as the first alternative.
    const bool has_suffix = dot != std::string_view::npos && dot != 0 && dot + 1 != file_name.size();
    const std::string stem(has_suffix ? file_name.substr(0, dot) : file_name);
    const std::string suffix(has_suffix ? file_name.substr(dot) : std::string_view());
    for (std::uint64_t n = 2;; ++n) {
        const std::filesystem::path candidate = resolve_output_child(folder, stem + "_" + std::to_string(n) + suffix);
        if (!path_taken(candidate))
            return candidate;
    }
}

} // namespace orvane::excel
