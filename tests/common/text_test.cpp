/*
 * Fixes the behaviour of the UTF-8 helpers at their edges: counting, decoding, trimming,
 * normalising and reading digits. The inputs mix valid text with malformed bytes, because counting
 * and trimming must cope with both while decoding refuses the latter. Results are compared byte
 * for byte, so the expected strings show what is kept as well as what is removed.
 */
#include "common/text.h"

#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace text = orvane::text;

namespace {

TEST(Text, CodePointLengthCountsCharactersNotBytes)
{
    EXPECT_EQ(text::code_point_length(""), 0u);
    EXPECT_EQ(text::code_point_length("abc"), 3u);
    EXPECT_EQ(text::code_point_length("방과후"), 3u);
    EXPECT_EQ(text::code_point_length("\xF0\x9F\x98\x80"), 1u);
    // Neither byte can begin a sequence, and each counts as one.
    EXPECT_EQ(text::code_point_length("\xFF\xFE"), 2u);
}

TEST(Text, DecodeRefusesMalformedUtf8)
{
    EXPECT_TRUE(text::is_valid_utf8("강사 A"));
    EXPECT_FALSE(text::is_valid_utf8("\xC0\xAF"));         // overlong "/"
    EXPECT_FALSE(text::is_valid_utf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(text::is_valid_utf8("\xF4\x90\x80\x80")); // above U+10FFFF
    EXPECT_FALSE(text::is_valid_utf8("\xE6\x97"));         // truncated
    // Going through code points and back gives the same bytes for sequences of three, four and one
    // bytes.
    EXPECT_EQ(text::encode_utf8(*text::decode_utf8("가\xF0\x9F\x98\x80z")), "가\xF0\x9F\x98\x80z");
}

TEST(Text, TrimUsesTheUnicodeWhiteSpaceSet)
{
    EXPECT_EQ(text::trim("  a b \t"), "a b");
    EXPECT_EQ(text::trim("\xE3\x80\x80홍길동\xC2\xA0"), "홍길동"); // U+3000 ideographic, U+00A0
    EXPECT_EQ(text::trim("\xE2\x80\xAF"
                         "x"
                         "\xE2\x81\x9F"),
              "x"); // U+202F, U+205F
    EXPECT_EQ(text::trim("\x1C"
                         "x"
                         "\x85"),
              "x\x85"); // a lone 0x85 byte is not U+0085
    EXPECT_EQ(text::trim("x\xC2\x85"), "x");
    EXPECT_EQ(text::trim("\xE2\x80\x8B"
                         "x"),
              "\xE2\x80\x8B"
              "x"); // zero-width space is not white space
    // Malformed bytes at the end stay, and so does what a cut-short or
    // stray byte leaves before a whole code point.
    const std::pair<std::string_view, std::string_view> endings[]{
        {" \xED\x99\x8D\xEA\xB3", "\xED\x99\x8D\xEA\xB3"},
        {"x\xF0\xEA\xB3\x84 ", "x\xF0\xEA\xB3\x84"},
        {"x\xE3\x80\x80\x80", "x\xE3\x80\x80\x80"},
        {"x\x80\x80\x80\x80", "x\x80\x80\x80\x80"},
        {"\xB3\x84", "\xB3\x84"},
        {"\xE3\x80\x80\xEA\xB3\x84", "\xEA\xB3\x84"},
    };
    // The first pair loses its leading space but keeps the two bytes of an unfinished character at
    // the end.
    for (const auto& [raw, trimmed] : endings)
        EXPECT_EQ(text::trim(raw), trimmed);
    EXPECT_TRUE(text::is_blank(" \r\n\xE3\x80\x80"));
    EXPECT_TRUE(text::is_blank(""));
    EXPECT_FALSE(text::is_blank(" . "));
}

TEST(Text, NfkcAndCaseFold)
{
    EXPECT_EQ(text::nfkc("ＡＢＣ１２３"), "ABC123");
    EXPECT_EQ(text::nfkc("ㆍ"), "ᆞ");
    EXPECT_EQ(text::nfkc("\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"), "한"); // conjoining jamo compose
    // Folding can lengthen the text: the single ß becomes two letters.
    EXPECT_EQ(text::case_fold("Straße ABC"), "strasse abc");
}

TEST(Text, DecimalDigitsOfEveryScriptCountByValue)
{
    EXPECT_EQ(text::decimal_digit_value(U'7'), 7);
    EXPECT_EQ(text::decimal_digit_value(U'\uFF12'), 2);            // full-width
    EXPECT_EQ(text::decimal_digit_value(U'\u0663'), 3);            // Arabic-Indic
    EXPECT_EQ(text::decimal_digit_value(U'\u00B2'), std::nullopt); // superscript two is not Nd
    EXPECT_EQ(text::decimal_digit_value(U'\u2460'), std::nullopt); // circled one
    EXPECT_EQ(text::decimal_digit_value(U'a'), std::nullopt);
    // Only the digits change; the hyphen stays as it is.
    EXPECT_EQ(text::to_ascii_digits("２０２５-０３"), "2025-03");
    EXPECT_TRUE(text::is_decimal_digits("１２3"));
    // An empty string is refused here, although is_blank accepts it: at least one digit is needed.
    EXPECT_FALSE(text::is_decimal_digits(""));
    EXPECT_FALSE(text::is_decimal_digits("12a"));
}

} // namespace
