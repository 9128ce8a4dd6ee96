/*
 * Registers the title, header and money formats in a workbook and writes a title row with them.
 * Formats come first, because write_report_title needs the ids that add_report_formats returns,
 * and those belong to the workbook they were added to.
 */
#include "excel/report_styles.h"

namespace orvane::excel {

namespace {

// Serves twice: as the fill behind the white title and as the text colour of the headers, so
// changing it alters both.
constexpr std::uint32_t INK = 0x1D2A3A;
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t HEADER_FILL = 0xEEF1EF;
constexpr double TITLE_FONT_SIZE = 14;
constexpr double TITLE_ROW_HEIGHT = 28;

}  // namespace

// Wrapping applies to the headers only. Money sets nothing but its number format, under which
// 1234567 shows as 1,234,567 and zero as 0.
ReportFormats add_report_formats(xlsx::NewWorkbook& workbook, bool wrap_headers)
{
    return ReportFormats{
        .title = workbook.add_format({
            .bold = true,
            .font_color = WHITE,
            .font_size = TITLE_FONT_SIZE,
            .fill_color = INK,
            .horizontal = xlsx::HorizontalAlignment::center,
            .vertical = xlsx::VerticalAlignment::center,
        }),
        .header = workbook.add_format({
            .bold = true,
            .font_color = INK,
            .fill_color = HEADER_FILL,
            .horizontal = xlsx::HorizontalAlignment::center,
            .vertical = xlsx::VerticalAlignment::center,
            .wrap = wrap_headers,
        }),
        .money = workbook.add_format({.number_format = "#,##0"}),
    };
}

void write_report_title(xlsx::NewSheet& sheet, std::uint32_t columns, std::string title, const ReportFormats& formats)
{
    sheet.merge(xlsx::CellRange{1, 1, 1, columns}, std::move(title), formats.title);
    sheet.set_row_height(1, TITLE_ROW_HEIGHT);
}

}  // namespace orvane::excel
