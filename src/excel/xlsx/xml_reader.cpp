/*
 * Reads XML and reports elements and text to an XmlHandler, with each element's prefix resolved to
 * a known namespace. Bytes come in through feed, which drives expat, or through scan, which runs a
 * separate scanner; both end in State::start and State::end, so namespace scope and depth are kept
 * in one way. Failures inside expat's callbacks are stored, the parser is stopped, and feed throws
 * once expat has returned. Questions about the current tag, such as tag_offset and element_prefix,
 * belong inside a handler call. The last functions use the reader to find where a document's root
 * element lies.
 */
#include "excel/xlsx/xml_reader.h"

#include "excel/xlsx/xml_escape.h"
#include "excel/xlsx/xml_scanner.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::excel::xlsx {

namespace {

// Element and attribute names are short; one pass finds both the end and
// the last colon.
std::string_view local_name(const char* name)
{
    // Without a colon `start` stays put and the whole name is local; "x:row" gives "row". The view
    // points into `name`, which prefix_of depends on.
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
    // Either byte order mark, or a zero byte: a document that opens with '<' in little-endian
    // UTF-16 without a mark begins 3C 00.
    return (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || b0 == 0 || b1 == 0;
}

// Expat is handed at most this much at a time, so that a token that does
// not end is found within a piece of its bound.
constexpr std::size_t FEED_PIECE = 64 * 1024;

constexpr std::string_view XML_NAMESPACE_PREFIX = "xml";

// A document that breaks the rules of namespaces is malformed, as one that
// breaks the rules of XML is, rather than refused.
class NamespaceMalformed : public XmlError {
  public:
    using XmlError::XmlError;
};

// Compares whole URIs. The Transitional and Strict URIs of one vocabulary give the same value, so
// handlers need not tell them apart. An empty URI, as xmlns="" declares, counts as no namespace.
XmlNamespace classify_namespace(std::string_view uri)
{
    static constexpr std::pair<std::string_view, XmlNamespace> KNOWN[] = {
        {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", XmlNamespace::spreadsheet},
        {"http://purl.oclc.org/ooxml/spreadsheetml/main", XmlNamespace::spreadsheet},
        {"http://schemas.openxmlformats.org/officeDocument/2006/relationships", XmlNamespace::document_relationships},
        {"http://purl.oclc.org/ooxml/officeDocument/relationships", XmlNamespace::document_relationships},
        {"http://schemas.openxmlformats.org/package/2006/relationships", XmlNamespace::package_relationships},
        {"http://schemas.openxmlformats.org/package/2006/content-types", XmlNamespace::content_types},
    };
    if (uri.empty())
        return XmlNamespace::none;
    for (const auto& [known, ns] : KNOWN)
        if (uri == known)
            return ns;
    return XmlNamespace::other;
}

// "xmlns" or "xmlns:p": the prefix it declares ("" for the default
// namespace); nullopt for any other attribute.
std::optional<std::string_view> declared_prefix(const char* attribute)
{
    // A name such as "xmlnsfoo" passes this compare and is turned away by the test for ':' below.
    if (attribute[0] != 'x' || std::strncmp(attribute, "xmlns", 5) != 0)
        return std::nullopt;
    if (attribute[5] == '\0')
        return std::string_view();
    if (attribute[5] != ':')
        return std::nullopt;
    return std::string_view(attribute + 6);
}

// The prefixes bound where the reader stands. Declarations are few and
// rare, so they are looked up from the innermost outward; the default
// namespace and the prefix looked up last are kept at hand, since a part
// names nearly every element with one of them.
class NamespaceScope {
  public:
    // Binds the declarations among a start tag's attributes at `depth`.
    // Inline up to the first attribute that may be one: nearly every
    // element of a part declares nothing.
    void declare(const char** attributes, int depth)
    {
        for (const char** p = attributes; *p; p += 2) {
            if (p[0][0] == 'x') {
                // The 'x' may also begin something like xml:space, which declare_from sorts out.
                // Attributes before `p` cannot be declarations, so it starts here.
                declare_from(p, depth);
                return;
            }
        }
    }

    void declare_from(const char** attributes, int depth)
    {
        for (const char** p = attributes; *p; p += 2) {
            const auto prefix = declared_prefix(p[0]);
            if (!prefix)
                continue;
            const std::string_view uri(p[1]);
            // Namespaces in XML 1.0 lets only the default namespace be undeclared: xmlns="" is
            // accepted and xmlns:p="" is an error.
            if (!prefix->empty() && uri.empty())
                throw NamespaceMalformed("xml malformed: prefix undeclared");
            // The strings are copied because the binding lasts until its element ends, longer than
            // the parser's attribute memory.
            bindings_.push_back(Binding{std::string(*prefix), std::string(uri), classify_namespace(uri), depth});
            changed();
        }
    }

    // Unbinds what the element at `depth` declared, as it ends.
    void leave(int depth)
    {
        // Bindings are pushed as depth grows, so those of the ending element, if it has any, sit
        // together at the back.
        if (bindings_.empty() || bindings_.back().depth != depth)
            return;
        while (!bindings_.empty() && bindings_.back().depth == depth)
            bindings_.pop_back();
        changed();
    }

    // Inline: nearly every element of a part is unprefixed or uses the
    // prefix named last.
    XmlNamespace of_prefix(std::string_view prefix) const
    {
        if (prefix.empty())
            return default_;
        // changed() clears this cache at each declaration and unbinding, so a hit cannot come from
        // a binding that has since been shadowed or dropped.
        if (last_prefix_ && prefix == *last_prefix_)
            return last_ns_;
        return look_up(prefix);
    }

    // Walks from the innermost binding outward and writes a prefix once, so a redeclared prefix
    // carries the URI that holds here: with p bound to A outside and B inside, only B is written.
    // Each declaration begins with a space, ready to follow an element name.
    std::string declarations() const
    {
        std::string out;
        std::vector<std::string_view> written;
        for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
            if (std::find(written.begin(), written.end(), binding->prefix) != written.end())
                continue;
            written.push_back(binding->prefix);
            out += binding->prefix.empty() ? " xmlns" : " xmlns:" + binding->prefix;
            out += "=\"";
            append_xml_attribute(out, binding->uri);
            out.push_back('"');
        }
        return out;
    }

  private:
    XmlNamespace look_up(std::string_view prefix) const;

    struct Binding {
        std::string prefix; // "" for the default namespace
        // Kept beside `ns` because declarations() has to write it out again, and
        // XmlNamespace::other stands for many URIs.
        std::string uri;
        XmlNamespace ns;
        int depth;
    };

    // Has to follow each change to bindings_. It forgets the cached prefix and takes the default
    // from the innermost binding with an empty prefix, or none if no such binding is left.
    void changed()
    {
        last_prefix_.reset();
        default_ = XmlNamespace::none;
        for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
            if (binding->prefix.empty()) {
                default_ = binding->ns;
                break;
            }
        }
    }

    std::vector<Binding> bindings_;
    XmlNamespace default_ = XmlNamespace::none;
    // Mutable so that the const look_up can fill it. A copy rather than a view, since growing or
    // popping bindings_ would leave a view dangling.
    mutable std::optional<std::string> last_prefix_;
    mutable XmlNamespace last_ns_ = XmlNamespace::none;
};

XmlNamespace NamespaceScope::look_up(std::string_view prefix) const
{
    for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
        if (binding->prefix == prefix) {
            last_prefix_ = binding->prefix;
            last_ns_ = binding->ns;
            return binding->ns;
        }
    }
    // The standard binds this prefix without a declaration, so xml:space is valid in a document
    // that never declares xml.
    if (prefix == XML_NAMESPACE_PREFIX)
        return XmlNamespace::other;
    throw NamespaceMalformed("xml malformed: prefix unbound");
}

// The prefix of `name`, whose local part `local` points into it.
std::string_view prefix_of(const char* name, std::string_view local)
{
    // The same start means local_name found no colon. Otherwise the final 1 drops the colon: in
    // "x:row" the local part begins at 2, so the prefix has length 1.
    return local.data() == name ? std::string_view() : std::string_view(name, local.data() - name - 1);
}

// The handler's failures as feed reports them.
[[noreturn]] void rethrow_as_xml_error(const std::exception& error)
{
    // Keeps the message and drops the type: NamespaceMalformed is local to this file, so callers
    // see a plain XmlError.
    throw XmlError(error.what());
}

} // namespace

// Matches the name as written in the tag, prefix included. A shorter attribute name already
// differs at its terminator, so the end test is reached only when all of `name` matched.
const char* XmlAttributes::find(std::string_view name) const
{
    // Compared in place: measuring each attribute's name first costs a
    // notice's cells more than the compare.
    for (const char** p = pairs_; *p; p += 2)
        if (std::strncmp(p[0], name.data(), name.size()) == 0 && p[0][name.size()] == '\0')
            return p[1];
    return nullptr;
}

// What both ways of reading share. Expat's callbacks get its address as user data, so it must not
// move while the parser lives; the reader keeps it on the heap.
struct XmlReader::State {
    XmlHandler& handler;
    XmlReader& owner;
    XML_Parser parser = nullptr;
    // Null until the read is refused. It points at string literals, so nothing has to free it.
    const char* refusal = nullptr;
    std::string handler_failure;
    // A namespace error met in a callback. It ends the read without counting as a refusal.
    std::string malformation;
    // Prefix included. A view into the parser's memory, good only during the start or end call
    // that set it.
    std::string_view element_name;
    NamespaceScope scope;
    int depth = 0; // of the element being read
    std::int64_t offset_shift = 0;
    std::size_t unreported = 0; // bytes fed since the last piece that reported anything
    bool reported = false;
    bool started = false;
    bool doctype = false;
    bool utf8 = true;
    // The reader's own scanner is reading: where the current tag lies.
    bool scanning = false;
    std::int64_t scanned_tag_offset = 0;
    std::int64_t scanned_tag_length = 0;

    struct ScanSink;

    void refuse(const char* reason)
    {
        // The first reason stays, so a later callback cannot hide what really ended the read.
        if (!refusal)
            refusal = reason;
        XML_StopParser(parser, XML_FALSE);
    }

    // Called from the callbacks' catch blocks, because an exception must not unwind through
    // expat's C frames. A namespace error goes to `malformation` and leaves refused() false;
    // another failure counts as a refusal and keeps its own text for feed to throw.
    void stop(const std::exception& error)
    {
        if (dynamic_cast<const NamespaceMalformed*>(&error)) {
            malformation = error.what();
            XML_StopParser(parser, XML_FALSE);
            return;
        }
        handler_failure = error.what();
        refuse("handler");
    }

    bool stopped() const { return refusal || !malformation.empty(); }

    static State& of(void* data) { return *static_cast<State*>(data); }

    static void on_start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        State& state = of(data);
        state.reported = true;
        if (state.stopped())
            return;
        try {
            state.start(local_name(name), name, attributes);
        } catch (const std::exception& error) {
            state.stop(error);
        }
    }

    // `local` points into `name`, which ends where it ends.
    void start(std::string_view local, const char* name, const char** attributes)
    {
        // Measured up to the end of `local`, so the name needs no terminator.
        element_name = std::string_view(name, static_cast<std::size_t>(local.data() + local.size() - name));
        // Declarations are bound before the name is resolved, since a tag may use a prefix it
        // declares itself, as when x:row carries xmlns:x. The root element is at depth 1.
        scope.declare(attributes, ++depth);
        const XmlName qualified{local, scope.of_prefix(prefix_of(name, local))};
        handler.start_element(qualified, XmlAttributes(attributes), owner);
    }

    void end(std::string_view local, const char* name)
    {
        element_name = std::string_view(name, static_cast<std::size_t>(local.data() + local.size() - name));
        // The element's own declarations are still in scope.
        handler.end_element(XmlName{local, scope.of_prefix(prefix_of(name, local))}, owner);
        // Hands over the ending element's own depth, then steps back to its parent.
        scope.leave(depth--);
    }

    static void on_end(void* data, const XML_Char* name)
    {
        State& state = of(data);
        state.reported = true;
        // An empty element's end still comes after its start stopped the read.
        if (state.stopped())
            return;
        try {
            state.end(local_name(name), name);
        } catch (const std::exception& error) {
            state.stop(error);
        }
    }

    static void on_characters(void* data, const XML_Char* text, int length)
    {
        State& state = of(data);
        state.reported = true;
        try {
            state.handler.characters(std::string_view(text, static_cast<std::size_t>(length)));
        } catch (const std::exception& error) {
            state.stop(error);
        }
    }

    // Registered only so that a comment counts as progress in feed's check for unfinished tokens.
    static void on_comment(void* data, const XML_Char*) { of(data).reported = true; }

    static void on_instruction(void* data, const XML_Char*, const XML_Char*) { of(data).reported = true; }

    static void on_declaration(void* data, const XML_Char*, const XML_Char* encoding, int)
    {
        of(data).reported = true;
        // A declaration that names no encoding leaves the flag as the first bytes set it, and
        // "utf-8" in any letter case keeps it.
        if (encoding && !equals_ignoring_ascii_case(encoding, "UTF-8"))
            of(data).utf8 = false;
    }

    // A DOCTYPE by itself is only noted for has_doctype; one that names a system or public
    // identifier ends the read.
    static void on_doctype(void* data, const XML_Char*, const XML_Char* system_id, const XML_Char* public_id, int)
    {
        of(data).reported = true;
        of(data).doctype = true;
        if (system_id || public_id)
            of(data).refuse("external DTD");
    }

    static void on_doctype_end(void* data) { of(data).reported = true; }

    // Stopping at the declaration ends the read before a reference to the entity could be
    // expanded.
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

    // Opens nothing; the error status makes expat fail the parse.
    static int on_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        return XML_STATUS_ERROR;
    }
};

// The handler is held by reference, so it must outlive the reader.
XmlReader::XmlReader(XmlHandler& handler) : state_(std::make_unique<State>(State{handler, *this}))
{
    // This form of parser does no namespace processing: names reach the callbacks as written,
    // prefix included, and NamespaceScope resolves them.
    state_->parser = XML_ParserCreate(nullptr);
    if (!state_->parser)
        throw std::bad_alloc();
    XML_Parser parser = state_->parser;
    XML_SetUserData(parser, state_.get());
    XML_SetElementHandler(parser, &State::on_start, &State::on_end);
    XML_SetCharacterDataHandler(parser, &State::on_characters);
    XML_SetCommentHandler(parser, &State::on_comment);
    XML_SetProcessingInstructionHandler(parser, &State::on_instruction);
    XML_SetXmlDeclHandler(parser, &State::on_declaration);
    XML_SetDoctypeDeclHandler(parser, &State::on_doctype, &State::on_doctype_end);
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

// Takes consecutive parts of one document, with `last` set on the final one, and passes them on in
// pieces: 150,000 bytes go as 65,536, 65,536 and 18,928, of which only the third can be the final
// piece. The small pieces also keep the size within the int that expat takes.
void XmlReader::feed(std::span<const char> data, bool last)
{
    State& state = *state_;
    // A byte order mark can stand only at the very start, so later calls are not looked at.
    if (!state.started && !data.empty()) {
        state.started = true;
        if (starts_as_utf16(data))
            state.utf8 = false;
    }
    std::size_t done = 0;
    // The body runs once even without data: a closing call with no bytes still has to tell expat
    // that the document ended.
    do {
        const std::size_t piece = std::min(data.size() - done, FEED_PIECE);
        const bool final_piece = last && done + piece == data.size();
        state.reported = false;
        const auto status =
            XML_Parse(state.parser, data.data() + done, static_cast<int>(piece), final_piece ? XML_TRUE : XML_FALSE);
        // Looked at before `status`, because a stopped parser also returns an error, and its text
        // would say only that parsing was aborted.
        if (state.refusal) {
            if (!state.handler_failure.empty())
                throw XmlError(state.handler_failure);
            throw XmlError(std::string("xml refused: ") + state.refusal);
        }
        if (!state.malformation.empty())
            throw XmlError(state.malformation);
        if (status != XML_STATUS_OK)
            throw XmlError(std::string("xml malformed: ") + XML_ErrorString(XML_GetErrorCode(state.parser)));
        // A piece that reported nothing went wholly into an unfinished
        // token; one that reported something leaves less than itself in one.
        state.unreported = state.reported ? 0 : state.unreported + piece;
        if (state.unreported > MAX_XML_TOKEN_BYTES) {
            // Set before the throw so that refused() is true for the caller who catches it.
            state.refusal = "token too long";
            throw XmlTokenTooLong("xml refused: token too long");
        }
        done += piece;
    } while (done < data.size());
}

// What the scanner finds, handed to the reader's state as expat's events are.
struct XmlReader::State::ScanSink {
    explicit ScanSink(State& state) : state_(state) {}

    void start(std::string_view name, std::string_view local, const char** attributes, std::size_t offset,
               std::size_t length)
    {
        // Noted before the handler runs, so that its calls to tag_offset and tag_length describe
        // this tag.
        note_tag(offset, length);
        state_.start(local, name.data(), attributes);
    }

    void end(std::string_view name, std::string_view local, std::size_t offset, std::size_t length)
    {
        note_tag(offset, length);
        state_.end(local, name.data());
    }

    void text(std::string_view characters) { state_.handler.characters(characters); }

    void note_tag(std::size_t offset, std::size_t length)
    {
        state_.scanned_tag_offset = static_cast<std::int64_t>(offset);
        state_.scanned_tag_length = static_cast<std::int64_t>(length);
    }

    State& state_;
};

bool XmlReader::scan(std::span<char> document)
{
    const std::span<char> whole[] = {document};
    return scan(whole);
}

bool XmlReader::scan(std::span<const std::span<char>> pieces)
{
    State& state = *state_;
    // From here on tag_offset and tag_length answer from the sink's notes instead of expat's
    // position.
    state.scanning = true;
    state.started = true;
    State::ScanSink sink(state);
    try {
        // No C code lies between this call and the handler, so exceptions need no storing and
        // travel straight to the clauses below.
        return scan::Scanner<State::ScanSink>(pieces, MAX_XML_TOKEN_BYTES, sink).scan();
    } catch (const NamespaceMalformed& error) {
        // This clause has to precede the one for XmlError, its base class. The refusal stays
        // unset, as in feed, so refused() is false for a broken namespace.
        rethrow_as_xml_error(error);
    } catch (const XmlError& error) {
        state.refusal = "handler";
        rethrow_as_xml_error(error);
    } catch (const std::exception& error) {
        state.refusal = "handler";
        rethrow_as_xml_error(error);
    }
}

// Describes the tag whose handler call is running. With expat at byte 120 and a shift of 1,000 the
// result is 1,120.
std::int64_t XmlReader::tag_offset() const
{
    if (state_->scanning)
        return state_->scanned_tag_offset + state_->offset_shift;
    return static_cast<std::int64_t>(XML_GetCurrentByteIndex(state_->parser)) + state_->offset_shift;
}

// Shifts add up: 100 and then 50 move later offsets by 150. Lengths and offsets already handed out
// do not change.
void XmlReader::shift_offsets(std::int64_t bytes)
{
    state_->offset_shift += bytes;
}

bool XmlReader::has_doctype() const
{
    return state_->doctype;
}

// Expat gives 0 for the end event of an empty-element tag, which note_root_end depends on.
std::int64_t XmlReader::tag_length() const
{
    if (state_->scanning)
        return state_->scanned_tag_length;
    return XML_GetCurrentByteCount(state_->parser);
}

// Splits at the last colon, as local_name does, so the two always agree on where the prefix ends.
std::string_view XmlReader::element_prefix() const
{
    const std::string_view name = state_->element_name;
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

// Finds an attribute by namespace and local name, whatever prefix the document chose: r:id and
// rel:id both match if their prefixes are bound to `ns`. When the local name fits, an unbound
// prefix throws NamespaceMalformed through the calling handler.
const char* XmlReader::find_attribute(const XmlAttributes& attributes, XmlNamespace ns, std::string_view local) const
{
    for (const char** p = attributes.pairs(); *p; p += 2) {
        const std::string_view attribute_local = local_name(p[0]);
        // For xmlns:id the prefix is "xmlns", which is skipped below: it is a declaration, and
        // looking its prefix up would fail as unbound.
        const std::string_view prefix = prefix_of(p[0], attribute_local);
        // An unprefixed attribute is in no namespace, whatever the default.
        if (attribute_local == local && !prefix.empty() && prefix != "xmlns" && state_->scope.of_prefix(prefix) == ns)
            return p[1];
    }
    return nullptr;
}

std::string XmlReader::declarations_in_scope() const
{
    return state_->scope.declarations();
}

// Tells refusals and handler failures, which give true, from malformed XML, which feed reports
// with an XmlError while this stays false.
bool XmlReader::refused() const
{
    return state_->refusal != nullptr;
}

// Starts out true and is cleared by the opening bytes or the XML declaration, so the answer counts
// once those have been read.
bool XmlReader::is_utf8() const
{
    return state_->utf8;
}

// The single call to feed is also the last one, so a document that breaks off throws XmlError
// instead of returning.
bool parse_xml(std::string_view document, XmlHandler& handler)
{
    XmlReader reader(handler);
    reader.feed(std::span<const char>(document.data(), document.size()), true);
    return reader.is_utf8();
}

namespace {

// Counts depth so that only the outermost element is noted. The rest of the document is still
// parsed, so an error after the root's start tag is still thrown.
class RootHandler final : public XmlHandler {
  public:
    RootElement root;

    void start_element(const XmlName& name, const XmlAttributes&, XmlReader& reader) override
    {
        if (++depth_ == 1)
            note_root_start(root, name.local, reader);
    }

    void end_element(const XmlName&, XmlReader& reader) override
    {
        // Compares the depth before the decrement: 1 means the root itself is ending.
        if (depth_-- == 1)
            note_root_end(root, reader);
    }

    void characters(std::string_view) override {}

  private:
    int depth_ = 0;
};

} // namespace

// Must run inside the root's start call, since the offsets and prefix come from the reader's
// current tag. The end is one past the tag's last byte: a 20-byte tag at 55 gives 75.
void note_root_start(RootElement& root, std::string_view name, const XmlReader& reader)
{
    root.start_tag_begin = reader.tag_offset();
    root.start_tag_end = reader.tag_offset() + reader.tag_length();
    root.prefix = reader.element_prefix();
    root.name = root.prefix.empty() ? std::string(name) : root.prefix + ":" + std::string(name);
}

void note_root_end(RootElement& root, const XmlReader& reader)
{
    // A root written as an empty element has no end tag of its own; its end event has length 0,
    // and -1 records that.
    root.end_tag_begin = reader.tag_length() == 0 ? -1 : reader.tag_offset();
}

RootElement locate_root(std::string_view document)
{
    RootHandler handler;
    // The handler fills in the positions while parse_xml runs; the encoding flag is known only
    // when it returns.
    handler.root.utf8 = parse_xml(document, handler);
    return std::move(handler.root);
}

// Copies the declarations of this one tag in their order, whereas declarations_in_scope also
// gathers those of outer elements. Values are escaped again because expat hands them over with
// references already resolved.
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
