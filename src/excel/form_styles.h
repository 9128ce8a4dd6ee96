#pragma once

// The look the application's own forms share: a dark title band over the
// form's width, pale bold headers, and a wrapped guidance line.

#include "excel/xlsx/new_workbook.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::excel {

struct FormFormats {
    xlsx::FormatId title;
    xlsx::FormatId header;
    xlsx::FormatId guidance;
    xlsx::FormatId text; // cells typed as text ("@")
};

FormFormats add_form_formats(xlsx::NewWorkbook& workbook);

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
