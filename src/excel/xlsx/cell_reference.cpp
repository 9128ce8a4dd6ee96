/*
 * Turns A1-style text into 1-based row and column numbers and back. A range is split at its colon,
 * both halves go through the single-cell parser, and the corners are then sorted, so a parsed
 * range never has its first row or column beyond its last. The formatters build on column_letters
 * and check no bounds.
 */
#include "excel/xlsx/cell_reference.h"

#include <algorithm>

namespace orvane::excel::xlsx {

std::optional<CellReference> parse_cell_reference(std::string_view text)
{
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == '$')
        ++pos;
    std::uint32_t column = 0;
    const std::size_t letters_start = pos;
    while (pos < text.size() && pos - letters_start < 4) {
        char c = text[pos];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        // Letters count as 1 to 26 with no zero digit: "XFD" gives 24, then 630, then 16384, the
        // last column. Stopping after four letters keeps the sum far from overflow, and four
        // letters already exceed the bound.
        column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
        ++pos;
    }
    if (pos == letters_start || column > EXCEL_MAX_COLUMN)
        return std::nullopt;
    if (pos < text.size() && text[pos] == '$')
        ++pos;
    const std::size_t digits_start = pos;
    std::uint32_t row = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - digits_start < 8) {
        row = row * 10 + static_cast<std::uint32_t>(text[pos] - '0');
        ++pos;
    }
    // A ninth digit is left unread and so fails the end-of-text test, as does other trailing text.
    if (pos == digits_start || pos != text.size() || row == 0 || row > EXCEL_MAX_ROW)
        return std::nullopt;
    return CellReference{row, column};
}

std::optional<CellRange> parse_cell_range(std::string_view text)
{
    const std::size_t colon = text.find(':');
    // Without a colon, substr(0, npos) is the whole text.
    const auto first = parse_cell_reference(text.substr(0, colon));
    if (!first)
        return std::nullopt;
    CellReference last = *first;
    if (colon != std::string_view::npos) {
        const auto second = parse_cell_reference(text.substr(colon + 1));
        if (!second)
            return std::nullopt;
        last = *second;
    }
    return CellRange{std::min(first->row, last.row), std::min(first->column, last.column),
                     std::max(first->row, last.row), std::max(first->column, last.column)};
}

std::string column_letters(std::uint32_t column)
{
    std::string letters;
    while (column > 0) {
        // Subtracting 1 first makes 26 come out as Z: 28 gives B and leaves 1, which gives A, so
        // "AB". Column 0 gives an empty string.
        const std::uint32_t remainder = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + remainder));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string format_cell_reference(std::uint32_t row, std::uint32_t column)
{
    return column_letters(column) + std::to_string(row);
}

std::string format_cell_range(const CellRange& range)
{
    std::string text = format_cell_reference(range.first_row, range.first_column);
    if (range.last_row != range.first_row || range.last_column != range.first_column)
        text += ":" + format_cell_reference(range.last_row, range.last_column);
    return text;
}

} // namespace orvane::excel::xlsx
