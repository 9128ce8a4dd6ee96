/*
 * Turns an industrial notice workbook into typed rows and declared totals, using one header row in
 * which each field has a header of its own. A single table holds header, name, cell kind and
 * member pointer, and the header map, the column list and the amount list are all derived from it.
 * parse_industrial_notice checks the file and layout first and then gives the shared scan a row
 * parser that tests the worker type before it reads the other cells.
 */
#include "excel/industrial_notice.h"

#include "excel/common/safe_workbook.h"
#include "excel/notice_sheet.h"

namespace orvane::excel {

namespace {

using Row = IndustrialNoticeRow;
using Field = NoticeField<Row>;
using K = NoticeFieldKind;

// Row 1 is the only header row, so data may start at row 2.
constexpr std::uint32_t FIRST_DATA_ROW = 2;
// One column for each entry of FIELDS; a wider sheet is accepted and its unknown columns are
// ignored.
constexpr std::uint32_t MIN_COLUMNS = 14;

// Each field with its normalised row-1 header.
struct HeaderedField {
    std::string_view header;
    Field field;
};

// Headers are compared after normalize_header and must be written here in that form. "월평균보수액" is
// also the text has_industrial_headers looks for, so the two have to change together. The place of
// worker_type in the table is fixed by WORKER_TYPE_FIELD.
const std::array<HeaderedField, 14> FIELDS{{
    {"순번", {"sequence", K::integer, &Row::sequence}},
    {"근로자구분", {"worker_type", K::required_text, nullptr, &Row::worker_type}},
    {"근로자명", {"worker_name", K::optional_text, nullptr, nullptr, &Row::worker_name}},
    {"생년월일", {"birth_date", K::birth_date, nullptr, nullptr, &Row::birth_date}},
    {"근로자원부번호", {"worker_ledger_no", K::identifier, nullptr, &Row::worker_ledger_no}},
    {"고용일", {"employment_date", K::date, nullptr, nullptr, &Row::employment_date}},
    {"고용종료일", {"employment_end_date", K::date, nullptr, nullptr, &Row::employment_end_date}},
    {"휴직자월평", {"leave_monthly_average", K::integer, &Row::leave_monthly_average}},
    {"월평균보수액", {"monthly_average_remuneration", K::integer, &Row::monthly_average_remuneration}},
    {"산정보험료해당월1", {"assessed_premium", K::integer, &Row::assessed_premium}},
    {"재산정보험료해당년도2", {"reassessed_premium", K::integer, &Row::reassessed_premium}},
    {"정산보수총액", {"settlement_remuneration_total", K::integer, &Row::settlement_remuneration_total}},
    {"정산보험료3", {"settlement_premium", K::integer, &Row::settlement_premium}},
    {"보험료합계1+2+3", {"insurance_total", K::integer, &Row::insurance_total}},
}};

// Index into FIELDS, and equally into the field and column lists built from it. If the table is
// reordered this must follow, or the worker type would be tested before its cell has been read.
constexpr std::size_t WORKER_TYPE_FIELD = 1;

// Strips the headers, as field_columns takes a run of plain fields. The order is kept, so an index
// means the same field in both.
std::vector<Field> plain_fields()
{
    std::vector<Field> fields;
    for (const HeaderedField& entry : FIELDS)
        fields.push_back(entry.field);
    return fields;
}

HeaderMap read_headers(const xlsx::Sheet& sheet)
{
    std::vector<std::pair<std::string, std::uint32_t>> pairs;
    for (std::uint32_t column = 1; column <= sheet.max_column(); ++column) {
        const std::string header = normalize_header(sheet.value(1, column));
        // The headers in the table are all different, so a column yields at most one pair. A
        // header repeated in the sheet yields two pairs with one name, which are left to
        // unique_header_map.
        for (const HeaderedField& entry : FIELDS)
            if (entry.header == header)
                pairs.emplace_back(std::string(entry.field.name), column);
    }
    return unique_header_map(pairs);
}

// Picks 6 of the 8 integer fields; sequence and leave_monthly_average have no total to compare.
std::vector<AmountField<Row>> amount_fields()
{
    std::vector<AmountField<Row>> fields;
    for (const HeaderedField& entry : FIELDS)
        for (const std::string_view name : INDUSTRIAL_AMOUNT_FIELDS)
            if (entry.field.name == name)
                fields.push_back({entry.field.name, entry.field.integer});
    return fields;
}

// The notices repeat one worker type on every row; normalising it once is enough.
class WorkerTypeCheck {
  public:
    void require(const std::string& worker_type)
    {
        // Compares the raw text first, so a run of identical cells is normalised once. A different
        // spelling that normalises to the same type is accepted and becomes the remembered one. A
        // refused value throws before it can be remembered.
        if (worker_type != last_accepted_) {
            if (normalize_header(worker_type) != INDUSTRIAL_WORKER_TYPE)
                throw ExcelFormatError("industrial_worker_type_invalid");
            last_accepted_ = worker_type;
        }
    }

  private:
    std::string last_accepted_;
};

} // namespace

const std::array<std::string_view, 6> INDUSTRIAL_AMOUNT_FIELDS{
    "monthly_average_remuneration",  "assessed_premium",   "reassessed_premium",
    "settlement_remuneration_total", "settlement_premium", "insurance_total",
};

IndustrialNotice parse_industrial_notice(const std::filesystem::path& path)
{
    const xlsx::Workbook workbook = load_safe_workbook(path);
    const xlsx::Sheet& sheet = require_single_sheet(workbook);
    // Comes before the layout check, since an employment notice has enough columns to pass the
    // minimum and its merged headers would be reported as a changed layout.
    if (has_employment_sub_headers(sheet))
        throw ExcelFormatError("industrial_notice_looks_employment");
    // A single merged range anywhere refuses the sheet. read_headers looks only at each column's
    // own cell in row 1, so it could not name the columns hidden under a merged header.
    if (sheet.max_row() < FIRST_DATA_ROW || sheet.max_column() < MIN_COLUMNS || !sheet.merged_ranges().empty())
        throw ExcelFormatError("industrial_header_structure_changed");
    const HeaderMap headers = read_headers(sheet);
    const std::vector<Field> fields = plain_fields();
    const std::vector<std::uint32_t> columns = field_columns<Row>(headers, fields);
    const std::vector<AmountField<Row>> amounts = amount_fields();
    auto scanned = scan_notice_rows<Row>(sheet, FIRST_DATA_ROW, headers, amounts, [&] {
        // Each thread keeps the worker type it accepted last.
        return [&, worker_type = WorkerTypeCheck()](const auto& value_at) mutable {
            Row row;
            // Read ahead of its place in the table so that the wrong worker type wins over other
            // errors: a row with a bad sequence and a wrong type fails with
            // "industrial_worker_type_invalid".
            parse_notice_field(row, fields[WORKER_TYPE_FIELD], value_at(columns[WORKER_TYPE_FIELD]));
            worker_type.require(row.worker_type);
            // The remaining fields follow in table order, so among them the earliest bad cell
            // decides the error.
            for (std::size_t i = 0; i < fields.size(); ++i)
                if (i != WORKER_TYPE_FIELD)
                    parse_notice_field(row, fields[i], value_at(columns[i]));
            return row;
        };
    });
    return IndustrialNotice{std::move(scanned.rows), std::move(scanned.declared_totals)};
}

} // namespace orvane::excel
