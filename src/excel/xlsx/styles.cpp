/*
 * Builds the table that leads from a cell's style index to its number format. The SAX handler
 * gathers custom format codes and the format id of each cell format; finish() then settles a class
 * for each id, which has to come after parsing because number_format_class() looks only at the
 * settled list.
 */
#include "excel/xlsx/styles.h"

#include "excel/xlsx/xml_reader.h"

#include <charconv>

namespace orvane::excel::xlsx {

namespace {

std::uint32_t to_index(const char* text)
{
    // The digits must fill the whole value: "12" gives 12, while "12a", "-1", an empty value or
    // one past 32 bits throws. A missing attribute counts as 0.
    std::uint32_t value = 0;
    const std::string_view view(text ? text : "0");
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (error != std::errc() || end != view.data() + view.size())
        throw XmlError("style index malformed");
    return value;
}

class StylesHandler final : public XmlHandler {
  public:
    explicit StylesHandler(StyleTable& table) : table_(table) {}

    void start_element(std::string_view name, const XmlAttributes& attributes, XmlReader&) override
    {
        if (name == "numFmt") {
            const char* code = attributes.find("formatCode");
            table_.add_number_format(to_index(attributes.find("numFmtId")), code ? code : "");
        } else if (name == "cellXfs") {
            in_cell_formats_ = true;
        } else if (name == "xf" && in_cell_formats_) {
            // The style part has xf elements in cellStyleXfs too; taking those in would shift the
            // indices that cells use.
            table_.add_cell_format(to_index(attributes.find("numFmtId")));
        }
    }

    void end_element(std::string_view name, XmlReader&) override
    {
        if (name == "cellXfs")
            in_cell_formats_ = false;
    }

    void characters(std::string_view) override {}

  private:
    StyleTable& table_;
    bool in_cell_formats_ = false;
};

} // namespace

void StyleTable::finish()
{
    classes_.clear();
    classes_.reserve(cell_format_ids_.size());
    for (const std::uint32_t id : cell_format_ids_) {
        // A custom code wins over a built-in format with the same id.
        const auto custom = custom_formats_.find(id);
        classes_.push_back(custom != custom_formats_.end() ? classify_number_format_code(custom->second)
                                                           : classify_builtin_number_format(id));
    }
}

std::string StyleTable::number_format_code(std::uint32_t style) const
{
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
