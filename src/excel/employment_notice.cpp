/*
 * Turns an employment notice workbook into typed rows and the totals its total row declares. The
 * field names are the key that joins the tables here: headers in rows 1 and 2 are translated to
 * names, names to sheet columns, and names to the amounts that get summed. Columns are therefore
 * found by header and not by position. parse_employment_notice runs the steps in order: load,
 * refuse the wrong notice, check the size, map the headers, then hand the row parser to the shared
 * scan, which also compares the sums with the declared totals.
 */
#include "excel/employment_notice.h"

#include "excel/common/safe_workbook.h"
#include "excel/notice_sheet.h"

namespace orvane::excel {

namespace {

using Row = EmploymentNoticeRow;
using Field = NoticeField<Row>;
using K = NoticeFieldKind;

// Rows 1 and 2 are headers, so the scan passes over stored rows numbered below 3.
constexpr std::uint32_t FIRST_DATA_ROW = 3;
// One column for each entry of FIELDS. It is a lower bound only: a wider sheet passes, and
// read_headers ignores columns whose headers it does not know.
constexpr std::uint32_t MIN_COLUMNS = 26;

// The kind decides which member pointer parse_notice_field follows, and it does so without a null
// check. Integers use the first pointer, required text and identifiers the second, optional text
// and dates the third, which is why some entries carry nullptr placeholders. A changed kind needs
// its pointer moved to the matching place.
const std::array<Field, 26> FIELDS{{
    {"sequence", K::integer, &Row::sequence},
    {"worker_type", K::required_text, nullptr, &Row::worker_type},
    {"worker_name", K::optional_text, nullptr, nullptr, &Row::worker_name},
    {"birth_date", K::birth_date, nullptr, nullptr, &Row::birth_date},
    {"worker_ledger_no", K::identifier, nullptr, &Row::worker_ledger_no},
    {"employment_date", K::date, nullptr, nullptr, &Row::employment_date},
    {"employment_end_date", K::date, nullptr, nullptr, &Row::employment_end_date},
    {"leave_monthly_average", K::integer, &Row::leave_monthly_average},
    {"monthly_average_remuneration", K::integer, &Row::monthly_average_remuneration},
    {"assessed_worker_unemployment", K::integer, &Row::assessed_worker_unemployment},
    {"assessed_employer_unemployment", K::integer, &Row::assessed_employer_unemployment},
    {"assessed_employer_stability_training", K::integer, &Row::assessed_employer_stability_training},
    {"assessed_total", K::integer, &Row::assessed_total},
    {"reassessed_worker_unemployment", K::integer, &Row::reassessed_worker_unemployment},
    {"reassessed_employer_unemployment", K::integer, &Row::reassessed_employer_unemployment},
    {"reassessed_employer_stability_training", K::integer, &Row::reassessed_employer_stability_training},
    {"reassessed_total", K::integer, &Row::reassessed_total},
    {"settlement_remuneration_total", K::integer, &Row::settlement_remuneration_total},
    {"settlement_worker_unemployment", K::integer, &Row::settlement_worker_unemployment},
    {"settlement_employer_unemployment", K::integer, &Row::settlement_employer_unemployment},
    {"settlement_employer_stability_training", K::integer, &Row::settlement_employer_stability_training},
    {"settlement_total", K::integer, &Row::settlement_total},
    {"insurance_worker_unemployment", K::integer, &Row::insurance_worker_unemployment},
    {"insurance_employer_unemployment", K::integer, &Row::insurance_employer_unemployment},
    {"insurance_employer_stability_training", K::integer, &Row::insurance_employer_stability_training},
    {"insurance_total", K::integer, &Row::insurance_total},
}};

// Normalised row-1 headers of the columns that stand alone.
const std::array<std::pair<std::string_view, std::string_view>, 10> BASE_HEADERS{{
    {"순번", "sequence"},
    {"근로자구분", "worker_type"},
    {"근로자명", "worker_name"},
    {"생년월일", "birth_date"},
    {"근로자원부번호", "worker_ledger_no"},
    {"고용일", "employment_date"},
    {"고용종료일", "employment_end_date"},
    {"휴직자월평", "leave_monthly_average"},
    {"월평균보수금액", "monthly_average_remuneration"},
    {"정산보수총액", "settlement_remuneration_total"},
}};

// Premium columns: a group header in row 1 over four sub headers in row 2.
const std::array<std::pair<std::string_view, std::string_view>, 4> GROUP_HEADERS{{
    {"산정보험료해당월1", "assessed"},
    {"재산정보험료해당년도2", "reassessed"},
    {"정산보험료3", "settlement"},
    {"보험료합계1+2+3", "insurance"},
}};

// The second half of a premium field's name. "assessed" and "worker_unemployment" join with an
// underscore into "assessed_worker_unemployment". Four groups times four shares give 16 names,
// which with the 10 stand-alone headers make up the 26 entries of FIELDS.
const std::array<std::pair<std::string_view, std::string_view>, 4> SUB_HEADERS{{
    {"근로자실업급여보험료", "worker_unemployment"},
    {"사업주실업급여보험료", "employer_unemployment"},
    {"사업주고안직능보험료", "employer_stability_training"},
    {"합계", "total"},
}};

// Exact comparison, so the key must already have gone through normalize_header. The returned view
// points into the table's string literals and stays valid after the call.
template <std::size_t N>
std::optional<std::string_view> lookup(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                                       std::string_view key)
{
    for (const auto& [text, name] : table)
        if (text == key)
            return name;
    return std::nullopt;
}

// Row 1's value of the column, or, where that cell is empty, the value of
// the first cell of a merged range lying wholly in row 1 over the column.
xlsx::CellValue top_header(const xlsx::Sheet& sheet, std::uint32_t column)
{
    xlsx::CellValue value = sheet.value(1, column);
    if (!value.is_empty())
        return value;
    // A merged header keeps its text in the range's first cell, so the other columns under it read
    // as empty. With row 1 merged over columns 10 to 13, column 12 takes the value of column 10.
    for (const xlsx::CellRange& range : sheet.merged_ranges())
        if (range.first_row == 1 && range.last_row == 1 && range.contains(1, column))
            return sheet.value(range.first_row, range.first_column);
    return {};
}

// Columns with no known header are left out without an error; a field that ends up with no column
// comes to light later, in field_columns. Repeated headers are all kept in the list, so
// unique_header_map gets to see them.
HeaderMap read_headers(const xlsx::Sheet& sheet)
{
    std::vector<std::pair<std::string, std::uint32_t>> pairs;
    for (std::uint32_t column = 1; column <= sheet.max_column(); ++column) {
        const std::string top = normalize_header(top_header(sheet, column));
        // A stand-alone header settles the column by itself, and row 2 is not consulted for it.
        if (const auto base = lookup(BASE_HEADERS, top)) {
            pairs.emplace_back(std::string(*base), column);
            continue;
        }
        const auto prefix = lookup(GROUP_HEADERS, top);
        if (!prefix)
            continue;
        // The sub header alone would be ambiguous, since "합계" and the three shares stand under
        // each of the four groups. Only the pair of group and share names a field.
        if (const auto suffix = lookup(SUB_HEADERS, normalize_header(sheet.value(2, column))))
            pairs.emplace_back(std::string(*prefix) + "_" + std::string(*suffix), column);
    }
    return unique_header_map(pairs);
}

// Pairs each amount name with its member pointer from FIELDS, in FIELDS order. The spelling must
// be the same in both tables, because a name without a match adds nothing to the result and its
// total would then go unread.
std::vector<AmountField<Row>> amount_fields()
{
    std::vector<AmountField<Row>> fields;
    for (const Field& field : FIELDS)
        for (const std::string_view name : EMPLOYMENT_AMOUNT_FIELDS)
            if (field.name == name)
                fields.push_back({field.name, field.integer});
    return fields;
}

} // namespace

// Two remuneration sums and the 16 premium columns. The fields sequence and leave_monthly_average
// are integers too but are not listed, so no total is read or compared for them.
const std::array<std::string_view, 18> EMPLOYMENT_AMOUNT_FIELDS{
    "monthly_average_remuneration",
    "assessed_worker_unemployment",
    "assessed_employer_unemployment",
    "assessed_employer_stability_training",
    "assessed_total",
    "reassessed_worker_unemployment",
    "reassessed_employer_unemployment",
    "reassessed_employer_stability_training",
    "reassessed_total",
    "settlement_remuneration_total",
    "settlement_worker_unemployment",
    "settlement_employer_unemployment",
    "settlement_employer_stability_training",
    "settlement_total",
    "insurance_worker_unemployment",
    "insurance_employer_unemployment",
    "insurance_employer_stability_training",
    "insurance_total",
};

EmploymentNotice parse_employment_notice(const std::filesystem::path& path)
{
    // The sheet below is a reference into this workbook, which therefore has to live until the
    // scan is done.
    const xlsx::Workbook workbook = load_safe_workbook(path);
    const xlsx::Sheet& sheet = require_single_sheet(workbook);
    // Comes before the size check because an industrial notice may have just 14 columns and would
    // otherwise be reported as a changed layout instead of the wrong notice.
    if (has_industrial_headers(sheet))
        throw ExcelFormatError("employment_notice_looks_industrial");
    if (sheet.max_row() < FIRST_DATA_ROW || sheet.max_column() < MIN_COLUMNS)
        throw ExcelFormatError("employment_header_structure_changed");
    const HeaderMap headers = read_headers(sheet);
    // columns[i] is the 1-based sheet column of FIELDS[i]; the row parser relies on the two
    // sharing one order.
    const std::vector<std::uint32_t> columns = field_columns<Row>(headers, FIELDS);
    const std::vector<AmountField<Row>> amounts = amount_fields();
    // The outer lambda is called once for each run of rows, possibly on several threads, and
    // returns the parser for that run. What both capture by reference is only read while the scan
    // goes on, so the runs can share it.
    auto scanned = scan_notice_rows<Row>(sheet, FIRST_DATA_ROW, headers, amounts, [&] {
        return [&](const auto& value_at) {
            Row row;
            // Cells are parsed in FIELDS order, so a row with several bad cells fails with the
            // error of the earliest field. The exception leaves the parser and the scan keeps it
            // with the row's index.
            for (std::size_t i = 0; i < FIELDS.size(); ++i)
                parse_notice_field(row, FIELDS[i], value_at(columns[i]));
            return row;
        };
    });
    return EmploymentNotice{std::move(scanned.rows), std::move(scanned.declared_totals)};
}

} // namespace orvane::excel
