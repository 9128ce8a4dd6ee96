/*
 * Parses the style part by SAX into a StyleTable. The handler tracks element depth and which table
 * it is in, feeding number format codes and cell format ids into the table as they pass. Once the
 * document ends, finish() joins the two into one class per cell format. Lookups by class depend on
 * that last step, while lookups by code read the two raw tables directly.
 */
#include "excel/xlsx/styles.h"

#include "excel/xlsx/xml_reader.h"

#include <charconv>

namespace orvane::excel::xlsx {

namespace {

// A missing attribute counts as 0. The whole text must be digits that fit 32 bits: "12" gives 12,
// while "", "-1" and "12a" throw.
std::uint32_t to_index(const char* text)
{
    std::uint32_t value = 0;
    const std::string_view view(text ? text : "0");
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size())
        throw XmlError("style index malformed");
    return value;
}

// Number formats are read from the style sheet's own table only: a
// differential format (dxf) and an extension carry numFmt elements too,
// whose ids may repeat one of the table's with another code.
class StylesHandler final : public XmlHandler {
  public:
    explicit StylesHandler(StyleTable& table) : table_(table) {}

    void start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader&) override
    {
        // Counted before any namespace check, so that foreign elements stay balanced with
        // end_element, which decrements for each of them.
        ++depth_;
        if (depth_ == 1) {
            if (!name.is(XmlNamespace::spreadsheet, "styleSheet"))
                throw XmlError("root element foreign");
        } else if (name.ns != XmlNamespace::spreadsheet) {
            return;
        } else if (depth_ == 2) {
            table_kind_ = name.local == "numFmts"   ? Table::number_formats
                          : name.local == "cellXfs" ? Table::cell_formats
                                                    : Table::none;
        } else if (depth_ == 3 && table_kind_ == Table::number_formats && name.local == "numFmt") {
            const char* code = attributes.find("formatCode");
            table_.add_number_format(to_index(attributes.find("numFmtId")), code ? code : "");
        } else if (depth_ == 3 && table_kind_ == Table::cell_formats && name.local == "xf") {
            table_.add_cell_format(to_index(attributes.find("numFmtId")));
        }
    }

    void end_element(const XmlName&, XmlReader&) override
    {
        // Tests the depth of the element being closed, before the decrement, so leaving a depth-2
        // element ends its table.
        if (depth_-- == 2)
            table_kind_ = Table::none;
    }

    void characters(std::string_view) override {}

  private:
    enum class Table : std::uint8_t { none, number_formats, cell_formats };

    StyleTable& table_;
    int depth_ = 0;
    Table table_kind_ = Table::none;
};

} // namespace

void StyleTable::finish()
{
    classes_.clear();
    classes_.reserve(cell_format_ids_.size());
    // The sheet's own code wins over the built-in meaning of the same id.
    for (const std::uint32_t id : cell_format_ids_) {
        const auto custom = custom_formats_.find(id);
        classes_.push_back(custom != custom_formats_.end() ? classify_number_format_code(custom->second)
                                                           : classify_builtin_number_format(id));
    }
}

std::string StyleTable::number_format_code(std::uint32_t style) const
{
    // An index past the cell formats, or an id with neither a custom nor a built-in code, reads as
    // "General".
    if (style >= cell_format_ids_.size())
        return "General";
    const std::uint32_t id = cell_format_ids_[style];
    if (const auto custom = custom_formats_.find(id); custom != custom_formats_.end())
        return custom->second;
    return std::string(builtin_number_format(id).value_or("General"));
}

StyleTable read_styles(std::string_view document)
{
    StyleTable table;
    StylesHandler handler(table);
    parse_xml(document, handler);
    table.finish();
    return table;
}

} // namespace orvane::excel::xlsx
