#include "excel/common/headers.h"

#include "common/text.h"
#include "excel/common/cell_text.h"
#include "excel/common/excel_format_error.h"

#include <algorithm>

namespace orvane::excel {

namespace {

constexpr char32_t MIDDLE_DOT = 0x00B7;

bool is_dot_variant(char32_t c)
{
    return c == 0x318D || c == 0x119E;
}

bool is_bracket(char32_t c)
{
    return c == U'(' || c == U')' || c == U'[' || c == U']' || c == U'{' || c == U'}';
}

// NFKC leaves ASCII and precomposed Hangul syllables as they are (a syllable
// only composes with a following conjoining jamo), so most cells need no ICU.
bool is_nfkc_stable(char32_t c)
{
    return c < 0x80 || (c >= 0xAC00 && c <= 0xD7A3) || is_dot_variant(c);
}

// Appends the normalised form of already NFKC-stable code points.
void append_normalized(std::string& out, char32_t c)
{
    if (text::is_white_space(c) || is_bracket(c))
        return;
    text::append_utf8(out, is_dot_variant(c) ? MIDDLE_DOT : c);
}

// Decodes one well-formed UTF-8 sequence at `pos`; 0 when malformed.
std::size_t decode_at(std::string_view s, std::size_t pos, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, c = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, c = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, c = b0 & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > s.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    out = c;
    return length;
}

} // namespace

std::string normalize_header(std::string_view text)
{
    // The dot variants may be replaced after NFKC just as well as before
    // (NFKC only turns U+318D into U+119E), so the stable shortcut keeps them.
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t c = 0;
        const std::size_t length = decode_at(text, pos, c);
        if (length == 0 || !is_nfkc_stable(c)) {
            out.clear();
            for (const char32_t n : text::decode_utf8(text::nfkc(text)).value_or(std::u32string{}))
                append_normalized(out, n);
            return out;
        }
        append_normalized(out, c);
        pos += length;
    }
    return out;
}

std::string normalize_header(const xlsx::CellValue& value)
{
    if (value.is_empty())
        return "";
    return normalize_header(text_form(value));
}

bool is_blank_row(std::span<const xlsx::CellValue> values)
{
    for (const xlsx::CellValue& value : values)
        if (!is_blank_value(value))
            return false;
    return true;
}

namespace {

bool is_total_text(std::string_view text)
{
    const std::string normalized = normalize_header(text);
    return normalized == "합계" || normalized == "총계";
}

} // namespace

bool is_total_row(std::span<const xlsx::CellValue> values)
{
    // Every other kind has an ASCII text form, which cannot read as a total.
    return std::ranges::any_of(values, [](const xlsx::CellValue& value) {
        return value.kind == xlsx::CellKind::text && is_total_text(value.text);
    });
}

bool TotalRowCheck::is_total_row(std::span<const xlsx::CellValue> values)
{
    if (no_total_.size() < values.size())
        no_total_.resize(values.size()); // "" is no total either
    for (std::size_t column = 0; column < values.size(); ++column) {
        const xlsx::CellValue& value = values[column];
        if (value.kind != xlsx::CellKind::text || value.text == no_total_[column])
            continue;
        if (is_total_text(value.text))
            return true;
        no_total_[column] = value.text;
    }
    return false;
}

HeaderMap unique_header_map(std::span<const std::pair<std::string, std::uint32_t>> pairs)
{
    HeaderMap map;
    for (const auto& [name, column] : pairs)
        if (!map.emplace(name, column).second)
            throw ExcelFormatError("required_header_duplicated");
    return map;
}

void require_headers(const HeaderMap& map, std::span<const std::string_view> required)
{
    for (const std::string_view name : required)
        if (!map.contains(std::string(name)))
            throw ExcelFormatError("required_header_missing");
}

} // namespace orvane::excel
