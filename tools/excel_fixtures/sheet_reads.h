#pragma once

// One sheet part read by the workbook engine and everything the result
// holds written out as text, so that two ways of reading the same part (in
// one pass, in row chunks) can be compared whole: by the tests and by the
// fuzzer.

#include "excel/xlsx/sheet_reader.h"
#include "excel_fixtures/raw_workbooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::fixtures {

struct SheetReadOutcome {
    excel::xlsx::SheetReadPath path = excel::xlsx::SheetReadPath::one_pass;
    std::string dump;  // every row, cell, formula, offset and text of the sheet read
    std::string error; // what a failed read threw
};

// Reads `sheet_xml` as the only sheet of a workbook whose shared-string
// table holds `stored_strings` entries and whose cell format 1 is a date.
SheetReadOutcome read_sheet_part(const std::string& sheet_xml, const excel::xlsx::SheetReadTuning& tuning,
                                 const excel::xlsx::LoadLimits& limits = {}, std::uint32_t stored_strings = 2);
// The same for a container of these entries, whose sheet is
// xl/worksheets/sheet1.xml.
SheetReadOutcome read_sheet_part(const std::vector<RawZipEntry>& entries, const excel::xlsx::SheetReadTuning& tuning,
                                 const excel::xlsx::LoadLimits& limits = {}, std::uint32_t stored_strings = 2);

} // namespace orvane::fixtures
