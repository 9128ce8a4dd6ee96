/*
 * Decides whether a number format shows a plain number, a date or time, or elapsed time. Built-in
 * formats are judged by their id alone, custom ones by scanning the code text for date letters and
 * elapsed-time tags. The two ways are independent: the table of codes serves only the lookup of a
 * built-in format's text.
 */
#include "excel/xlsx/number_format.h"

#include <array>
#include <utility>

namespace orvane::excel::xlsx {

namespace {

// Ids without an entry have no fixed code, so the lookup finds nothing for them. The code of 13 is
// split into several literals because two question marks followed by a slash form a trigraph,
// which some compilers turn into a backslash.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 36> BUILTIN_FORMATS{{
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);(\"$\"#,##0)"},
    {6, "\"$\"#,##0_);[Red](\"$\"#,##0)"},
    {7, "\"$\"#,##0.00_);(\"$\"#,##0.00)"},
    {8, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?"
         "?/?"
         "?"},
    {14, "mm-dd-yy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yy h:mm"},
    {37, "#,##0_);(#,##0)"},
    {38, "#,##0_);[Red](#,##0)"},
    {39, "#,##0.00_);(#,##0.00)"},
    {40, "#,##0.00_);[Red](#,##0.00)"},
    {41, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))"},
    {42, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))"},
    {43, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))"},
    {44, R"(_("$"* #,##0.00_)_("$"* \(#,##0.00\)_("$"* "-"??_)_(@_))"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
}};

// The letter m stands for months or minutes, but both lead to the same class, so they need not be
// told apart.
bool is_date_letter(char c)
{
    switch (c) {
    case 'd':
    case 'm':
    case 'h':
    case 'y':
    case 's':
    case 'D':
    case 'M':
    case 'H':
    case 'Y':
    case 'S':
        return true;
    default:
        return false;
    }
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// [h], [hh], [m], [mm], [s], [ss]: the elapsed-time tags.
bool is_elapsed_tag(std::string_view inside)
{
    // One letter or the same letter twice: "h" and "HH" pass, while "hm" and "Red" do not.
    if (inside.empty() || inside.size() > 2)
        return false;
    const char first = lower(inside[0]);
    if (first != 'h' && first != 'm' && first != 's')
        return false;
    return inside.size() == 1 || lower(inside[1]) == first;
}

} // namespace

// The returned view points at a string literal and stays valid for the whole run.
std::optional<std::string_view> builtin_number_format(std::uint32_t id)
{
    for (const auto& [builtin_id, code] : BUILTIN_FORMATS)
        if (builtin_id == id)
            return code;
    return std::nullopt;
}

NumberFormatClass classify_builtin_number_format(std::uint32_t id)
{
    // 46 is the built-in "[h]:mm:ss", the one that counts elapsed hours.
    if (id == 46)
        return NumberFormatClass::duration;
    // 27 to 36 and 50 to 58 have no entry in the table, so they can only be recognised by id.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || id == 45 || id == 47 || (id >= 50 && id <= 58))
        return NumberFormatClass::date_time;
    return NumberFormatClass::number;
}

NumberFormatClass classify_number_format_code(std::string_view code)
{
    // Only the section before the first semicolon counts; without one, npos takes the whole code.
    const std::string_view section = code.substr(0, code.find(';'));
    bool date_letter = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (c == '"') {
            const std::size_t close = section.find('"', i + 1);
            // With no closing quote the rest is taken as literal text, and the letters seen so far
            // decide.
            if (close == std::string_view::npos)
                break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is literal, a padding width or a fill
        } else if (c == '[') {
            const std::size_t close = section.find(']', i + 1);
            if (close == std::string_view::npos)
                break;
            // An elapsed tag settles the class at once, so "[h]:mm" is a duration although mm
            // follows.
            if (is_elapsed_tag(section.substr(i + 1, close - i - 1)))
                return NumberFormatClass::duration;
            // Other brackets are skipped whole, so the d in "[Red]0" does not make a date.
            i = close;
        } else if (is_date_letter(c)) {
            date_letter = true;
        }
    }
    return date_letter ? NumberFormatClass::date_time : NumberFormatClass::number;
}

} // namespace orvane::excel::xlsx
