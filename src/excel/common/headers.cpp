#include "excel/common/headers.h"

#include "common/text.h"
#include "excel/common/cell_text.h"
#include "excel/common/excel_format_error.h"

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
bool is_nfkc_stable(const std::u32string& code_points)
{
    for (const char32_t c : code_points)
        if (c >= 0x80 && !(c >= 0xAC00 && c <= 0xD7A3) && !is_dot_variant(c))
            return false;
    return true;
}

}  // namespace

std::string normalize_header(std::string_view text)
{
    // The dot variants may be replaced after NFKC just as well as before
    // (NFKC only turns U+318D into U+119E), so the stable-text shortcut sees
    // them as ordinary characters.
    std::optional<std::u32string> code_points = text::decode_utf8(text);
    if (!code_points || !is_nfkc_stable(*code_points))
        code_points = text::decode_utf8(text::nfkc(text));
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : code_points.value_or(std::u32string{})) {
        if (text::is_white_space(c) || is_bracket(c))
            continue;
        text::append_utf8(out, is_dot_variant(c) ? MIDDLE_DOT : c);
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

bool is_total_row(std::span<const xlsx::CellValue> values)
{
    for (const xlsx::CellValue& value : values) {
        if (value.is_empty())
            continue;
        const std::string normalized = normalize_header(value);
        if (normalized == "합계" || normalized == "총계")
            return true;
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

}  // namespace orvane::excel
