#pragma once

// Escaping for the XML we write into workbook parts, and the spreadsheet
// escape _xHHHH_ that cell texts carry for characters XML cannot (Excel
// writes the carriage return of a line break inside a cell as _x000D_).

#include <string>
#include <string_view>

namespace orvane::excel::xlsx {

// Attribute values, double-quoted.
void append_xml_attribute(std::string& out, std::string_view value);
// Element text. Characters XML 1.0 cannot carry (most C0 controls, U+FFFE
// and U+FFFF) become the spreadsheet escape _xHHHH_, and a literal "_x" that
// would read as such an escape is protected as _x005F_.
void append_xml_text(std::string& out, std::string_view value);

// Decodes every _xHHHH_ of `text` from byte `from` on, in place, left to
// right: _x005F_ is a literal underscore, so "_x005F_x000D_" reads as the
// text "_x000D_"; a UTF-16 surrogate pair written as two escapes is one
// character, and a lone surrogate stays as written.
void decode_spreadsheet_escapes(std::string& text, std::size_t from = 0);

} // namespace orvane::excel::xlsx
