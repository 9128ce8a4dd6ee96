#include "excel/xlsx/package_parts.h"

#include "excel/xlsx/xml_escape.h"
#include "excel/xlsx/xml_reader.h"

#include <cstring>

namespace orvane::excel::xlsx {

namespace {

// Held whole while it is read: a table of a 100,000-row notice's names is
// about 3 MiB.
constexpr std::uint64_t WHOLE_STRING_TABLE_BYTES = 32 << 20;

// Makes a missing attribute the same as an empty one, and copies the value so that it outlives the
// parser's callback.
std::string attribute_or_empty(const XmlAttributes& attributes, std::string_view name)
{
    const char* value = attributes.find(name);
    return value ? value : "";
}

// A part whose root is not the element its vocabulary names there holds
// something else than it is read for, and refuses the workbook rather than
// reading as empty.
void require_root(const XmlName& name, XmlNamespace ns, std::string_view local)
{
    if (!name.is(ns, local))
        throw XmlError("root element foreign");
}

// Each entry of these parts is a child of the root in the part's own
// namespace; an extension's element of the same name, or one nested in
// another element, is none of them.
class RelationshipsHandler final : public XmlHandler {
  public:
    std::vector<Relationship> relationships;

    void start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader&) override
    {
        if (++depth_ == 1)
            require_root(name, XmlNamespace::package_relationships, "Relationships");
        if (depth_ != 2 || !name.is(XmlNamespace::package_relationships, "Relationship"))
            return;
        Relationship relationship;
        relationship.id = attribute_or_empty(attributes, "Id");
        relationship.type = attribute_or_empty(attributes, "Type");
        relationship.target = attribute_or_empty(attributes, "Target");
        relationship.external = attribute_or_empty(attributes, "TargetMode") == "External";
        relationships.push_back(std::move(relationship));
    }
    void end_element(const XmlName&, XmlReader&) override { --depth_; }
    void characters(std::string_view) override {}

  private:
    int depth_ = 0;
};

class ContentTypesHandler final : public XmlHandler {
  public:
    ContentTypes types;

    void start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader&) override
    {
        if (++depth_ == 1) {
            require_root(name, XmlNamespace::content_types, "Types");
        } else if (depth_ != 2) {
            return;
        } else if (name.is(XmlNamespace::content_types, "Default")) {
            std::string extension = part_name_key(attribute_or_empty(attributes, "Extension"));
            types.by_extension.emplace(std::move(extension), attribute_or_empty(attributes, "ContentType"));
        } else if (name.is(XmlNamespace::content_types, "Override")) {
            std::string written = attribute_or_empty(attributes, "PartName");
            if (written.starts_with('/'))
                written.erase(0, 1);
            types.by_part.emplace(part_name_key(written), attribute_or_empty(attributes, "ContentType"));
            types.overridden_parts.push_back(std::move(written));
        }
    }
    void end_element(const XmlName&, XmlReader&) override { --depth_; }
    void characters(std::string_view) override {}

  private:
    int depth_ = 0;
};

class IgnoringHandler final : public XmlHandler {
  public:
    // Tells check_xml_part whether a malformation came before or after the start of the root
    // element.
    bool root_started = false;

    void start_element(const XmlName&, const XmlAttributes&, XmlReader&) override { root_started = true; }
    void end_element(const XmlName&, XmlReader&) override {}
    void characters(std::string_view) override {}
};

// Excel 2013 and later write an x15:workbookPr into the extensions of
// nearly every workbook: only the main one, a child of the root, says
// which date system the workbook uses.
class WorkbookHandler final : public XmlHandler {
  public:
    WorkbookPart part;

    void start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader& reader) override
    {
        ++depth_;
        if (depth_ == 1) {
            require_root(name, XmlNamespace::spreadsheet, "workbook");
            const std::string_view prefix = reader.element_prefix();
            const std::string declaration = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
            attributes.for_each([&](std::string_view attribute, std::string_view value) {
                if (attribute == declaration)
                    part.namespace_uri = value;
            });
        } else if (depth_ == 2) {
            in_sheets_ = name.is(XmlNamespace::spreadsheet, "sheets");
            if (name.is(XmlNamespace::spreadsheet, "workbookPr")) {
                const std::string date1904 = attribute_or_empty(attributes, "date1904");
                part.date1904 = date1904 == "1" || date1904 == "true";
            }
        } else if (depth_ == 3 && in_sheets_ && name.is(XmlNamespace::spreadsheet, "sheet")) {
            const char* sheet_name = attributes.find("name");
            const char* id = reader.find_attribute(attributes, XmlNamespace::document_relationships, "id");
            if (!sheet_name)
                throw XmlError("sheet entry incomplete");
            // An entry that points at no part is left out, as Excel and
            // other readers leave it out.
            if (id && *id)
                part.sheets.push_back(SheetEntry{sheet_name, id});
        }
    }
    void end_element(const XmlName&, XmlReader&) override
    {
        if (depth_-- == 2)
            in_sheets_ = false;
    }
    void characters(std::string_view) override {}

  private:
    int depth_ = 0;
    bool in_sheets_ = false;
};

class SharedStringsHandler final : public XmlHandler {
  public:
    explicit SharedStringsHandler(SharedStrings& strings) : strings_(strings) {}

    RootElement layout;

    void start_element(const XmlName& name, const XmlAttributes&, XmlReader& reader) override
    {
        ++depth_;
        if (foreign_depth_) {
            return;
        } else if (depth_ == 1) {
            require_root(name, XmlNamespace::spreadsheet, "sst");
            note_root_start(layout, name.local, reader);
        } else if (name.ns != XmlNamespace::spreadsheet) {
            // What an extension's element holds is the extension's.
            foreign_depth_ = depth_;
        } else if (depth_ == 2 && name.local == "si") {
            text_.clear();
        } else if (name.local == "rPh" && !phonetic_depth_) {
            phonetic_depth_ = depth_;
        } else if (name.local == "t" && !phonetic_depth_ && depth_ >= 3) {
            collecting_ = true;
            run_start_ = text_.size();
        }
    }

    void end_element(const XmlName& name, XmlReader& reader) override
    {
        if (foreign_depth_) {
            if (depth_ == foreign_depth_)
                foreign_depth_ = 0;
        } else if (depth_ == 1) {
            note_root_end(layout, reader);
        } else {
            end_string_element(name.local);
        }
        --depth_;
    }

    void characters(std::string_view text) override
    {
        if (collecting_)
            text_.append(text);
    }

  private:
    void end_string_element(std::string_view name)
    {
        if (depth_ == 2 && name == "si") {
            strings_.add(text_);
            text_.clear();
        } else if (depth_ == phonetic_depth_) {
            phonetic_depth_ = 0;
        } else if (name == "t" && collecting_) {
            collecting_ = false;
            decode_spreadsheet_escapes(text_, run_start_);
        }
    }

    SharedStrings& strings_;
    int depth_ = 0;
    int foreign_depth_ = 0; // of the extension's element being read past
    int phonetic_depth_ = 0;
    bool collecting_ = false;
    std::size_t run_start_ = 0; // where the text of the current <t> begins
    std::string text_;
};

} // namespace

RelationshipsPart read_relationships(std::string_view document)
{
    RelationshipsHandler handler;
    const bool utf8 = parse_xml(document, handler);
    return RelationshipsPart{std::move(handler.relationships), utf8};
}

ContentTypes read_content_types(std::string_view document)
{
    ContentTypesHandler handler;
    handler.types.utf8 = parse_xml(document, handler);
    // The move is needed because a member of a local object would otherwise be copied on return.
    return std::move(handler.types);
}

std::optional<std::string> first_part_of_type(const ContentTypes& types, std::string_view type)
{
    const std::string wanted = part_name_key(type);
    for (const std::string& part : types.overridden_parts)
        if (part_name_key(types.by_part.at(part_name_key(part))) == wanted)
            return part;
    return std::nullopt;
}

// Looks for the part's own type first, then for that of its extension, and falls back on the
// name's ending when neither gives a type.
bool is_xml_part(const ContentTypes& types, std::string_view part_name)
{
    const std::string name = part_name_key(part_name);
    std::string_view type;
    if (const auto part = types.by_part.find(name); part != types.by_part.end()) {
        type = part->second;
    } else if (const std::size_t dot = name.rfind('.');
               dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        if (const auto extension = types.by_extension.find(name.substr(dot + 1)); extension != types.by_extension.end())
            type = extension->second;
    }
    if (type.empty())
        return name.ends_with(".xml") || name.ends_with(".rels");
    // Drops parameters and the spaces before them, so "application/xml ; charset=utf-8" compares
    // as "application/xml".
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ')
        type.remove_suffix(1);
    // Media types compare without regard to ASCII case, as part names do.
    const std::string lower = part_name_key(type);
    return lower.ends_with("+xml") || lower == "application/xml" || lower == "text/xml";
}

// Parses the whole entry without keeping anything. Only XmlError is caught, so a failure to
// inflate the entry reaches the caller.
void check_xml_part(const ZipArchive& archive, std::size_t entry)
{
    IgnoringHandler handler;
    XmlReader reader(handler);
    try {
        archive.inflate(entry, [&reader](std::span<const char> piece) { reader.feed(piece, false); });
        // The empty last piece marks the end, which is what lets the parser notice a document that
        // breaks off.
        reader.feed({}, true);
    } catch (const XmlError&) {
        // Other readers pass over a part they do not read, so a malformation
        // does not refuse the workbook once the document type, where any
        // entity is declared, lies cleanly behind the root's start.
        if (reader.refused() || !handler.root_started)
            throw;
    }
}

// Compares just the end of the type URI, because the transitional and strict forms of the format
// use different beginnings. The slash must come directly before it, so "sheet" does not match a
// type ending in "/worksheet"; the size test keeps that index in range.
bool has_relationship_type(const Relationship& relationship, std::string_view last_segment)
{
    const std::string_view type = relationship.type;
    return type.size() > last_segment.size() && type.ends_with(last_segment) &&
           type[type.size() - last_segment.size() - 1] == '/';
}

// Resolves a target against the folder of its source: from "xl/worksheets/sheet1.xml",
// "../drawings/drawing1.xml" gives "xl/drawings/drawing1.xml". A leading slash means the package
// root, and the source is then ignored.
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
            // A ".." at the root is dropped, so the result never climbs out of the package.
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        // After the last segment end equals the size, so start passes it and the loop ends.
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

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty part gives "_rels/.rels", the
// relationships of the package itself.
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

RootElement read_shared_strings(const ZipArchive& archive, std::size_t entry, SharedStrings& strings)
{
    // A table of the size a notice's has is read whole by the reader's own
    // scanner, on the way to the sheet; expat reads again one it stops at
    // (and tells the error) and streams any bigger one.
    if (strings.size() == 0 && archive.entries().at(entry).uncompressed_size <= WHOLE_STRING_TABLE_BYTES) {
        std::string document = archive.inflate(entry);
        SharedStringsHandler handler(strings);
        XmlReader reader(handler);
        if (reader.scan(document)) {
            handler.layout.utf8 = reader.is_utf8();
            return std::move(handler.layout);
        }
        strings = SharedStrings();
    }
    SharedStringsHandler handler(strings);
    XmlReader reader(handler);
    archive.inflate(entry, [&reader](std::span<const char> piece) { reader.feed(piece, false); });
    reader.feed({}, true);
    handler.layout.utf8 = reader.is_utf8();
    return std::move(handler.layout);
}

} // namespace orvane::excel::xlsx
