#pragma once

// The small package parts that tell where everything else is: relationship
// parts, the workbook part's sheet list and the shared-string table.

#include "excel/xlsx/shared_strings.h"
#include "excel/xlsx/xml_reader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::excel::xlsx {

struct Relationship {
    std::string id;
    std::string type;   // the relationship type URI
    std::string target; // as written
    bool external = false;
};

std::vector<Relationship> read_relationships(std::string_view document);

// The relationship-type URIs end in these names.
bool has_relationship_type(const Relationship& relationship, std::string_view last_segment);

// The part name a relationship of `source_part` points at ("xl/workbook.xml"
// with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml").
std::string resolve_part_name(std::string_view source_part, std::string_view target);

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relationships_part_of(std::string_view part);

struct SheetEntry {
    std::string name;
    std::string relationship_id;
};

struct WorkbookPart {
    std::vector<SheetEntry> sheets; // workbook order
    bool date1904 = false;
};

WorkbookPart read_workbook_part(std::string_view document);

// Reads the texts of every entry (rich-text runs joined, phonetic runs left
// out) into `strings`; returns where the part's root lies.
RootElement read_shared_strings(std::string_view document, SharedStrings& strings);

} // namespace orvane::excel::xlsx
