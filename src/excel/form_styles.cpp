/*
 * Registers one set of cell formats in a new workbook and lays out the title, guidance and header
 * rows with them. A caller gets its FormFormats from add_form_formats first and hands it to the
 * put_ functions, because the ids in it come from that workbook. Rows and columns count from 1
 * throughout.
 */
#include "excel/form_styles.h"

#include "excel/common/output_files.h"

#include <string>

namespace orvane::excel {

namespace {

constexpr std::uint32_t INK = 0x1D2A3A;
constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t HEADER_FILL = 0xEEF1EF;
constexpr double TITLE_FONT_SIZE = 14;
constexpr double TITLE_ROW_HEIGHT = 28;

} // namespace

// wrap_headers changes the header format alone; guidance text wraps either way. Under "@" Excel
// keeps typed digits as text, so a leading zero survives, and under "#,##0" 1234567 shows as
// 1,234,567.
FormFormats add_form_formats(xlsx::NewWorkbook& workbook, bool wrap_headers)
{
    using xlsx::HorizontalAlignment;
    using xlsx::VerticalAlignment;
    return FormFormats{
        .title = workbook.add_format({.bold = true,
                                      .font_color = WHITE,
                                      .font_size = TITLE_FONT_SIZE,
                                      .fill_color = INK,
                                      .horizontal = HorizontalAlignment::center,
                                      .vertical = VerticalAlignment::center}),
        .header = workbook.add_format({.bold = true,
                                       .font_color = INK,
                                       .fill_color = HEADER_FILL,
                                       .horizontal = HorizontalAlignment::center,
                                       .vertical = VerticalAlignment::center,
                                       .wrap = wrap_headers}),
        .guidance = workbook.add_format({.vertical = VerticalAlignment::center, .wrap = true}),
        .text = workbook.add_format({.number_format = "@"}),
        .money = workbook.add_format({.number_format = "#,##0"}),
    };
}

void put_form_title(xlsx::NewSheet& sheet, std::uint32_t last_column, std::string_view title,
                    const FormFormats& formats)
{
    sheet.merge({1, 1, 1, last_column}, std::string(title), formats.title);
    sheet.set_row_height(1, TITLE_ROW_HEIGHT);
}

// Leaves the row height alone, unlike put_form_title, so a caller whose text runs over several
// lines sets it.
void put_form_guidance(xlsx::NewSheet& sheet, std::uint32_t row, std::uint32_t last_column, std::string_view text,
                       const FormFormats& formats)
{
    sheet.merge({row, 1, row, last_column}, std::string(text), formats.guidance);
}

void put_form_headers(xlsx::NewSheet& sheet, std::uint32_t row, std::span<const std::string_view> headers,
                      const FormFormats& formats)
{
    // The span counts from 0, so headers[0] lands in column A; an empty span writes nothing.
    for (std::uint32_t column = 1; column <= headers.size(); ++column)
        set_string_cell(sheet, row, column, headers[column - 1], formats.header);
}

} // namespace orvane::excel
