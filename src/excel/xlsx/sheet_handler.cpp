/*
 * Turns the parser's element and text events of a worksheet into the rows, cells, formulas and
 * merged ranges of a Sheet, and notes the byte offsets of its sheetData and dimension elements.
 * Elements are told apart by their depth and by the section they stand in. A cell's attributes are
 * kept when it starts, its text is gathered while it is open, and its end converts that text by
 * the cell's type. Start and end events share the depth and the section flags, so they must come
 * balanced and in document order. Malformed content throws XmlError.
 */
#include "excel/xlsx/sheet_handler.h"

#include "excel/xlsx/serial_date.h"
#include "excel/xlsx/xml_escape.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

namespace orvane::excel::xlsx {

namespace {

// Succeeds when from_chars takes the whole text, so an empty text, a leading blank, a leading plus
// and an overflow all fail. "12x" fails too but leaves 12 in out, so the result must be checked
// before out is used.
template <typename Number> bool read_number(std::string_view text, Number& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

std::uint32_t read_unsigned(std::string_view text)
{
    std::uint32_t value = 0;
    // from_chars takes no minus for an unsigned type, so "-1" fails here just as "4294967296"
    // does, which 32 bits cannot hold.
    if (!read_number(text, value))
        throw XmlError("number malformed");
    return value;
}

// Nearly every number of a sheet: an optional minus and at most 18
// digits, which always fit. Reads them as from_chars would, in one pass
// that also tells them apart from everything else (false).
bool read_short_integer(std::string_view text, std::int64_t& out)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    // A lone minus leaves no digits. False is no verdict on longer text: a number of 19 digits may
    // still fit, and set_number tries it again with from_chars.
    if (digits.empty() || digits.size() > 18)
        return false;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = negative ? -value : value;
    return true;
}

std::string_view trim_ascii(std::string_view text)
{
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Reads a field of fixed width, without sign or blanks. The bounds are tested first, so a caller
// may pass a position past the end; out is written on success alone.
bool digits_at(std::string_view text, std::size_t pos, std::size_t count, int& out)
{
    if (pos + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

// "HH:MM:SS" with an optional fraction; the milliseconds of the day.
std::optional<std::int64_t> parse_clock(std::string_view text)
{
    int hour = 0, minute = 0, second = 0;
    // The tests run left to right, and the size test must stand before text[2] is read. Seconds
    // are optional, so "10:30" passes as well.
    if (!digits_at(text, 0, 2, hour) || text.size() < 5 || text[2] != ':' || !digits_at(text, 3, 2, minute))
        return std::nullopt;
    std::size_t pos = 5;
    double fraction = 0;
    if (pos < text.size() && text[pos] == ':') {
        if (!digits_at(text, pos + 1, 2, second))
            return std::nullopt;
        pos += 3;
        if (pos < text.size() && text[pos] == '.') {
            std::size_t end = pos + 1;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            // The fraction is read with its point, so ".25" becomes 0.25. A point with no digit
            // after it is refused.
            if (end == pos + 1 || !read_number(text.substr(pos, end - pos), fraction))
                return std::nullopt;
            pos = end;
        }
    }
    // A zone designator may follow; the cell keeps its wall-clock time.
    const std::string_view zone = text.substr(pos);
    if (!zone.empty() && zone != "Z" && !((zone[0] == '+' || zone[0] == '-') && zone.size() == 6 && zone[3] == ':'))
        return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // "10:30:15.25" gives 37815 seconds, so 37815000 + 250 = 37815250. Rounding can reach a full
    // day: "23:59:59.9996" gives 86400000, which is why parse_iso_8601_cell compares the result
    // with the length of a day.
    return (hour * 3600 + minute * 60 + second) * std::int64_t{1000} + std::llround(fraction * 1000);
}

} // namespace

// Maps the t attribute of a cell. A cell without one does not come here, as start_cell has already
// set it to number; an unknown name ends the read.
SheetHandler::CellType SheetHandler::cell_type(std::string_view t)
{
    if (t == "s")
        return CellType::shared_string;
    if (t == "n")
        return CellType::number;
    if (t == "b")
        return CellType::boolean;
    if (t == "e")
        return CellType::error;
    if (t == "str")
        return CellType::formula_string;
    if (t == "inlineStr")
        return CellType::inline_string;
    if (t == "d")
        return CellType::iso_date;
    throw XmlError("cell type unknown");
}

// The sheet, the strings, the styles and the limits are held by reference and must outlive the
// handler. The context itself is not kept.
SheetHandler::SheetHandler(const SheetReadContext& context, Sheet& sheet, Scope scope)
    : sheet_(sheet), strings_(context.added_strings), stored_strings_(context.stored_strings), styles_(context.styles),
      limits_(context.limits), date1904_(context.date1904), scope_(scope)
{
}

void SheetHandler::start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader& reader)
{
    // Compared as read, not read back: a load that spans the depth just
    // stored with the fields beside it waits for the store on every element.
    const int depth = ++depth_;
    // Inside a foreign element the depth is still counted, so that end_element can tell which end
    // tag closes it.
    if (foreign_depth_)
        return;
    if (depth == 1) {
        if (!name.is(XmlNamespace::spreadsheet, "worksheet"))
            throw XmlError("root element foreign");
        // A dimension inserted later takes the root's prefix, unless the part has its own
        // dimension element, whose name replaces this in start_top_level.
        sheet_.source_for_loading().dimension_name.prefix = reader.element_prefix();
    } else if (depth == 3 && scope_ == Scope::around_rows && in_sheet_data_ &&
               reader.tag_offset() == placeholder_offset_ &&
               name.local == ROWS_PLACEHOLDER.substr(1, ROWS_PLACEHOLDER.size() - 3)) {
        // Name and byte offset must both match, so an element of the same name elsewhere is not
        // taken for the placeholder. This is tested ahead of the namespace because the placeholder
        // has no prefix: where the main elements carry one, it would count as foreign.
        placeholder_seen_ = true;
    } else if (name.ns != XmlNamespace::spreadsheet) {
        // What an extension's element holds is the extension's, main
        // elements included.
        foreign_depth_ = depth;
        // A foreign child of the root still marks where a dimension would have to go before it.
        if (depth == 2)
            note_top_level(name, reader);
    } else if (depth == 2) {
        start_top_level(name.local, attributes, reader);
    } else if (in_sheet_data_) {
        // Rows are taken at depth 3 and cells at depth 4 alone; the same names at another depth do
        // not start a row or a cell.
        if (depth == 3 && name.local == "row")
            start_row(attributes);
        else if (depth == 4 && name.local == "c")
            start_cell(attributes);
        else if (in_cell_)
            start_in_cell(name.local, attributes);
    } else if (in_merge_cells_ && depth == 3 && name.local == "mergeCell") {
        const char* ref = attributes.find("ref");
        const auto range = ref ? parse_cell_range(ref) : std::nullopt;
        // A missing ref and an unreadable one end the read alike.
        if (!range)
            throw XmlError("merged range malformed");
        sheet_.add_merged_range(*range);
    }
}

// Runs with depth_ as the matching start left it, so the count goes down after the tests and both
// handlers see the same depth for one element.
void SheetHandler::end_element(const XmlName& name, XmlReader& reader)
{
    if (foreign_depth_) {
        if (depth_ == foreign_depth_)
            foreign_depth_ = 0;
        --depth_;
        return;
    }
    if (depth_ == 2) {
        if (name.local == "sheetData") {
            in_sheet_data_ = false;
            auto& source = sheet_.source_for_loading();
            // A tag length of zero means that the element has no end tag of its own, as with
            // <sheetData/>. Its end is then the end of its start tag, kept in pending_end_.
            source.sheet_data_end = reader.tag_length() == 0 ? pending_end_ : reader.tag_offset() + reader.tag_length();
        } else if (name.local == "mergeCells") {
            in_merge_cells_ = false;
        } else if (name.local == "dimension") {
            auto& source = sheet_.source_for_loading();
            source.dimension_end = reader.tag_length() == 0 ? pending_end_ : reader.tag_offset() + reader.tag_length();
        }
    } else if (in_cell_) {
        if (depth_ == 4) {
            finish_cell();
        } else if (collecting_ && collect_depth_ == depth_) {
            collecting_ = false;
            // Values are decoded by their cell type, once it is settled.
            if (collect_target_ != Target::value)
                decode_spreadsheet_escapes(text_);
            // Swapping hands over the text without a copy and leaves text_ the other buffer to
            // reuse; begin_collecting clears it. Inline text is appended instead, because rich
            // text comes in several runs: "ab" and "cd" must join to "abcd".
            if (collect_target_ == Target::formula)
                std::swap(formula_text_, text_);
            else if (collect_target_ == Target::value)
                std::swap(value_text_, text_);
            else
                inline_text_ += text_;
        } else if (depth_ == phonetic_depth_) {
            phonetic_depth_ = 0;
        }
    }
    --depth_;
}

void SheetHandler::characters(std::string_view text)
{
    // Appending joins text that arrives in several pieces. Text between elements, such as
    // indentation, is dropped because nothing is being collected then.
    if (collecting_)
        text_.append(text);
}

void SheetHandler::note_top_level(const XmlName& name, XmlReader& reader)
{
    auto& source = sheet_.source_for_loading();
    // The first child other than sheetPr fixes the place, since a dimension comes after sheetPr
    // and before the rest. Later children leave it alone.
    if (source.dimension_insert_at < 0 && !name.is(XmlNamespace::spreadsheet, "sheetPr"))
        source.dimension_insert_at = reader.tag_offset();
    pending_end_ = reader.tag_offset() + reader.tag_length();
}

void SheetHandler::start_top_level(std::string_view name, const XmlAttributes& attributes, XmlReader& reader)
{
    note_top_level(XmlName{name, XmlNamespace::spreadsheet}, reader);
    auto& source = sheet_.source_for_loading();
    if (name == "sheetData") {
        in_sheet_data_ = true;
        source.sheet_data_begin = reader.tag_offset();
        // The prefix and the namespace declarations are kept with the offsets, so that the element
        // can be named again as it was.
        source.sheet_data_name = {std::string(reader.element_prefix()), namespace_declarations(attributes)};
    } else if (name == "mergeCells") {
        in_merge_cells_ = true;
    } else if (name == "dimension") {
        source.dimension_begin = reader.tag_offset();
        source.dimension_name = {std::string(reader.element_prefix()), namespace_declarations(attributes)};
    }
}

void SheetHandler::start_row(const XmlAttributes& attributes)
{
    if (scope_ == Scope::around_rows)
        throw XmlError("row outside the rows read apart");
    // A run of rows read on its own cannot know how many rows went before it, so counting from
    // row_counter_ would give a wrong number.
    if (scope_ == Scope::rows_only && !attributes.find("r"))
        throw XmlError("row number left to its place");
    // The default when r is absent: after row 7 comes row 8. An r attribute overrides it below.
    std::uint32_t number = row_counter_ + 1;
    RowProperties properties;
    std::optional<std::uint32_t> style;
    bool custom_format = false;
    std::string other;
    attributes.for_each([&](std::string_view attribute, std::string_view value) {
        if (attribute == "r") {
            number = read_unsigned(value);
        } else if (attribute == "ht") {
            double height = 0;
            if (!read_number(value, height))
                throw XmlError("row height malformed");
            properties.height = height;
        } else if (attribute == "customHeight") {
            properties.custom_height = value == "1" || value == "true";
        } else if (attribute == "hidden") {
            properties.hidden = value == "1" || value == "true";
        } else if (attribute == "s") {
            style = read_unsigned(value);
        } else if (attribute == "customFormat") {
            custom_format = value == "1" || value == "true";
        } else if (attribute != "spans") {
            // spans is only a hint of the cells' extent and goes stale on edits
            other.push_back(' ');
            other.append(attribute);
            other += "=\"";
            append_xml_attribute(other, value);
            other.push_back('"');
        }
    });
    // The check also keeps row_counter_ within the sheet, so that adding 1 for the next row cannot
    // overflow.
    if (number == 0 || number > EXCEL_MAX_ROW)
        throw XmlError("row number out of range");
    row_counter_ = number;
    column_counter_ = 0;
    // The row is looked up when its first stored cell ends. An element without cells or properties
    // thus adds no row.
    row_ = nullptr;
    // Row properties alone do not make a row used; past the limit they are dropped.
    if (!storing_ || number > limits_.max_rows)
        return;
    if (properties.height || properties.hidden || custom_format || !other.empty() || style) {
        row_ = &sheet_.row_for_loading(number);
        row_->properties = properties;
        // The style index takes effect under customFormat alone, though an index by itself is
        // enough to create the row.
        if (custom_format)
            row_->style = style;
        row_->other_attributes = std::move(other);
    }
}

// Resets what the last cell left and settles the position and type. Nothing is stored until
// finish_cell, since the value and the formula are still to come.
void SheetHandler::start_cell(const XmlAttributes& attributes)
{
    if (scope_ == Scope::around_rows)
        throw XmlError("cell outside the rows read apart");
    in_cell_ = true;
    cell_style_ = 0;
    cell_type_ = CellType::number;
    // Only a cell with a formula leaves anything in the formula's fields.
    if (formula_kind_ != FormulaKind::none) {
        formula_text_.clear();
        formula_ = {};
    }
    formula_kind_ = FormulaKind::none;
    value_text_.clear();
    inline_text_.clear();
    has_value_ = false;
    // Without a reference a cell follows the one before it in its row.
    std::uint32_t row = row_counter_ ? row_counter_ : 1;
    std::uint32_t column = column_counter_ + 1;
    // The hot path of every load: the three attributes a cell has are
    // told apart by their one-letter names; a prefixed one is another
    // vocabulary's.
    for (const char** p = attributes.pairs(); *p; p += 2) {
        const char* attribute = p[0];
        // Passes over names that are empty or longer than one letter.
        if (attribute[0] == '\0' || attribute[1] != '\0')
            continue;
        const std::string_view value(p[1]);
        if (attribute[0] == 'r') {
            if (value.empty())
                continue; // read as no reference at all
            const auto reference = parse_cell_reference(value);
            if (!reference)
                throw XmlError("cell reference malformed");
            row = reference->row;
            column = reference->column;
        } else if (attribute[0] == 's') {
            cell_style_ = read_unsigned(value);
        } else if (attribute[0] == 't') {
            cell_type_ = cell_type(value);
        }
    }
    if (column > EXCEL_MAX_COLUMN)
        throw XmlError("column out of range");
    cell_row_ = row;
    cell_column_ = column;
    // A later cell without a reference counts on from here: after C5 the counter is 3, so the next
    // cell goes to column 4.
    column_counter_ = column;
}

void SheetHandler::start_in_cell(std::string_view name, const XmlAttributes& attributes)
{
    if (depth_ == 5 && name == "v") {
        begin_collecting(Target::value);
        // Set at the start tag, so an empty element counts as present; set_cell_value tells the
        // empty text apart.
        has_value_ = true;
    } else if (depth_ == 5 && name == "f") {
        const char* t = attributes.find("t");
        // A missing t and one that is neither shared nor array both give an ordinary formula.
        formula_kind_ = !t                              ? FormulaKind::ordinary
                        : std::strcmp(t, "shared") == 0 ? FormulaKind::shared
                        : std::strcmp(t, "array") == 0  ? FormulaKind::array
                                                        : FormulaKind::ordinary;
        formula_.kind = formula_kind_;
        if (const char* ref = attributes.find("ref"))
            formula_.reference = ref;
        if (const char* si = attributes.find("si"))
            formula_.shared_index = si;
        begin_collecting(Target::formula);
    } else if (name == "rPh") {
        // Phonetic runs hold reading aids, not cell text, so their t elements are skipped until
        // the run that set this depth ends.
        if (!phonetic_depth_)
            phonetic_depth_ = depth_;
    } else if (name == "t" && !phonetic_depth_ && depth_ >= 6) {
        // Inline text sits at depth 6 directly under is, or at 7 inside a rich text run. A t
        // directly under the cell, at depth 5, is not taken.
        begin_collecting(Target::inline_text);
        has_value_ = true;
    }
}

void SheetHandler::begin_collecting(Target target)
{
    collecting_ = true;
    collect_target_ = target;
    // The depth marks which end tag finishes the text, so the end of an element nested inside does
    // not stop it early.
    collect_depth_ = depth_;
    text_.clear();
}

void SheetHandler::finish_cell()
{
    in_cell_ = false;
    // Noted ahead of the limit test, so the cells that are not stored count as used too.
    sheet_.note_used(cell_row_, cell_column_);
    // The first cell past either limit turns storing off for good. Later cells are dropped even if
    // they lie within the limits.
    if (storing_ && (cell_row_ > limits_.max_rows || cell_column_ > limits_.max_columns)) {
        storing_ = false;
        sheet_.mark_exceeded_limits();
    }
    if (!storing_) {
        // Still read the value, so that a malformed one is found wherever it stands.
        Cell scratch;
        // The conversion throws as it would for a stored cell, while set_text and the shared
        // string count stay idle because storing_ is false.
        set_cell_value(scratch);
        return;
    }
    // A cell's reference may name another row than the element around it, so the row found last is
    // reused only when the numbers agree.
    if (!row_ || row_->number != cell_row_)
        row_ = &sheet_.row_for_loading(cell_row_);
    Cell& cell = sheet_.cell_for_loading(*row_, cell_column_);
    cell.style = cell_style_;
    cell.formula = formula_kind_;
    set_cell_value(cell);
    if (formula_kind_ != FormulaKind::none) {
        formula_.text = formula_text_;
        // The formula is moved out, and start_cell resets formula_ before the next cell uses it.
        sheet_.add_formula(cell_row_, cell_column_, std::move(formula_));
    }
}

void SheetHandler::set_cell_value(Cell& cell)
{
    // An empty <v/> leaves the cell empty, whatever its type says.
    if (cell_type_ != CellType::inline_string && value_text_.empty())
        return;
    switch (cell_type_) {
    case CellType::number:
        if (has_value_ && !trim_ascii(value_text_).empty())
            set_number(cell, trim_ascii(value_text_));
        break;
    case CellType::shared_string: {
        if (!has_value_)
            break;
        const std::uint32_t index = read_unsigned(trim_ascii(value_text_));
        // Indexes count from zero, so with 10 stored strings 9 is the last that passes. This also
        // runs for cells that are not stored.
        if (index >= stored_strings_)
            throw XmlError("shared string index out of range");
        cell.kind = CellKind::text;
        cell.payload = index;
        if (storing_)
            ++sheet_.source_for_loading().shared_string_cells;
        break;
    }
    case CellType::boolean:
        if (!has_value_)
            break;
        cell.kind = CellKind::boolean;
        cell.payload = read_unsigned(trim_ascii(value_text_)) != 0 ? 1 : 0;
        break;
    case CellType::error:
        if (has_value_) {
            // Escapes are decoded in this and the formula string case, not for numbers, indexes
            // and booleans, which are parsed as they stand.
            decode_spreadsheet_escapes(value_text_);
            set_text(cell, CellKind::error, value_text_);
        }
        break;
    case CellType::formula_string:
        if (has_value_) {
            decode_spreadsheet_escapes(value_text_);
            set_text(cell, CellKind::text, value_text_);
        }
        break;
    case CellType::inline_string:
        if (has_value_)
            set_text(cell, CellKind::text, inline_text_);
        break;
    case CellType::iso_date:
        if (has_value_ && !value_text_.empty()) {
            const auto value = parse_iso_8601_cell(trim_ascii(value_text_));
            if (!value)
                throw XmlError("date cell malformed");
            cell.kind = value->kind;
            // The payload is a plain 64-bit field and the kind tells how to read it. Serials go in
            // as the bits of a double, not as a rounded integer.
            cell.payload = std::bit_cast<std::uint64_t>(value->number);
        }
        break;
    }
}

void SheetHandler::set_text(Cell& cell, CellKind kind, const std::string& text)
{
    cell.kind = kind;
    // Returning here keeps the texts of dropped cells out of the string table.
    if (!storing_)
        return;
    cell.payload = strings_.add(text);
    // The place is taken as the last cell of the row, in the last row of the sheet, so the text
    // must be set right after its cell is added and before another follows.
    if (scope_ == Scope::rows_only)
        added_text_cells_.emplace_back(static_cast<std::uint32_t>(sheet_.rows().size() - 1),
                                       static_cast<std::uint32_t>(row_->cells.size() - 1));
}

// Needs text that is not empty, which the caller ensures. The digits decide between integer and
// double, then the cell's number format decides whether the value is a plain number, a duration, a
// time or a date.
void SheetHandler::set_number(Cell& cell, std::string_view text)
{
    // from_chars accepts a minus but no plus.
    if (text.front() == '+')
        text.remove_prefix(1);
    double number = 0;
    std::int64_t integer = 0;
    bool is_integer = read_short_integer(text, integer);
    if (!is_integer) {
        // A loop: find_first_of looks each character up in the set by memchr.
        const bool real =
            std::any_of(text.begin(), text.end(), [](char c) { return c == '.' || c == 'e' || c == 'E'; });
        // Whole numbers too long for the short path land here: "9223372036854775807" still fits,
        // while "9223372036854775808" does not and is read as a double below. "1e3" is a real too,
        // although its value is whole.
        is_integer = !real && read_number(text, integer);
    }
    if (!is_integer) {
        // from_chars reads "inf" and "nan" as numbers, so they need the test for finite values;
        // "1e999" already fails as out of range.
        if (!read_number(text, number) || !std::isfinite(number))
            throw XmlError("number malformed");
    } else {
        number = static_cast<double>(integer);
    }
    const NumberFormatClass format = styles_.number_format_class(cell_style_);
    if (format == NumberFormatClass::number) {
        cell.kind = is_integer ? CellKind::integer : CellKind::real;
        // Integers are stored as they are, not by way of a double, which would lose digits above
        // 2^53.
        cell.payload = is_integer ? static_cast<std::uint64_t>(integer) : std::bit_cast<std::uint64_t>(number);
        return;
    }
    if (format == NumberFormatClass::duration) {
        // A duration may be negative or longer than a day, so it is settled before the value is
        // looked at.
        cell.kind = CellKind::duration;
    } else if (number >= 0 && number < 1 && std::llround(number * MILLISECONDS_PER_DAY) < MILLISECONDS_PER_DAY) {
        // A value below one day is a time of day unless it rounds up to the full day: 0.999999999
        // is 86399999.9 milliseconds, rounds to 86400000 and becomes a date-time.
        cell.kind = CellKind::time;
    } else {
        cell.kind = CellKind::date_time;
        // Date-times alone are shifted, since a time of day and a duration do not depend on the
        // day the count starts from.
        if (date1904_)
            number += DATE_1904_OFFSET;
    }
    cell.payload = std::bit_cast<std::uint64_t>(number);
}

namespace {

// "PT12H30M15.5S" and its shorter forms, which Excel writes for a time span
// in a Strict workbook; the span in days.
std::optional<double> parse_iso_duration(std::string_view text)
{
    // A bare "PT" names no amount and is refused rather than read as zero.
    if (!text.starts_with("PT") || text.size() == 2)
        return std::nullopt;
    text.remove_prefix(2);
    double days = 0;
    constexpr std::string_view UNITS = "HMS";
    constexpr double PER_DAY[] = {24, 24 * 60, 24 * 60 * 60};
    std::size_t next_unit = 0; // each unit at most once, in order
    while (!text.empty()) {
        std::size_t end = 0;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
            ++end;
        double amount = 0;
        if (end == 0 || end == text.size() || !read_number(text.substr(0, end), amount))
            return std::nullopt;
        // The search starts after the last unit found, so "PT5M3H" and a repeated unit find
        // nothing. A decimal point is allowed in the seconds alone.
        const std::size_t unit = UNITS.find(text[end], next_unit);
        if (unit == std::string_view::npos ||
            (text[end] != 'S' && text.substr(0, end).find('.') != std::string_view::npos))
            return std::nullopt;
        // "PT12H30M15.5S" adds 12/24, 30/1440 and 15.5/86400, about 0.521013 days. Amounts may
        // exceed their unit, so "PT30H" is 1.25.
        days += amount / PER_DAY[unit];
        next_unit = unit + 1;
        text.remove_prefix(end + 1);
    }
    return days;
}

} // namespace

std::optional<CellValue> parse_iso_8601_cell(std::string_view text)
{
    // Tried first, because the leading "PT" cannot begin a date or a clock time. The workbook's
    // date system plays no part in this function: the date is spelled out, not counted.
    if (const auto days = parse_iso_duration(text))
        return CellValue::of_serial(CellKind::duration, *days);
    int year = 0, month = 0, day = 0;
    // The size test comes first and covers the reads of text[4] and text[7].
    const bool has_date = text.size() >= 10 && digits_at(text, 0, 4, year) && text[4] == '-' &&
                          digits_at(text, 5, 2, month) && text[7] == '-' && digits_at(text, 8, 2, day);
    if (!has_date) {
        const auto clock = parse_clock(text);
        // Text without a date must be a time of day: "10:30:00" is 37800000 milliseconds, stored
        // as 0.4375.
        if (!clock || *clock >= MILLISECONDS_PER_DAY)
            return std::nullopt;
        return CellValue::of_serial(CellKind::time, static_cast<double>(*clock) / MILLISECONDS_PER_DAY);
    }
    const auto date = make_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    if (!date)
        return std::nullopt;
    // A date alone gets its own kind, unlike one with a midnight time. Past this return text[10]
    // exists.
    if (text.size() == 10)
        return CellValue::of_serial(CellKind::date, date_time_to_serial(*date, 0));
    if (text[10] != 'T' && text[10] != ' ')
        return std::nullopt;
    const auto clock = parse_clock(text.substr(11));
    // A time that rounds up to a full day is refused, not carried into the next date.
    if (!clock || *clock >= MILLISECONDS_PER_DAY)
        return std::nullopt;
    return CellValue::of_serial(CellKind::date_time, date_time_to_serial(*date, *clock));
}

} // namespace orvane::excel::xlsx
