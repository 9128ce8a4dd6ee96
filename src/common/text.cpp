#include "common/text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace orvane::text {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at `pos`; returns the number of bytes consumed, or 0
// when the sequence there is malformed.
std::size_t decode_one(std::string_view s, std::size_t pos, char32_t& out)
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
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}

std::u32string decode_lossy(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_one(text, pos, cp);
        out.push_back(n ? cp : REPLACEMENT);
        pos += n ? n : 1;
    }
    return out;
}

icu::UnicodeString to_icu(std::string_view text)
{
    const std::string clean = encode_utf8(decode_lossy(text));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(clean.data(), static_cast<int32_t>(clean.size())));
}

std::string from_icu(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<std::u32string> decode_utf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_one(text, pos, cp);
        if (n == 0)
            return std::nullopt;
        out.push_back(cp);
        pos += n;
    }
    return out;
}

bool is_valid_utf8(std::string_view text) { return decode_utf8(text).has_value(); }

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

std::size_t code_point_length(std::string_view text) { return decode_lossy(text).size(); }

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

std::string trim(std::string_view text)
{
    // Walk by code point so a multi-byte space at either end is removed whole
    // and malformed bytes in the middle stay untouched.
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp = 0;
        const std::size_t n = decode_one(text, begin, cp);
        if (n == 0 || !is_white_space(cp))
            break;
        begin += n;
    }
    std::size_t end = begin;
    for (std::size_t pos = begin; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_one(text, pos, cp);
        const std::size_t step = n ? n : 1;
        if (n == 0 || !is_white_space(cp))
            end = pos + step;
        pos += step;
    }
    return std::string(text.substr(begin, end - begin));
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::string nfkc(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        throw std::runtime_error("icu_nfkc_unavailable");
    const icu::UnicodeString result = normalizer->normalize(to_icu(text), status);
    if (U_FAILURE(status))
        throw std::runtime_error("icu_nfkc_failed");
    return from_icu(result);
}

std::string case_fold(std::string_view text)
{
    icu::UnicodeString s = to_icu(text);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    return from_icu(s);
}

std::optional<int> decimal_digit_value(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c < 0x80 || u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER)
        return std::nullopt;
    const int32_t value = u_charDigitValue(static_cast<UChar32>(c));
    if (value < 0 || value > 9)
        return std::nullopt;
    return value;
}

std::string to_ascii_digits(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_one(text, pos, cp);
        if (n == 0) {
            out.push_back(text[pos]);
            ++pos;
            continue;
        }
        if (const auto digit = decimal_digit_value(cp))
            out.push_back(static_cast<char>('0' + *digit));
        else
            out.append(text.substr(pos, n));
        pos += n;
    }
    return out;
}

bool is_decimal_digits(std::string_view text)
{
    const auto cps = decode_utf8(text);
    if (!cps || cps->empty())
        return false;
    for (char32_t c : *cps) {
        if (!decimal_digit_value(c))
            return false;
    }
    return true;
}

}  // namespace orvane::text
