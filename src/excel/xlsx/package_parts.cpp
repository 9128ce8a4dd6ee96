#include "excel/xlsx/package_parts.h"

#include "excel/xlsx/xml_escape.h"
#include "excel/xlsx/xml_reader.h"

#include <cstring>

namespace orvane::excel::xlsx {

namespace {

std::string attribute_or_empty(const XmlAttributes& attributes, std::string_view name)
{
    const char* value = attributes.find(name);
    return value ? value : "";
}

class RelationshipsHandler final : public XmlHandler {
  public:
    std::vector<Relationship> relationships;

    void start_element(std::string_view name, const XmlAttributes& attributes, XmlReader&) override
    {
        if (name != "Relationship")
            return;
        Relationship relationship;
        relationship.id = attribute_or_empty(attributes, "Id");
        relationship.type = attribute_or_empty(attributes, "Type");
        relationship.target = attribute_or_empty(attributes, "Target");
        relationship.external = attribute_or_empty(attributes, "TargetMode") == "External";
        relationships.push_back(std::move(relationship));
    }
    void end_element(std::string_view, XmlReader&) override {}
    void characters(std::string_view) override {}
};

class WorkbookHandler final : public XmlHandler {
  public:
    WorkbookPart part;

    void start_element(std::string_view name, const XmlAttributes& attributes, XmlReader&) override
    {
        if (name == "sheet") {
            const char* sheet_name = attributes.find("name");
            const char* id = attributes.find("id");
            if (!sheet_name)
                throw XmlError("sheet entry incomplete");
            // An entry that points at no part is left out, as Excel and
            // other readers leave it out.
            if (id && *id)
                part.sheets.push_back(SheetEntry{sheet_name, id});
        } else if (name == "workbookPr") {
            const std::string date1904 = attribute_or_empty(attributes, "date1904");
            part.date1904 = date1904 == "1" || date1904 == "true";
        }
    }
    void end_element(std::string_view, XmlReader&) override {}
    void characters(std::string_view) override {}
};

class SharedStringsHandler final : public XmlHandler {
  public:
    explicit SharedStringsHandler(SharedStrings& strings) : strings_(strings) {}

    RootElement layout;

    void start_element(std::string_view name, const XmlAttributes&, XmlReader& reader) override
    {
        ++depth_;
        if (depth_ == 1) {
            note_root_start(layout, name, reader);
        } else if (depth_ == 2 && name == "si") {
            text_.clear();
        } else if (name == "rPh" && !phonetic_depth_) {
            phonetic_depth_ = depth_;
        } else if (name == "t" && !phonetic_depth_ && depth_ >= 3) {
            collecting_ = true;
            run_start_ = text_.size();
        }
    }

    void end_element(std::string_view name, XmlReader& reader) override
    {
        if (depth_ == 1) {
            note_root_end(layout, reader);
        } else if (depth_ == 2 && name == "si") {
            strings_.add(std::move(text_));
            text_.clear();
        } else if (depth_ == phonetic_depth_) {
            phonetic_depth_ = 0;
        } else if (name == "t" && collecting_) {
            collecting_ = false;
            decode_spreadsheet_escapes(text_, run_start_);
        }
        --depth_;
    }

    void characters(std::string_view text) override
    {
        if (collecting_)
            text_.append(text);
    }

  private:
    SharedStrings& strings_;
    int depth_ = 0;
    int phonetic_depth_ = 0;
    bool collecting_ = false;
    std::size_t run_start_ = 0; // where the text of the current <t> begins
    std::string text_;
};

} // namespace

std::vector<Relationship> read_relationships(std::string_view document)
{
    RelationshipsHandler handler;
    parse_xml(document, handler);
    return std::move(handler.relationships);
}

bool has_relationship_type(const Relationship& relationship, std::string_view last_segment)
{
    const std::string_view type = relationship.type;
    return type.size() > last_segment.size() && type.ends_with(last_segment) &&
           type[type.size() - last_segment.size() - 1] == '/';
}

std::string resolve_part_name(std::string_view source_part, std::string_view target)
{
    std::string combined;
    if (!target.empty() && target.front() == '/') {
        combined = target.substr(1);
    } else {
        const std::size_t slash = source_part.rfind('/');
        combined = std::string(slash == std::string_view::npos ? "" : source_part.substr(0, slash + 1));
        combined += target;
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= combined.size()) {
        std::size_t end = combined.find('/', start);
        if (end == std::string::npos)
            end = combined.size();
        const std::string segment = combined.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string resolved;
    for (const std::string& segment : segments) {
        if (!resolved.empty())
            resolved.push_back('/');
        resolved += segment;
    }
    return resolved;
}

std::string relationships_part_of(std::string_view part)
{
    const std::size_t slash = part.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

WorkbookPart read_workbook_part(std::string_view document)
{
    WorkbookHandler handler;
    parse_xml(document, handler);
    return std::move(handler.part);
}

RootElement read_shared_strings(std::string_view document, SharedStrings& strings)
{
    SharedStringsHandler handler(strings);
    handler.layout.utf8 = parse_xml(document, handler);
    return std::move(handler.layout);
}

} // namespace orvane::excel::xlsx
