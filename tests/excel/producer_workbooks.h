#pragma once

// Workbook packages as programs other than Excel write them, built from raw
// XML for the engine's tests and the openpyxl interop tests.

#include "excel_fixtures/raw_workbooks.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::testing {

inline constexpr std::string_view SPREADSHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view PACKAGE_RELATIONSHIPS_NS =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view CONTENT_TYPES_NS = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view DOCUMENT_RELATIONSHIPS_NS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One sheet named "sheet" whose every part binds its namespace to a prefix,
// as .NET generators write them; `strings` is the shared-string part or none.
std::vector<fixtures::RawZipEntry> prefixed_package(const std::string& sheet,
                                                    const std::optional<std::string>& strings);

// A sheet whose rows and cells leave out their references, with empty <v/>
// values and inline strings, plus a second sheet entry with an empty
// relationship id. What it holds, as other readers read it:
//   A1 1, C1 3 (B1 empty), B4 4, C4 5, B5 "안녕", A7 7, A9 9,
//   and empty cells A5, D1, E1 that carry a style.
std::vector<fixtures::RawZipEntry> shortcut_package();

inline constexpr std::string_view STRICT_SPREADSHEET_NS = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view STRICT_DOCUMENT_RELATIONSHIPS_NS =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";

// The same package saved as Strict Open XML: SpreadsheetML and the document
// relationships in their purl.oclc.org namespaces, the workbook marked strict.
std::vector<fixtures::RawZipEntry> as_strict(std::vector<fixtures::RawZipEntry> entries);

} // namespace orvane::testing
