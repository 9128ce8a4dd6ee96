#pragma once

// Escaping for the XML we write into workbook parts.

#include <string>
#include <string_view>

namespace orvane::excel::xlsx {

// Attribute values, double-quoted.
void append_xml_attribute(std::string& out, std::string_view value);
// Element text. Characters XML 1.0 cannot carry (most C0 controls) become
// the spreadsheet escape _xHHHH_, and a literal "_x" that would read as
// such an escape is protected as _x005F_.
void append_xml_text(std::string& out, std::string_view value);

} // namespace orvane::excel::xlsx
