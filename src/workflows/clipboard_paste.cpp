/*
 * Turns pasted text into payment rows and finds the registered instructor for each. Text is cut
 * into lines, lines into trimmed cells, and cells into a name, an optional course and three
 * amounts; any bad line throws. Matching is a separate step on the parsed rows: it looks names up
 * in an index keyed by the name without white space and leaves the id empty when the choice is not
 * unique.
 */
#include "workflows/clipboard_paste.h"

#include "common/text.h"
#include "domain/errors.h"

#include <array>
#include <limits>
#include <unordered_map>

namespace orvane::workflows {

namespace {

using domain::DomainError;

constexpr std::array<std::string_view, 3> HEADER_NAMES = {"강사", "성명", "이름"};
constexpr std::string_view WON_SIGN = "원";
constexpr std::string_view ACCOUNTING_ZERO = "-";

std::vector<std::string> split_lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is emptied before reuse.
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current.push_back(c);
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

std::vector<std::string> split_cells(std::string_view line)
{
    // One tab anywhere makes tab the separator, which leaves the commas in a pasted "1,200,000"
    // alone. In a line without tabs each comma splits, so amounts there must be written without
    // grouping.
    const char separator = line.find('\t') != std::string_view::npos ? '\t' : ',';
    std::vector<std::string> cells;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(separator, start);
        // Cells are trimmed after the split. Trimming the line first would remove leading or
        // trailing tabs and with them the empty cells they mark.
        cells.push_back(text::trim(line.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return cells;
}

std::int64_t parse_amount(std::string_view cell)
{
    std::string value;
    for (char c : text::trim(cell)) {
        if (c != ',')
            value.push_back(c);
    }
    if (value.size() >= WON_SIGN.size() && value.ends_with(WON_SIGN)) {
        value.resize(value.size() - WON_SIGN.size());
        // Removing the sign from "1,200 원" leaves "1200 " with a space that the digit check would
        // meet.
        value = text::trim(value);
    }
    // Accounting formats show a zero as a lone dash.
    if (value == ACCOUNTING_ZERO)
        return 0;
    // Must follow the lone dash test, or an accounting zero would be reported as negative.
    if (value.starts_with('-'))
        throw DomainError("negative_amount");
    if (!text::is_decimal_digits(value))
        throw DomainError("invalid_amount");
    std::int64_t amount = 0;
    for (char c : text::to_ascii_digits(value)) {
        const int digit = c - '0';
        // Tests before multiplying, because signed overflow is undefined. With amount at
        // 922337203685477580, a 7 gives exactly the largest value and passes, while for an 8 the
        // limit drops to 922337203685477579 and the amount is rejected.
        if (amount > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            throw DomainError("invalid_amount");
        amount = amount * 10 + digit;
    }
    return amount;
}

bool is_header_name(std::string_view cell)
{
    for (auto header : HEADER_NAMES) {
        if (cell == header)
            return true;
    }
    return false;
}

// Every registered name goes through here on each paste, so this copies the
// bytes of what it keeps instead of decoding and encoding the whole name.
std::string compact_name(std::string_view name)
{
    std::string kept;
    kept.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        char32_t c = 0;
        // A length of 0 leaves no way to advance, so the name is returned whole, white space
        // included, and then matches only an identical result.
        const std::size_t length = text::decode_code_point(name, pos, c);
        if (length == 0)
            return std::string(name);
        if (!text::is_white_space(c))
            kept.append(name.substr(pos, length));
        pos += length;
    }
    return kept;
}

} // namespace

std::vector<PastedPaymentRow> parse_pasted_payment_rows(std::string_view pasted)
{
    std::vector<PastedPaymentRow> rows;
    const auto lines = split_lines(pasted);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        if (text::is_blank(line))
            continue;
        const auto cells = split_cells(line);
        if (cells.size() < 4 || cells.size() > 5)
            throw DomainError("pasted_row_columns_invalid");
        // Headers are skipped only until the first row is stored; later such a cell is taken as a
        // name. The column check above applies to header lines too.
        if (rows.empty() && is_header_name(cells[0]))
            continue;
        // Row 500 is accepted and the next one throws. Blank and header lines do not count.
        if (rows.size() >= PASTED_PAYMENT_ROW_LIMIT)
            throw DomainError("pasted_rows_too_many");

        const bool with_course = cells.size() == 5;
        const std::size_t first_amount = with_course ? 2 : 1;
        PastedPaymentRow row;
        row.source_row_number = static_cast<std::int64_t>(index + 1);
        row.name = cells[0];
        // An empty course cell leaves the course unset, so matching treats it like a four-column
        // line.
        if (with_course && !cells[1].empty())
            row.course = cells[1];
        if (row.name.empty())
            throw DomainError("instructor_required");
        row.gross_payment = parse_amount(cells[first_amount]);
        row.employment_deduction = parse_amount(cells[first_amount + 1]);
        row.industrial_deduction = parse_amount(cells[first_amount + 2]);
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        throw DomainError("pasted_rows_missing");
    return rows;
}

bool holds_pasted_rows(std::string_view text)
{
    if (text.find('\t') != std::string_view::npos)
        return true;
    int filled_lines = 0;
    for (const std::string& line : split_lines(text)) {
        // The count rises only for lines that are not blank, because && skips the increment
        // otherwise.
        if (!text::is_blank(line) && ++filled_lines > 1)
            return true;
    }
    return false;
}

// Copies ids and courses, so the span need not outlive the constructor.
PastedRowMatcher::PastedRowMatcher(std::span<const domain::InstructorRecord> instructors)
{
    by_name_.reserve(instructors.size());
    for (const auto& instructor : instructors)
        by_name_[compact_name(instructor.name)].push_back({instructor.id, instructor.course});
}

std::vector<MatchedPastedRow> PastedRowMatcher::match(std::span<const PastedPaymentRow> rows) const
{
    std::vector<MatchedPastedRow> matched;
    matched.reserve(rows.size());
    for (const auto& row : rows) {
        std::optional<std::int64_t> id;
        const auto found = by_name_.find(compact_name(row.name));
        if (found != by_name_.end()) {
            const auto& namesakes = found->second;
            // A sole bearer of the name is taken even if the pasted course differs; the course
            // only decides between namesakes.
            if (namesakes.size() == 1) {
                id = namesakes.front().id;
            } else if (row.course) {
                const Namesake* only = nullptr;
                int count = 0;
                for (const auto& candidate : namesakes) {
                    if (candidate.course == *row.course) {
                        only = &candidate;
                        ++count;
                    }
                }
                // Two namesakes with the same course stay unresolved, as do those where none has
                // it.
                if (count == 1)
                    id = only->id;
            }
        }
        matched.push_back(MatchedPastedRow{.row = row, .instructor_id = id});
    }
    return matched;
}

// Builds the index anew on each call, so repeated pastes are cheaper through one kept
// PastedRowMatcher.
std::vector<MatchedPastedRow> match_pasted_rows(std::span<const PastedPaymentRow> rows,
                                                std::span<const domain::InstructorRecord> instructors)
{
    return PastedRowMatcher(instructors).match(rows);
}

} // namespace orvane::workflows
