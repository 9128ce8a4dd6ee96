// The parts of the text helpers that need ICU's Unicode data: NFKC, case
// folding and decimal digits of every script.

#include "common/text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <stdexcept>

namespace orvane::text {

namespace {

// The lossy round trip replaces malformed bytes by this program's own rule, one U+FFFD per byte,
// before ICU sees the text, so the outcome does not depend on how ICU treats bad input.
icu::UnicodeString to_icu(std::string_view text)
{
    const std::string clean = encode_utf8(decode_utf8_lossy(text));
    return icu::UnicodeString::fromUTF8(icu::StringPiece(clean.data(), static_cast<int32_t>(clean.size())));
}

std::string from_icu(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

std::string nfkc(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it must not be deleted. Failures come back through
    // `status` rather than as exceptions, which is why it is checked after each call.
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
    // Full folding can change the length: "ß" becomes "ss". It uses no locale and does not
    // normalise, so a caller that needs NFKC as well has to call nfkc itself.
    s.foldCase(U_FOLD_CASE_DEFAULT);
    return from_icu(s);
}

std::optional<int> decimal_digit_value(char32_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    // ASCII digits have already returned, so other ASCII is refused without a lookup. The category
    // test keeps out characters that merely look like digits, such as the superscript "²".
    if (c < 0x80 || u_charType(static_cast<UChar32>(c)) != U_DECIMAL_DIGIT_NUMBER)
        return std::nullopt;
    const int32_t value = u_charDigitValue(static_cast<UChar32>(c));
    if (value < 0 || value > 9)
        return std::nullopt;
    return value;
}

// Malformed bytes are copied through unchanged rather than replaced, unlike in nfkc and case_fold.
// A full-width "２" shrinks from three bytes to one, so the result is never longer than the input.
std::string to_ascii_digits(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        const std::size_t n = decode_code_point(text, pos, cp);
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
    // Strict decoding makes malformed text answer false instead of throwing. Empty text needs its
    // own test, because the loop below would find nothing wrong with it.
    const auto cps = decode_utf8(text);
    if (!cps || cps->empty())
        return false;
    for (char32_t c : *cps) {
        if (!decimal_digit_value(c))
            return false;
    }
    return true;
}

} // namespace orvane::text
