/*
 * Turns raw strings into XML attribute values or element text, and turns the _xHHHH_ escapes of
 * cell text back into characters. The two append functions walk the value and add to the end of
 * the caller's string; bytes with no special meaning go through as they are, so ordinary UTF-8
 * sequences stay whole. Writing and decoding share looks_like_escape, so the underscore the writer
 * protects is one the decoder would have acted on. Nothing is kept between calls.
 */
#include "excel/xlsx/xml_escape.h"

#include <cstdint>
#include <cstdio>

namespace orvane::excel::xlsx {

namespace {

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool looks_like_escape(std::string_view value, std::size_t pos)
{
    // An escape is seven bytes: '_', 'x', four hex digits, '_'. The size test comes first, so the
    // indexes up to pos + 6 stay in range near the end of the text.
    if (pos + 7 > value.size() || value[pos] != '_' || value[pos + 1] != 'x' || value[pos + 6] != '_')
        return false;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        if (!is_hex(value[i]))
            return false;
    return true;
}

unsigned hex_value(char c)
{
    // Needs a character that is_hex accepted. Setting bit 0x20 lowers a letter's case: 'D' (0x44)
    // becomes 'd' (0x64), which gives 3 + 10 = 13.
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// The code unit of the escape at `pos`, which looks_like_escape accepted.
unsigned escaped_unit(std::string_view value, std::size_t pos)
{
    unsigned unit = 0;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        unit = unit * 16 + hex_value(value[i]);
    return unit;
}

// The value's range picks the length: U+1F600 takes the last branch and becomes F0 9F 98 80.
// Surrogates are not filtered here, so the caller must keep them out.
void append_utf8(std::string& out, std::uint32_t code_point)
{
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// U+FFFE and U+FFFF, which XML refuses, in UTF-8.
bool is_noncharacter_at(std::string_view value, std::size_t pos)
{
    return pos + 3 <= value.size() && static_cast<unsigned char>(value[pos]) == 0xEF &&
           static_cast<unsigned char>(value[pos + 1]) == 0xBF &&
           (static_cast<unsigned char>(value[pos + 2]) & 0xFE) == 0xBE;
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
        // A parser turns a literal line break or tab in an attribute value into a space, so these
        // three go out as character references.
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
            // A parser reads a bare carriage return as a line feed, so it has to leave as a
            // reference. Line feed and tab survive in element text as they are.
            out += "&#13;";
        } else if (byte < 0x20 && c != '\n' && c != '\t') {
            char escape[8];
            // Seven characters and the terminator fill the buffer exactly: byte 0x01 gives
            // "_x0001_".
            std::snprintf(escape, sizeof escape, "_x%04X_", byte);
            out += escape;
        } else if (c == '_' && looks_like_escape(value, i)) {
            // Only the underscore is replaced and the rest follows as ordinary characters, so
            // "_x000D_" goes out as "_x005F_x000D_".
            out += "_x005F_";
        } else if (is_noncharacter_at(value, i)) {
            out += static_cast<unsigned char>(value[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
            // The loop's own step passes the third byte.
            i += 2;
        } else {
            out.push_back(c);
        }
    }
}

void decode_spreadsheet_escapes(std::string& text, std::size_t from)
{
    std::string out;
    bool decoded = false;
    // Everything before this index has been dealt with: copied to `out`, or replaced there by its
    // decoded character.
    std::size_t copied = 0;
    for (std::size_t at = text.find("_x", from); at != std::string::npos; at = text.find("_x", at)) {
        if (!looks_like_escape(text, at)) {
            // Moves one byte only, since a real escape may begin inside the rejected text: in
            // "_x_x000D_" the one at index 2 is still found.
            ++at;
            continue;
        }
        out.append(text, copied, at - copied);
        decoded = true;
        const unsigned unit = escaped_unit(text, at);
        const bool high_surrogate = unit >= 0xD800 && unit < 0xDC00;
        // A high surrogate counts only with a low one right behind it. 0 means no partner and
        // fails the range test below.
        const unsigned low = high_surrogate && looks_like_escape(text, at + 7) ? escaped_unit(text, at + 7) : 0;
        if (low >= 0xDC00 && low < 0xE000) {
            // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both escapes,
            // 14 bytes, are passed.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            at += 14;
        } else {
            if (unit >= 0xD800 && unit < 0xE000)
                out.append(text, at, 7);
            else
                append_utf8(out, unit);
            at += 7;
        }
        // The search goes on behind the escape in `text`, not in `out`, so an underscore decoded
        // from _x005F_ cannot start another escape.
        copied = at;
    }
    if (!decoded)
        return;
    out.append(text, copied, std::string::npos);
    text = std::move(out);
}

} // namespace orvane::excel::xlsx
