#pragma once

// Reads one worksheet part by SAX straight into its Sheet, inflating the
// entry piece by piece.

#include "excel/xlsx/workbook.h"
#include "excel/xlsx/zip_archive.h"

namespace orvane::excel::xlsx {

void read_sheet(const ZipArchive& archive, std::size_t entry, Workbook& workbook, Sheet& sheet,
                const LoadLimits& limits);

// Reads an ISO 8601 date, date-time, time or time span ("2024-01-05",
// "2024-01-05T10:30:00", "10:30:00", "PT30H") into its kind and serial;
// nullopt when it is none of them.
std::optional<CellValue> parse_iso_8601_cell(std::string_view text);

} // namespace orvane::excel::xlsx
