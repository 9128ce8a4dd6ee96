#pragma once

// The small package parts that tell where everything else is: relationship
// parts, the workbook part's sheet list and the shared-string table.

#include "excel/xlsx/shared_strings.h"
#include "excel/xlsx/xml_reader.h"
#include "excel/xlsx/zip_archive.h"

#include <cstdint>
#include <map>
#include <optional>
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

struct RelationshipsPart {
    std::vector<Relationship> relationships;
    bool utf8 = true;
};

RelationshipsPart read_relationships(std::string_view document);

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
    std::string namespace_uri; // of the root element's name
};

// The SpreadsheetML namespace of Strict Open XML; a transitional workbook
// names its elements in "http://schemas.openxmlformats.org/...".
inline constexpr std::string_view STRICT_SPREADSHEET_NAMESPACE = "http://purl.oclc.org/ooxml/spreadsheetml/main";

// What [Content_Types].xml says of the parts' types.
struct ContentTypes {
    std::map<std::string, std::string> by_extension; // by part_name_key of the extension
    std::map<std::string, std::string> by_part;      // by part_name_key, without the leading "/"
    // The parts given a type of their own, as written (without the leading
    // "/"), in document order: other readers take the first part of a type.
    std::vector<std::string> overridden_parts;
    bool utf8 = true;
};

// The first part declared with content type `type` (compared without regard
// to ASCII case), as written; nullopt when none is.
std::optional<std::string> first_part_of_type(const ContentTypes& types, std::string_view type);

ContentTypes read_content_types(std::string_view document);

// Whether a part holds XML: its content type is an XML one, or it has none
// and its name ends in ".xml" or ".rels".
bool is_xml_part(const ContentTypes& types, std::string_view part_name);

// Parses a part that nothing else reads, only so that a document the
// hardened reader refuses refuses the workbook. A malformation is let pass
// once the root element has begun; before it, it refuses too.
void check_xml_part(const ZipArchive& archive, std::size_t entry);

WorkbookPart read_workbook_part(std::string_view document);

// Reads the texts of every entry (rich-text runs joined, phonetic runs left
// out) of the shared-string part in `entry` into `strings`, inflating it
// piece by piece; returns where the part's root lies.
RootElement read_shared_strings(const ZipArchive& archive, std::size_t entry, SharedStrings& strings);

} // namespace orvane::excel::xlsx
