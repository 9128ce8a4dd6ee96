#include "excel/xlsx/xml_reader.h"

#include "excel/xlsx/xml_escape.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace orvane::excel::xlsx {

namespace {

// Element and attribute names are short; one pass finds both the end and
// the last colon.
std::string_view local_name(const char* name)
{
    const char* start = name;
    const char* p = name;
    for (; *p; ++p)
        if (*p == ':')
            start = p + 1;
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
           });
}

bool starts_as_utf16(std::span<const char> data)
{
    if (data.size() < 2)
        return false;
    const auto b0 = static_cast<unsigned char>(data[0]);
    const auto b1 = static_cast<unsigned char>(data[1]);
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || b0 == 0 || b1 == 0;
}

} // namespace

std::string_view local_attribute_name(const char* name)
{
    return local_name(name);
}

const char* XmlAttributes::find(std::string_view name) const
{
    for (const char** p = pairs_; *p; p += 2)
        if (local_name(p[0]) == name)
            return p[1];
    return nullptr;
}

struct XmlReader::State {
    XmlHandler& handler;
    XmlReader& owner;
    XML_Parser parser = nullptr;
    const char* refusal = nullptr;
    std::string handler_failure;
    const XML_Char* element_name = nullptr;
    std::int64_t offset_shift = 0;
    bool started = false;
    bool doctype = false;
    bool utf8 = true;

    void refuse(const char* reason)
    {
        if (!refusal)
            refusal = reason;
        XML_StopParser(parser, XML_FALSE);
    }

    static State& of(void* data) { return *static_cast<State*>(data); }

    static void on_start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        State& state = of(data);
        state.element_name = name;
        try {
            state.handler.start_element(local_name(name), XmlAttributes(attributes), state.owner);
        } catch (const std::exception& error) {
            state.handler_failure = error.what();
            state.refuse("handler");
        }
    }

    static void on_end(void* data, const XML_Char* name)
    {
        State& state = of(data);
        state.element_name = name;
        try {
            state.handler.end_element(local_name(name), state.owner);
        } catch (const std::exception& error) {
            state.handler_failure = error.what();
            state.refuse("handler");
        }
    }

    static void on_characters(void* data, const XML_Char* text, int length)
    {
        State& state = of(data);
        try {
            state.handler.characters(std::string_view(text, static_cast<std::size_t>(length)));
        } catch (const std::exception& error) {
            state.handler_failure = error.what();
            state.refuse("handler");
        }
    }

    static void on_declaration(void* data, const XML_Char*, const XML_Char* encoding, int)
    {
        if (encoding && !equals_ignoring_ascii_case(encoding, "UTF-8"))
            of(data).utf8 = false;
    }

    static void on_doctype(void* data, const XML_Char*, const XML_Char* system_id, const XML_Char* public_id, int)
    {
        of(data).doctype = true;
        if (system_id || public_id)
            of(data).refuse("external DTD");
    }

    static void on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*)
    {
        of(data).refuse("entity declaration");
    }

    static void on_unparsed_entity(void* data, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*,
                                   const XML_Char*)
    {
        of(data).refuse("entity declaration");
    }

    static void on_skipped_entity(void* data, const XML_Char*, int) { of(data).refuse("entity reference"); }

    static int on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        return XML_STATUS_ERROR;
    }
};

XmlReader::XmlReader(XmlHandler& handler) : state_(std::make_unique<State>(State{handler, *this}))
{
    state_->parser = XML_ParserCreate(nullptr);
    if (!state_->parser)
        throw std::bad_alloc();
    XML_Parser parser = state_->parser;
    XML_SetUserData(parser, state_.get());
    XML_SetElementHandler(parser, &State::on_start, &State::on_end);
    XML_SetCharacterDataHandler(parser, &State::on_characters);
    XML_SetXmlDeclHandler(parser, &State::on_declaration);
    XML_SetStartDoctypeDeclHandler(parser, &State::on_doctype);
    XML_SetEntityDeclHandler(parser, &State::on_entity);
    XML_SetUnparsedEntityDeclHandler(parser, &State::on_unparsed_entity);
    XML_SetSkippedEntityHandler(parser, &State::on_skipped_entity);
    XML_SetExternalEntityRefHandler(parser, &State::on_external_entity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlReader::~XmlReader()
{
    XML_ParserFree(state_->parser);
}

void XmlReader::feed(std::span<const char> data, bool last)
{
    if (!state_->started && !data.empty()) {
        state_->started = true;
        if (starts_as_utf16(data))
            state_->utf8 = false;
    }
    std::size_t done = 0;
    do {
        const std::size_t piece = std::min<std::size_t>(data.size() - done, INT_MAX / 2);
        const bool final_piece = last && done + piece == data.size();
        const auto status =
            XML_Parse(state_->parser, data.data() + done, static_cast<int>(piece), final_piece ? XML_TRUE : XML_FALSE);
        if (state_->refusal) {
            if (!state_->handler_failure.empty())
                throw XmlError(state_->handler_failure);
            throw XmlError(std::string("xml refused: ") + state_->refusal);
        }
        if (status != XML_STATUS_OK)
            throw XmlError(std::string("xml malformed: ") + XML_ErrorString(XML_GetErrorCode(state_->parser)));
        done += piece;
    } while (done < data.size());
}

std::int64_t XmlReader::tag_offset() const
{
    return static_cast<std::int64_t>(XML_GetCurrentByteIndex(state_->parser)) + state_->offset_shift;
}

void XmlReader::shift_offsets(std::int64_t bytes)
{
    state_->offset_shift += bytes;
}

bool XmlReader::has_doctype() const
{
    return state_->doctype;
}

std::int64_t XmlReader::tag_length() const
{
    return XML_GetCurrentByteCount(state_->parser);
}

std::string_view XmlReader::element_prefix() const
{
    if (!state_->element_name)
        return {};
    const std::string_view name(state_->element_name);
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

bool XmlReader::refused() const
{
    return state_->refusal != nullptr;
}

bool XmlReader::is_utf8() const
{
    return state_->utf8;
}

bool parse_xml(std::string_view document, XmlHandler& handler)
{
    XmlReader reader(handler);
    reader.feed(std::span<const char>(document.data(), document.size()), true);
    return reader.is_utf8();
}

namespace {

class RootHandler final : public XmlHandler {
  public:
    RootElement root;

    void start_element(std::string_view name, const XmlAttributes&, XmlReader& reader) override
    {
        if (++depth_ == 1)
            note_root_start(root, name, reader);
    }

    void end_element(std::string_view, XmlReader& reader) override
    {
        if (depth_-- == 1)
            note_root_end(root, reader);
    }

    void characters(std::string_view) override {}

  private:
    int depth_ = 0;
};

} // namespace

void note_root_start(RootElement& root, std::string_view name, const XmlReader& reader)
{
    root.start_tag_begin = reader.tag_offset();
    root.start_tag_end = reader.tag_offset() + reader.tag_length();
    root.prefix = reader.element_prefix();
    root.name = root.prefix.empty() ? std::string(name) : root.prefix + ":" + std::string(name);
}

void note_root_end(RootElement& root, const XmlReader& reader)
{
    root.end_tag_begin = reader.tag_length() == 0 ? -1 : reader.tag_offset();
}

RootElement locate_root(std::string_view document)
{
    RootHandler handler;
    handler.root.utf8 = parse_xml(document, handler);
    return std::move(handler.root);
}

std::string namespace_declarations(const XmlAttributes& attributes)
{
    std::string out;
    attributes.for_each([&out](std::string_view name, std::string_view value) {
        if (name != "xmlns" && !name.starts_with("xmlns:"))
            return;
        out.push_back(' ');
        out.append(name);
        out += "=\"";
        append_xml_attribute(out, value);
        out.push_back('"');
    });
    return out;
}

} // namespace orvane::excel::xlsx
