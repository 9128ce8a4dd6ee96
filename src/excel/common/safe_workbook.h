#pragma once

// The one door through which every workbook from the user's disk comes in.

#include "excel/xlsx/workbook.h"

#include <filesystem>
#include <string_view>

namespace orvane::excel {

// Checks, in this order, and raises ExcelFormatError with the first failing
// code: the file can be examined ("input_file_unavailable"), its name ends in
// .xlsx ("xlsx_extension_required"), its size ("input_file_size_invalid"),
// that it is not a password-protected workbook ("workbook_encrypted"), the
// ZIP central directory (readable, entry count, encryption flags, declared
// sizes, compression ratio, "[Content_Types].xml"), the whole load
// ("xlsx_open_failed"), the sheet count, then per sheet in order its used
// range and whether it holds any formula. An error reading the file itself
// (as opposed to a malformed file) passes on unchanged.
xlsx::Workbook load_safe_workbook(const std::filesystem::path& path);

// The workbook's only sheet, which must carry exactly `expected_name`;
// otherwise "worksheet_signature_changed".
const xlsx::Sheet& require_single_sheet(const xlsx::Workbook& workbook, std::string_view expected_name = "sheet");
xlsx::Sheet& require_single_sheet(xlsx::Workbook& workbook, std::string_view expected_name = "sheet");

} // namespace orvane::excel
