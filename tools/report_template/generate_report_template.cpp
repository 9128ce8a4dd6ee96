// Draws the agency's monthly remuneration report form (전자신고용) as the
// report writer expects it: one sheet "sheet", the title merged over A1:F1,
// the six headers in row 2, and a block of bordered, text-typed empty rows
// that the writer fills and extends.

#include <xlsxwriter.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr const char* TITLE = "고용·산재보험 노무제공자 월보수액신고 (전자신고용)";

struct ColumnLayout {
    const char* header;
    double width;
    uint8_t alignment;
};
constexpr std::array<ColumnLayout, 6> COLUMNS = {{
    {"보험구분", 10, LXW_ALIGN_CENTER},
    {"성명", 14, LXW_ALIGN_CENTER},
    {"주민(외국인)등록번호", 20, LXW_ALIGN_CENTER},
    {"직종부호", 10, LXW_ALIGN_CENTER},
    {"자격취득일", 13, LXW_ALIGN_CENTER},
    {"월보수액", 15, LXW_ALIGN_RIGHT},
}};

constexpr lxw_row_t FIRST_DATA_ROW = 2; // row 3, counted from 0
constexpr lxw_row_t EMPTY_ROW_COUNT = 100;
constexpr double TITLE_HEIGHT = 32;
constexpr double HEADER_HEIGHT = 30;
constexpr double DATA_HEIGHT = 18;
constexpr int PAPER_A4 = 9;

bool ok(lxw_error error)
{
    if (error == LXW_NO_ERROR)
        return true;
    std::fprintf(stderr, "generate_report_template: %s\n", lxw_strerror(error));
    return false;
}

lxw_format* bordered(lxw_workbook* book)
{
    lxw_format* format = workbook_add_format(book);
    format_set_border(format, LXW_BORDER_THIN);
    format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
    format_set_font_size(format, 10);
    return format;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_report_template <output.xlsx>\n");
        return 2;
    }
    lxw_workbook* book = workbook_new(argv[1]);
    if (!book) {
        std::fprintf(stderr, "generate_report_template: cannot create the workbook\n");
        return 1;
    }
    // A fixed creation time (2024-01-01T00:00:00Z) keeps the committed file
    // the same from one run to the next.
    constexpr std::time_t CREATED = 1704067200;
    std::string title_text = TITLE; // the properties take a mutable pointer
    lxw_doc_properties properties{};
    properties.title = title_text.data();
    properties.created = CREATED;
    workbook_set_properties(book, &properties);

    lxw_worksheet* sheet = workbook_add_worksheet(book, "sheet");

    lxw_format* title = workbook_add_format(book);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);

    lxw_format* header = bordered(book);
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_text_wrap(header);
    format_set_pattern(header, LXW_PATTERN_SOLID);
    format_set_bg_color(header, 0xD9E1F2);

    bool written = ok(worksheet_set_row(sheet, 0, TITLE_HEIGHT, nullptr)) &&
                   ok(worksheet_merge_range(sheet, 0, 0, 0, 5, TITLE, title)) &&
                   ok(worksheet_set_row(sheet, 1, HEADER_HEIGHT, nullptr));
    for (lxw_col_t column = 0; written && column < COLUMNS.size(); ++column) {
        const ColumnLayout& layout = COLUMNS[column];
        // Every data cell is typed as text, so codes, dates and amounts keep their digits.
        lxw_format* data = bordered(book);
        format_set_num_format(data, "@");
        format_set_align(data, layout.alignment);
        written = ok(worksheet_set_column(sheet, column, column, layout.width, nullptr)) &&
                  ok(worksheet_write_string(sheet, 1, column, layout.header, header));
        for (lxw_row_t row = FIRST_DATA_ROW; written && row < FIRST_DATA_ROW + EMPTY_ROW_COUNT; ++row)
            written = ok(worksheet_write_blank(sheet, row, column, data));
    }
    for (lxw_row_t row = FIRST_DATA_ROW; written && row < FIRST_DATA_ROW + EMPTY_ROW_COUNT; ++row)
        written = ok(worksheet_set_row(sheet, row, DATA_HEIGHT, nullptr));

    if (written) {
        worksheet_freeze_panes(sheet, FIRST_DATA_ROW, 0);
        worksheet_set_paper(sheet, PAPER_A4);
        worksheet_set_portrait(sheet);
        worksheet_center_horizontally(sheet);
        worksheet_fit_to_pages(sheet, 1, 0);
        written = ok(worksheet_repeat_rows(sheet, 0, 1));
    }
    const bool closed = ok(workbook_close(book));
    return written && closed ? 0 : 1;
}
