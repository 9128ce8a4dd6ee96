#pragma once

// The look the workbooks the program writes share (the data-entry forms, the
// period summary and the settlement statement): a dark title band over the
// sheet's width, pale bold centred headers, a wrapped guidance line, and
// money with thousands separators.

#include "excel/xlsx/new_workbook.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::excel {

struct FormFormats {
    xlsx::FormatId title;
    xlsx::FormatId header;
    xlsx::FormatId guidance;
    xlsx::FormatId text;  // cells typed as text ("@")
    xlsx::FormatId money; // "#,##0"
};

FormFormats add_form_formats(xlsx::NewWorkbook& workbook, bool wrap_headers = true);

// The title merged over row 1 from A to `last_column`; row 1 is 28 points high.
void put_form_title(xlsx::NewSheet& sheet, std::uint32_t last_column, std::string_view title,
                    const FormFormats& formats);
// The guidance merged over `row` from A to `last_column`.
void put_form_guidance(xlsx::NewSheet& sheet, std::uint32_t row, std::uint32_t last_column, std::string_view text,
                       const FormFormats& formats);
// The headers from column A along `row`.
void put_form_headers(xlsx::NewSheet& sheet, std::uint32_t row, std::span<const std::string_view> headers,
                      const FormFormats& formats);

} // namespace orvane::excel
