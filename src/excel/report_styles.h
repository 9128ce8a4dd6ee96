#pragma once

// The look the output workbooks share: a dark title band merged across the
// sheet, pale centred headers and money with thousands separators.

#include "excel/xlsx/new_workbook.h"

#include <cstdint>
#include <string>

namespace orvane::excel {

struct ReportFormats {
    xlsx::FormatId title;
    xlsx::FormatId header;
    xlsx::FormatId money;
};

ReportFormats add_report_formats(xlsx::NewWorkbook& workbook, bool wrap_headers);

// The title in A1 merged over `columns` columns, row 1 at 28 points.
void write_report_title(xlsx::NewSheet& sheet, std::uint32_t columns, std::string title, const ReportFormats& formats);

}  // namespace orvane::excel
