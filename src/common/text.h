#pragma once

// UTF-8 text helpers. Every text below the UI is UTF-8 in a std::string; a
// "character" is a Unicode code point and "white space" is the Unicode
// white-space set.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::text {

// Decodes `text` into code points; nullopt when it is not well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF are malformed).
std::optional<std::u32string> decode_utf8(std::string_view text);
// The code points of `text` with every malformed byte read as U+FFFD.
std::u32string decode_utf8_lossy(std::string_view text);
// Decodes the code point that starts at byte `pos` into `out` and returns its
// length in bytes, or 0 when the bytes there are not well-formed UTF-8.
std::size_t decode_code_point(std::string_view text, std::size_t pos, char32_t& out);
bool is_valid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t code_point);
std::string encode_utf8(std::u32string_view code_points);

// Number of code points; malformed sequences count one per byte.
std::size_t code_point_length(std::string_view text);

bool is_white_space(char32_t c);
std::string trim(std::string_view text);
bool is_blank(std::string_view text);

// Unicode NFKC normalisation and full case folding (ICU). Malformed UTF-8 is
// replaced by U+FFFD first.
std::string nfkc(std::string_view text);
std::string case_fold(std::string_view text);

// The value 0-9 of a Unicode decimal digit (general category Nd, so
// full-width ２ is 2); nullopt for anything else.
std::optional<int> decimal_digit_value(char32_t c);

// Replaces every Unicode decimal digit by its ASCII digit and leaves every
// other character as it is.
std::string to_ascii_digits(std::string_view text);

// True when every code point is a decimal digit (and there is at least one).
bool is_decimal_digits(std::string_view text);

} // namespace orvane::text
