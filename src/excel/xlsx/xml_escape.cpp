#include "excel/xlsx/xml_escape.h"

#include <cstdio>

namespace orvane::excel::xlsx {

namespace {

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool looks_like_escape(std::string_view value, std::size_t pos)
{
    if (pos + 7 > value.size() || value[pos + 1] != 'x' || value[pos + 6] != '_')
        return false;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        if (!is_hex(value[i]))
            return false;
    return true;
}

} // namespace

void append_xml_attribute(std::string& out, std::string_view value)
{
    for (const char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out.push_back(c);
        }
    }
}

void append_xml_text(std::string& out, std::string_view value)
{
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '\r') {
            out += "&#13;";
        } else if (byte < 0x20 && c != '\n' && c != '\t') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "_x%04X_", byte);
            out += escape;
        } else if (c == '_' && looks_like_escape(value, i)) {
            out += "_x005F_";
        } else {
            out.push_back(c);
        }
    }
}

} // namespace orvane::excel::xlsx
