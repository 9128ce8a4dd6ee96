/*
 * Reads and writes UTF-8 one code point at a time. The readers walk the bytes through
 * decode_code_point, which reports a malformed start as length 0, and each caller picks its own
 * answer to that: stop, substitute, count or keep the byte. Walks that carry on past such a start
 * advance by a single byte, so they always reach the end. No state is kept between calls.
 */
#include "common/text.h"

namespace orvane::text {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

} // namespace

// `pos` must lie inside `s`, since its byte is read before any check. The lead byte gives the
// length and the top bits, and each continuation byte adds six more: C3 A9 gives 3, then 3 << 6 |
// 0x29 = 0xE9. On a return of 0, `out` is left as it was.
std::size_t decode_code_point(std::string_view s, std::size_t pos, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // `min` is the smallest value that needs this length, which catches overlong forms: C0 AF
    // decodes to 0x2F, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}

std::u32string decode_utf8_lossy(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, pos, cp);
        out.push_back(n ? cp : REPLACEMENT);
        // Skipping one byte, not the length the lead byte announced, means a valid character right
        // after a broken lead byte is still read.
        pos += n ? n : 1;
    }
    return out;
}

std::optional<std::u32string> decode_utf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, pos, cp);
        if (n == 0)
            return std::nullopt;
        out.push_back(cp);
        pos += n;
    }
    return out;
}

bool is_valid_utf8(std::string_view text)
{
    return decode_utf8(text).has_value();
}

// Expects a valid code point and checks nothing itself. The lead byte marks the length and the
// remaining bits follow in groups of six: U+AC00 becomes EA B0 80.
void append_utf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view code_points)
{
    std::string out;
    out.reserve(code_points.size());
    for (char32_t cp : code_points)
        append_utf8(out, cp);
    return out;
}

std::size_t code_point_length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, pos, cp);
        pos += n ? n : 1;
    }
    return count;
}

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim(std::string_view text)
{
    // Walk by code point so a multi-byte space at either end is removed whole
    // and malformed bytes in the middle stay untouched.
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, begin, cp);
        if (n == 0 || !is_white_space(cp))
            break;
        begin += n;
    }
    // The walk visits every byte that continues no code point, so the last
    // such byte starts the last code point it reads: a text that ends in a
    // whole code point other than a space ends where it ends, unwalked.
    std::size_t last = text.size();
    // Leaves `last` just after the presumed lead byte. For a final EA B0 80 it stops two bytes
    // before the end, and the decode at `last - 1` must return 3 to land exactly on the end.
    while (last > begin && text.size() - last < 4 && (static_cast<unsigned char>(text[last - 1]) & 0xC0) == 0x80)
        --last;
    if (last > begin) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, last - 1, cp);
        if (n != 0 && last - 1 + n == text.size() && !is_white_space(cp))
            return std::string(text.substr(begin));
    }
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, pos, cp);
        const std::size_t step = n ? n : 1;
        // A malformed byte counts as content, and a run of spaces is kept only when something
        // follows it.
        if (n == 0 || !is_white_space(cp))
            end = pos + step;
        pos += step;
    }
    return std::string(text.substr(begin, end - begin));
}

// Empty text is blank. A malformed byte is not, which also keeps `n` above 0 where the walk moves
// on.
bool is_blank(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, pos, cp);
        if (n == 0 || !is_white_space(cp))
            return false;
        pos += n;
    }
    return true;
}

} // namespace orvane::text
