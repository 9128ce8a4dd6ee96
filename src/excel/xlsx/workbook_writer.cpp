/*
 * Turns a loaded workbook with its edits back into container bytes. Each modified sheet has its
 * cell data and dimension generated anew and spliced into the original part at byte offsets taken
 * on loading. Texts new to the shared-string table collect in one index that serves all sheets, so
 * the table, or a new part with its relationship and content type, is written only after the last
 * sheet. Results are kept by entry number, and the archive is then assembled in the original
 * order, with untouched entries copied still compressed.
 */
#include "excel/xlsx/package_parts.h"
#include "excel/xlsx/serial_date.h"
#include "excel/xlsx/workbook.h"
#include "excel/xlsx/xml_escape.h"
#include "excel/xlsx/zip_archive.h"

#include <zip.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>

namespace orvane::excel::xlsx {

namespace {

constexpr std::string_view SHARED_STRINGS_TYPE =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr std::string_view STRICT_SHARED_STRINGS_TYPE =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/sharedStrings";
constexpr std::string_view SHARED_STRINGS_CONTENT_TYPE =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr std::string_view SPREADSHEET_NAMESPACE = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Texts of the edited sheets mapped to shared-string indices: a text already
// in the stored table keeps its index, any other is appended once.
class StringIndex {
  public:
    explicit StringIndex(const SharedStrings& strings) : strings_(strings)
    {
        index_.reserve(strings.stored_count());
        // emplace keeps the first entry for a key, so when the stored table repeats a text, a new
        // cell with that text gets the lowest index.
        for (std::uint32_t i = 0; i < strings.stored_count(); ++i)
            index_.emplace(strings.at(i), i);
    }

    std::uint32_t index_of(std::uint32_t pooled)
    {
        // Pool indices below the stored count are the table's own indices and pass through, so a
        // cell that kept its text keeps its exact entry even if the table holds duplicates.
        if (pooled < strings_.stored_count())
            return pooled;
        const std::string_view text = strings_.at(pooled);
        // The next free index is worked out before the text is appended. With 100 stored strings
        // the first new text gets 100 and the second 101; meeting the first again finds its entry
        // and returns 100 without adding.
        const auto [it, added] =
            index_.emplace(text, strings_.stored_count() + static_cast<std::uint32_t>(added_.size()));
        if (added)
            added_.push_back(text);
        return it->second;
    }

    const std::vector<std::string_view>& added() const { return added_; }

  private:
    // The views point into the table, which does not change while saving.
    const SharedStrings& strings_;
    std::unordered_map<std::string_view, std::uint32_t> index_;
    std::vector<std::string_view> added_;
};

void append_number(std::string& out, double value)
{
    // Without a precision, to_chars gives the shortest text that reads back as the same double, so
    // 0.1 stays "0.1". That takes at most 24 characters, so the buffer cannot run out.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_integer(std::string& out, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// "x:" for a name written with prefix x, "" for an unprefixed one.
std::string tag_prefix(std::string_view prefix)
{
    return prefix.empty() ? std::string() : std::string(prefix) + ":";
}

std::string tag_prefix(const ElementName& name)
{
    return tag_prefix(name.prefix);
}

// "2024-03-05", "2024-03-05T10:30:00.250" or "10:30:00.250".
std::string iso_8601_text(const Cell& cell)
{
    const double serial = std::bit_cast<double>(cell.payload);
    const auto value = serial_to_date_time(serial);
    // The conversion must succeed for a time cell too, although only its time of day is used.
    if (!value)
        throw XlsxError("date outside the calendar");
    const std::int64_t milliseconds = cell.kind == CellKind::time ? serial_time_of_day(serial) : value->milliseconds;
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(value->date.year()),
                  static_cast<unsigned>(value->date.month()), static_cast<unsigned>(value->date.day()));
    char fraction[8];
    // Padded to three digits, so 5 ms becomes ".005" and not ".5".
    std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(milliseconds % 1000));
    const std::string clock = format_time_of_day(milliseconds) + fraction;
    if (cell.kind == CellKind::date)
        return date;
    if (cell.kind == CellKind::time)
        return clock;
    return std::string(date) + "T" + clock;
}

// "PT30H15M0.250S" for a span of days.
std::string iso_8601_duration(double days)
{
    // Rounds to whole milliseconds once, before splitting, so no field can round up to 60.
    // 108,900,250 ms gives 30 hours, 1815 % 60 = 15 minutes, 108,900 % 60 = 0 seconds and 250 ms.
    // Hours are not reduced to days. The remainders would carry a minus sign for a negative span,
    // so callers pass none.
    const std::int64_t milliseconds = std::llround(days * MILLISECONDS_PER_DAY);
    char text[64];
    std::snprintf(text, sizeof text, "PT%lldH%lldM%lld.%03lldS", static_cast<long long>(milliseconds / 3'600'000),
                  static_cast<long long>(milliseconds / 60'000 % 60), static_cast<long long>(milliseconds / 1000 % 60),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

double stored_serial(const Cell& cell, bool date1904)
{
    const double serial = std::bit_cast<double>(cell.payload);
    // Calendar values in memory count in the 1900 system whatever the workbook uses, so they are
    // shifted back when it uses 1904. Times, durations and plain numbers have no epoch and stay as
    // they are.
    const bool calendar = cell.kind == CellKind::date_time || cell.kind == CellKind::date;
    return (calendar && date1904) ? serial - DATE_1904_OFFSET : serial;
}

class SheetDataWriter {
  public:
    SheetDataWriter(const Workbook& workbook, const Sheet& sheet, StringIndex& strings)
        : workbook_(workbook), sheet_(sheet), strings_(strings), p_(tag_prefix(sheet.source().sheet_data_name))
    {
    }

    // Cells written with an index into the shared strings, repeats included; valid after write().
    // The save adds it to the table's total count.
    std::uint64_t shared_string_cells = 0;

    std::string write()
    {
        // The declarations follow the name directly, so they must bring their own leading space.
        // The element keeps the prefix it had in the part, and the rows and cells inside use the
        // same one.
        std::string out = "<" + p_ + "sheetData" + sheet_.source().sheet_data_name.declarations + ">";
        for (const Row& row : sheet_.rows())
            write_row(out, row);
        out += "</" + p_ + "sheetData>";
        return out;
    }

  private:
    void write_row(std::string& out, const Row& row)
    {
        out += '<';
        out += p_;
        out += "row r=\"";
        append_integer(out, row.number);
        out.push_back('"');
        // The row style is optional, so an explicit style 0 is still written, unlike a cell's,
        // where 0 is the default and is left out.
        if (row.style) {
            out += " s=\"";
            append_integer(out, *row.style);
            out += "\" customFormat=\"1\"";
        }
        if (row.properties.height) {
            out += " ht=\"";
            append_number(out, *row.properties.height);
            out.push_back('"');
            if (row.properties.custom_height)
                out += " customHeight=\"1\"";
        }
        if (row.properties.hidden)
            out += " hidden=\"1\"";
        // Attributes carried over as ready-made text, appended without escaping. They must not
        // repeat one written above, or the row would not be well-formed XML.
        out += row.other_attributes;
        if (row.cells.empty()) {
            out += "/>";
            return;
        }
        out.push_back('>');
        for (const Cell& cell : row.cells)
            write_cell(out, row.number, cell);
        out += "</";
        out += p_;
        out += "row>";
    }

    void write_cell(std::string& out, std::uint32_t row, const Cell& cell)
    {
        out += '<';
        out += p_;
        out += "c r=\"";
        out += format_cell_reference(row, cell.column);
        out.push_back('"');
        if (cell.style) {
            out += " s=\"";
            append_integer(out, cell.style);
            out.push_back('"');
        }
        // Null when the cell has no formula. The choice below between an inline text result and a
        // shared string depends on it, so it is looked up before the value is built.
        const Formula* formula = cell.formula == FormulaKind::none ? nullptr : sheet_.formula(row, cell.column);
        const char* type = nullptr;
        std::string value;
        // The kind decides how the payload is read: a flag, a signed integer, the bits of a
        // double, or an index into the string pool for decimal, error and text. A type left null
        // writes no t attribute, which means a number in SpreadsheetML.
        switch (cell.kind) {
        case CellKind::empty:
            break;
        case CellKind::boolean:
            type = "b";
            value = cell.payload ? "1" : "0";
            break;
        case CellKind::integer:
            append_integer(value, static_cast<std::int64_t>(cell.payload));
            break;
        case CellKind::date_time:
        case CellKind::date:
        case CellKind::time:
            // A serial reads back as a date only under a date format; any
            // other date is written as its ISO 8601 text, as it may have come.
            if (cell.kind == CellKind::date ||
                workbook_.styles().number_format_class(cell.style) != NumberFormatClass::date_time) {
                type = "d";
                value = iso_8601_text(cell);
                break;
            }
            append_number(value, stored_serial(cell, workbook_.uses_1904_dates()));
            break;
        case CellKind::duration:
            // Under a duration format the serial number is enough to read back as a span;
            // elsewhere it needs the ISO text. A negative span goes out as a plain number in
            // either case, since the ISO text is built for non-negative ones.
            if (workbook_.styles().number_format_class(cell.style) != NumberFormatClass::duration &&
                std::bit_cast<double>(cell.payload) >= 0) {
                type = "d";
                value = iso_8601_duration(std::bit_cast<double>(cell.payload));
                break;
            }
            append_number(value, stored_serial(cell, workbook_.uses_1904_dates()));
            break;
        case CellKind::real:
            append_number(value, stored_serial(cell, workbook_.uses_1904_dates()));
            break;
        case CellKind::decimal:
            // A decimal is kept as its own digits in the pool and written as they stand, which
            // avoids the rounding a trip through double could bring.
            value = workbook_.strings().at(static_cast<std::uint32_t>(cell.payload));
            break;
        case CellKind::error:
            type = "e";
            append_xml_text(value, workbook_.strings().at(static_cast<std::uint32_t>(cell.payload)));
            break;
        case CellKind::text:
            // A formula's text result is stored in the cell itself as "str", so it neither enters
            // the shared strings nor adds to their cell count.
            if (formula) {
                type = "str";
                append_xml_text(value, workbook_.strings().at(static_cast<std::uint32_t>(cell.payload)));
            } else {
                type = "s";
                append_integer(value, strings_.index_of(static_cast<std::uint32_t>(cell.payload)));
                ++shared_string_cells;
            }
            break;
        }
        if (type) {
            out += " t=\"";
            out += type;
            out.push_back('"');
        }
        // An empty cell is still written, because its style would be lost otherwise.
        if (!formula && cell.kind == CellKind::empty) {
            out += "/>";
            return;
        }
        out.push_back('>');
        // The formula must come before the value, as the schema fixes that order. A formula
        // without a result gets no value element.
        if (formula)
            write_formula(out, *formula);
        if (cell.kind != CellKind::empty) {
            out += '<';
            out += p_;
            out += "v>";
            out += value;
            out += "</";
            out += p_;
            out += "v>";
        }
        out += "</";
        out += p_;
        out += "c>";
    }

    void write_formula(std::string& out, const Formula& formula) const
    {
        out += '<';
        out += p_;
        out += 'f';
        if (formula.kind == FormulaKind::shared)
            out += " t=\"shared\"";
        else if (formula.kind == FormulaKind::array)
            out += " t=\"array\"";
        if (!formula.reference.empty()) {
            out += " ref=\"";
            append_xml_attribute(out, formula.reference);
            out.push_back('"');
        }
        // The index ties the cells of a shared formula together and is kept as the text it was
        // read as.
        if (!formula.shared_index.empty()) {
            out += " si=\"";
            append_xml_attribute(out, formula.shared_index);
            out.push_back('"');
        }
        // A formula element without text is still meaningful: a cell that follows a shared formula
        // carries only its index.
        if (formula.text.empty()) {
            out += "/>";
            return;
        }
        out.push_back('>');
        append_xml_text(out, formula.text);
        out += "</";
        out += p_;
        out += "f>";
    }

    const Workbook& workbook_;
    const Sheet& sheet_;
    StringIndex& strings_;
    const std::string p_;
};

std::string dimension_element(const Sheet& sheet)
{
    const ElementName& name = sheet.source().dimension_name;
    return "<" + tag_prefix(name) + "dimension" + name.declarations + " ref=\"" +
           format_cell_range(CellRange{1, 1, sheet.max_row(), sheet.max_column()}) + "\"/>";
}

// Replaces the bytes from begin up to but not including end in the original document; equal
// offsets make a pure insertion.
struct Splice {
    std::int64_t begin;
    std::int64_t end;
    std::string text;
};

std::string apply_splices(const std::string& document, std::vector<Splice> splices)
{
    // Offsets all refer to the original document, so the splices are applied in one pass from the
    // front and none has to be adjusted for another. At the same start an insertion sorts before a
    // replacement. Splicing "X" over 1 to 3 and "Y" in at 4 turns "abcdef" into "aXdYef".
    std::sort(splices.begin(), splices.end(),
              [](const Splice& a, const Splice& b) { return a.begin != b.begin ? a.begin < b.begin : a.end < b.end; });
    std::string out;
    out.reserve(document.size());
    std::int64_t position = 0;
    for (const Splice& splice : splices) {
        // Rejects overlapping, reversed and out-of-range splices before the casts below, where a
        // negative difference would become a huge length.
        if (splice.begin < position || splice.end < splice.begin ||
            splice.end > static_cast<std::int64_t>(document.size()))
            throw XlsxError("part layout unexpected");
        out.append(document, static_cast<std::size_t>(position), static_cast<std::size_t>(splice.begin - position));
        out += splice.text;
        position = splice.end;
    }
    out.append(document, static_cast<std::size_t>(position), std::string::npos);
    return out;
}

std::string rewrite_sheet(const std::string& document, const Sheet& sheet, const std::string& sheet_data)
{
    const SheetSource& source = sheet.source();
    // A negative offset means the place was not found on loading. Non-UTF-8 parts are refused
    // because the generated text is UTF-8 and would not match the bytes around it.
    if (!source.utf8 || source.sheet_data_begin < 0 || source.sheet_data_end < source.sheet_data_begin)
        throw XlsxError("sheet part cannot be rewritten");
    std::vector<Splice> splices{{source.sheet_data_begin, source.sheet_data_end, sheet_data}};
    // An existing dimension is replaced; otherwise one is inserted at the recorded place. With
    // neither offset set, the sheet goes out without a dimension and only its cell data changes.
    if (source.dimension_begin >= 0 && source.dimension_end >= source.dimension_begin)
        splices.push_back({source.dimension_begin, source.dimension_end, dimension_element(sheet)});
    else if (source.dimension_insert_at >= 0)
        splices.push_back({source.dimension_insert_at, source.dimension_insert_at, dimension_element(sheet)});
    return apply_splices(document, std::move(splices));
}

std::string shared_string_items(const std::vector<std::string_view>& texts, std::string_view prefix)
{
    const std::string p = tag_prefix(prefix);
    std::string out;
    for (const std::string_view text : texts) {
        // XML consumers may drop white space at either end of a text unless it is marked as
        // preserved. The emptiness test must come first, as front() and back() need a character.
        const bool keep_space = !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\n' ||
                                                  text.back() == '\n' || text.front() == '\t' || text.back() == '\t');
        out += "<" + p + "si><" + p + "t";
        out += keep_space ? " xml:space=\"preserve\">" : ">";
        append_xml_text(out, text);
        out += "</" + p + "t></" + p + "si>";
    }
    return out;
}

// Replaces the value of attribute `name` in a start tag, when it is there.
void set_attribute_value(std::string& tag, std::string_view name, std::uint64_t value)
{
    // The leading space keeps the key from matching the tail of a longer attribute name. A missing
    // attribute is not added.
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos)
        return;
    const std::size_t begin = at + key.size();
    const std::size_t end = tag.find('"', begin);
    if (end == std::string::npos)
        return;
    tag.replace(begin, end - begin, std::to_string(value));
}

// The document with `children` added at the end of its root, whose start
// tag becomes `start_tag`.
std::string append_to_root(const std::string& document, const RootElement& root, std::string start_tag,
                           const std::string& children)
{
    if (!root.utf8 || root.start_tag_begin < 0 || root.start_tag_end <= root.start_tag_begin)
        throw XlsxError("part cannot be rewritten");
    // Both offsets belong to the unchanged document, so the start tag may grow or shrink without
    // moving the place where the children go.
    if (root.end_tag_begin >= 0) {
        return apply_splices(document, {{root.start_tag_begin, root.start_tag_end, std::move(start_tag)},
                                        {root.end_tag_begin, root.end_tag_begin, children}});
    }
    // An empty root written as one empty-element tag.
    const std::size_t slash = start_tag.rfind('/');
    if (slash == std::string::npos)
        throw XlsxError("part layout unexpected");
    // The last slash is the one that closes the tag, since slashes in namespace values come
    // earlier. `<sst count="0"/>` becomes `<sst count="0">`, then the children, then `</sst>`.
    start_tag.erase(slash, 1);
    return apply_splices(document,
                         {{root.start_tag_begin, root.start_tag_end, start_tag + children + "</" + root.name + ">"}});
}

std::string start_tag_of(const std::string& document, const RootElement& root)
{
    if (root.start_tag_begin < 0 || root.start_tag_end <= root.start_tag_begin ||
        root.start_tag_end > static_cast<std::int64_t>(document.size()))
        throw XlsxError("part layout unexpected");
    return document.substr(static_cast<std::size_t>(root.start_tag_begin),
                           static_cast<std::size_t>(root.start_tag_end - root.start_tag_begin));
}

std::string append_shared_strings(const std::string& document, const RootElement& root,
                                  const std::vector<std::string_view>& added, std::uint64_t total_cells,
                                  std::uint64_t unique_count)
{
    // The root offsets must come from this same document, because the tag is cut out by them and
    // put back in the same place.
    std::string start_tag = start_tag_of(document, root);
    set_attribute_value(start_tag, "count", total_cells);
    set_attribute_value(start_tag, "uniqueCount", unique_count);
    return append_to_root(document, root, std::move(start_tag), shared_string_items(added, root.prefix));
}

std::string new_shared_strings_part(const std::vector<std::string_view>& added, std::uint64_t total_cells, bool strict)
{
    // Holds only the added texts, numbered from 0, so it matches the indices in the cells only
    // when the workbook had no stored strings.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" +
           std::string(strict ? STRICT_SPREADSHEET_NAMESPACE : SPREADSHEET_NAMESPACE) + "\" count=\"" +
           std::to_string(total_cells) + "\" uniqueCount=\"" + std::to_string(added.size()) + "\">" +
           shared_string_items(added, "") + "</sst>";
}

// The document with one element, built for the root's prefix, added to its root.
std::string append_element(const std::string& document, const std::function<std::string(std::string_view)>& element)
{
    // The callback gets the prefix with its colon, so that the new element lands in the same
    // namespace as the root's other children.
    const RootElement root = locate_root(document);
    return append_to_root(document, root, start_tag_of(document, root), element(tag_prefix(root.prefix)));
}

std::string unused_relationship_id(const std::vector<Relationship>& relationships)
{
    // Starts one past the number of relationships, which is often free at once, and goes up past
    // any id in use. With rId1, rId2 and rId4 present it tries rId4, finds it taken and returns
    // rId5.
    for (std::uint32_t n = static_cast<std::uint32_t>(relationships.size()) + 1;; ++n) {
        const std::string id = "rId" + std::to_string(n);
        bool taken = false;
        for (const Relationship& relationship : relationships)
            taken = taken || relationship.id == id;
        if (!taken)
            return id;
    }
}

std::string relative_target(std::string_view from_part, std::string_view to_part)
{
    // A target in the source part's folder or below it is written relative to that folder: from
    // "xl/workbook.xml", "xl/sharedStrings.xml" becomes "sharedStrings.xml". Anything else is
    // written from the package root with a leading slash.
    const std::size_t slash = from_part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : from_part.substr(0, slash + 1);
    if (to_part.starts_with(folder))
        return std::string(to_part.substr(folder.size()));
    return "/" + std::string(to_part);
}

// The part declared as the shared-string table, when it may become the
// table: it is missing, or it is one (a part of another kind under that
// type stays as it is).
std::optional<std::string> reusable_string_table(const ZipArchive& source, const std::optional<std::string>& declared)
{
    if (!declared)
        return std::nullopt;
    const auto index = source.find(*declared);
    if (!index)
        return declared;
    try {
        const RootElement root = locate_root(source.inflate(*index));
        // The root's name includes its prefix, so the prefix and its colon are cut off before
        // comparing.
        const std::string_view local =
            std::string_view(root.name).substr(root.prefix.empty() ? 0 : root.prefix.size() + 1);
        return local == "sst" ? declared : std::nullopt;
    } catch (const XmlError&) {
        // A part that does not parse is treated like one of another kind: it stays, and the table
        // gets a name of its own.
        return std::nullopt;
    }
}

// An in-memory ZIP archive being written.
class ArchiveWriter {
  public:
    ArchiveWriter()
    {
        zip_error_t error;
        zip_error_init(&error);
        buffer_ = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (buffer_)
            archive_ = zip_open_from_source(buffer_, ZIP_TRUNCATE, &error);
        zip_error_fini(&error);
        if (!archive_) {
            // A throwing constructor runs no destructor, so the buffer is freed here. A failed
            // open leaves its ownership with the caller.
            if (buffer_)
                zip_source_free(buffer_);
            throw XlsxError("archive not created");
        }
        // The open archive took over the first reference and releases it on closing. This second
        // one keeps the buffer alive so that finish() can read the result from it.
        zip_source_keep(buffer_);
    }

    ~ArchiveWriter()
    {
        // The archive is still open when finish() was not reached or closing failed. Discarding it
        // drops the pending changes without writing.
        if (archive_)
            zip_discard(archive_);
        zip_source_free(buffer_);
    }

    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    void copy_entry(const ZipArchive& source, std::size_t index, const std::string& name)
    {
        // Takes the compressed bytes as they are, without inflating them. They are read only when
        // the archive is closed, so the source archive must outlive finish().
        zip_source_t* data = zip_source_zip(archive_, source.handle(), index, ZIP_FL_COMPRESSED, 0, -1);
        add(name, data);
    }

    void add_data(const std::string& name, std::string content)
    {
        // libzip neither copies nor frees this buffer and reads it when the archive is closed, so
        // the text has to stay at the same address until then.
        contents_.push_back(std::move(content));
        const std::string& kept = contents_.back();
        zip_source_t* data = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
        const zip_int64_t index = add(name, data);
        if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0)
            throw XlsxError("archive entry not compressed");
    }

    Bytes finish()
    {
        if (zip_close(archive_) != 0)
            throw XlsxError("archive not written");
        // A successful close has freed the handle, so it is cleared to keep the destructor from
        // discarding it again. After a failed close the handle is still valid and is left for the
        // destructor.
        archive_ = nullptr;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(buffer_, &stat) != 0 || zip_source_open(buffer_) != 0)
            throw XlsxError("archive not readable");
        Bytes bytes(static_cast<std::size_t>(stat.size));
        const zip_int64_t got = zip_source_read(buffer_, bytes.data(), bytes.size());
        zip_source_close(buffer_);
        if (got < 0 || static_cast<std::uint64_t>(got) != stat.size)
            throw XlsxError("archive not readable");
        return bytes;
    }

  private:
    zip_int64_t add(const std::string& name, zip_source_t* data)
    {
        if (!data)
            throw XlsxError("archive entry not created");
        // On success libzip owns the data source; on failure it still belongs to the caller and
        // must be freed.
        const zip_int64_t index = zip_file_add(archive_, name.c_str(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(data);
            throw XlsxError("archive entry not added");
        }
        return index;
    }

    zip_source_t* buffer_ = nullptr;
    zip_t* archive_ = nullptr;
    // A deque, because adding at its end leaves existing elements in place. In a growing vector,
    // short strings would move along with their characters, and libzip would be left with dangling
    // pointers.
    std::deque<std::string> contents_;
};

} // namespace

Bytes save_workbook(const Workbook& workbook)
{
    return as_xlsx_error([&] {
        const PackageSource& package = workbook.package();
        const ZipArchive source(std::span<const std::uint8_t>(package.bytes->data(), package.bytes->size()));

        StringIndex strings(workbook.strings());
        std::map<std::size_t, std::string> replaced; // by entry
        std::uint64_t shared_string_cells = 0;
        for (const Sheet& sheet : workbook.sheets()) {
            if (!sheet.modified()) {
                // The table's count covers the whole workbook, so sheets that are not rewritten
                // add the number found on loading.
                shared_string_cells += sheet.source().shared_string_cells;
                continue;
            }
            const auto index = source.find(sheet.source().part_name);
            if (!index)
                throw XlsxError("sheet part missing");
            SheetDataWriter writer(workbook, sheet, strings);
            const std::string sheet_data = writer.write();
            shared_string_cells += writer.shared_string_cells;
            replaced[*index] = rewrite_sheet(source.inflate(*index), sheet, sheet_data);
        }

        std::vector<std::pair<std::string, std::string>> created;
        // Checked after all sheets, since each may add texts. When no new text turned up, the
        // shared-string table is copied unchanged.
        if (!strings.added().empty()) {
            const std::uint64_t unique_count = workbook.strings().stored_count() + strings.added().size();
            if (!package.shared_strings_part.empty()) {
                const auto index = source.find(package.shared_strings_part);
                if (!index)
                    throw XlsxError("shared strings part missing");
                replaced[*index] = append_shared_strings(source.inflate(*index), package.shared_strings_root,
                                                         strings.added(), shared_string_cells, unique_count);
            } else {
                const auto rels_index = source.find(package.workbook_relationships_part);
                const auto types_index = source.find("[Content_Types].xml");
                if (!rels_index || !types_index)
                    throw XlsxError("package parts missing");
                const std::string types = source.inflate(*types_index);
                // A shared-string part the content types declare but nothing
                // relates to is the one other readers take: the table goes
                // there, or they would read its (empty) texts in ours' place.
                const auto declared = reusable_string_table(
                    source, first_part_of_type(read_content_types(types), SHARED_STRINGS_CONTENT_TYPE));
                std::string part_name = declared.value_or("xl/sharedStrings.xml");
                // Tries "xl/sharedStrings.xml", then "xl/sharedStrings2.xml",
                // "xl/sharedStrings3.xml" and so on, until no entry has the name.
                if (!declared)
                    for (int n = 2; source.find(part_name); ++n)
                        part_name = "xl/sharedStrings" + std::to_string(n) + ".xml";
                const std::string rels = source.inflate(*rels_index);
                const std::string id = unused_relationship_id(read_relationships(rels).relationships);
                replaced[*rels_index] = append_element(rels, [&](std::string_view p) {
                    std::string relationship =
                        "<" + std::string(p) + "Relationship Id=\"" + id + "\" Type=\"" +
                        std::string(package.strict ? STRICT_SHARED_STRINGS_TYPE : SHARED_STRINGS_TYPE) + "\" Target=\"";
                    append_xml_attribute(relationship, relative_target(package.workbook_part, part_name));
                    return relationship + "\"/>";
                });
                // A reused name is already declared with the right content type, so only a new one
                // needs an Override. Part names there start with a slash, unlike entry names.
                if (!declared) {
                    replaced[*types_index] = append_element(types, [&](std::string_view p) {
                        std::string override_element = "<" + std::string(p) + "Override PartName=\"/";
                        append_xml_attribute(override_element, part_name);
                        return override_element + "\" ContentType=\"" + std::string(SHARED_STRINGS_CONTENT_TYPE) +
                               "\"/>";
                    });
                }
                std::string part = new_shared_strings_part(strings.added(), shared_string_cells, package.strict);
                // A reused part that exists is overwritten in its own entry, because adding it
                // again would put two entries of one name in the archive.
                if (const auto orphan = source.find(part_name))
                    replaced[*orphan] = std::move(part);
                else
                    created.emplace_back(part_name, std::move(part));
            }
        }

        // Declared after the source archive and the replaced texts, and so destroyed before them,
        // which matters because copied entries read from the source up to the close.
        ArchiveWriter writer;
        const auto& entries = source.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto it = replaced.find(i);
            if (it == replaced.end())
                writer.copy_entry(source, i, entries[i].name);
            else
                writer.add_data(entries[i].name, std::move(it->second));
        }
        // New parts go after the original entries, whose order stays unchanged.
        for (auto& [name, content] : created)
            writer.add_data(name, std::move(content));
        return writer.finish();
    });
}

} // namespace orvane::excel::xlsx
