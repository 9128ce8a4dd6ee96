#include "excel/xlsx/xml_reader.h"

#include <expat.h>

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

    static void on_doctype(void* data, const XML_Char*, const XML_Char* system_id, const XML_Char* public_id, int)
    {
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
    return static_cast<std::int64_t>(XML_GetCurrentByteIndex(state_->parser));
}

std::int64_t XmlReader::tag_length() const
{
    return XML_GetCurrentByteCount(state_->parser);
}

void parse_xml(std::string_view document, XmlHandler& handler)
{
    XmlReader reader(handler);
    reader.feed(std::span<const char>(document.data(), document.size()), true);
}

} // namespace orvane::excel::xlsx
