#pragma once

// A hardened SAX reader over expat. Any entity declaration (internal or
// external, general or parameter), any reference to an external entity and
// any external DTD subset refuse the document; a plain DOCTYPE is accepted,
// and so is no single token (a start tag with its attributes, a comment)
// longer than MAX_XML_TOKEN_BYTES. Elements reach the handler by local name
// and namespace, resolved from the declarations in scope, so that an
// extension's element of the same local name (x15:workbookPr beside
// workbookPr) is never taken for the main one. The prefix an element was
// written with is there for writers that put new elements beside it.

#include "common/internal_error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvane::excel::xlsx {

// Expat stops on a token that is not finished and parses it again from its
// start with every piece fed after it, so one long token costs time growing
// with its square. No token of a real workbook comes near this. A token of
// at most this length always passes; one longer is refused once this much
// of it has been fed in pieces that finished nothing (text and CDATA are
// handed on as they come, so they are no single token).
inline constexpr std::size_t MAX_XML_TOKEN_BYTES = 1 << 20;

// The namespaces the package readers tell apart. Transitional and Strict
// name the same vocabulary; any namespace not listed is `other`, and an
// unprefixed element where no default namespace is declared is `none`.
enum class XmlNamespace : std::uint8_t {
    none,
    other,
    spreadsheet,            // SpreadsheetML's main namespace
    document_relationships, // the r: attributes that name relationships
    package_relationships,  // the elements of a .rels part
    content_types,          // the elements of [Content_Types].xml
};

struct XmlName {
    std::string_view local;
    XmlNamespace ns = XmlNamespace::none;

    bool is(XmlNamespace space, std::string_view name) const { return ns == space && local == name; }
};

// The attributes of one start tag: name/value pairs as expat hands them over.
class XmlAttributes {
  public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}

    // The value of the unprefixed attribute `name` (an attribute of the
    // element's own vocabulary); nullptr when absent.
    const char* find(std::string_view name) const;

    // Name, value, name, value, ..., nullptr.
    const char** pairs() const { return pairs_; }

    template <typename Visit> void for_each(Visit&& visit) const
    {
        for (const char** p = pairs_; *p; p += 2)
            visit(std::string_view(p[0]), std::string_view(p[1]));
    }

  private:
    const char** pairs_;
};

class XmlReader;

class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void start_element(const XmlName& name, const XmlAttributes& attributes, XmlReader& reader) = 0;
    virtual void end_element(const XmlName& name, XmlReader& reader) = 0;
    virtual void characters(std::string_view text) = 0;
};

// Thrown when a document is malformed, refused by the hardening, or when
// the handler rejects what it reads.
class XmlError : public InternalError {
  public:
    using InternalError::InternalError;
};

// The hardening's refusal of a token longer than MAX_XML_TOKEN_BYTES.
class XmlTokenTooLong : public XmlError {
  public:
    using XmlError::XmlError;
};

class XmlReader {
  public:
    explicit XmlReader(XmlHandler& handler);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Feeds the next piece of the document; `last` ends it. Throws XmlError.
    void feed(std::span<const char> data, bool last);

    // Reads `document`, whole, with the reader's own scanner in place of
    // expat: the same events, several times faster. The scanner writes
    // over the document as it reads (attribute values end and are unescaped
    // where they stand). False when it stopped at something it does not
    // read itself or at a malformation; the handler has then seen part of
    // the document, and the document as it was is to be read by a new
    // handler and reader with feed, which reads it or tells the error.
    // Throws XmlError as feed does when the handler (or the rules of
    // namespaces) stops the read. A reader scans once and is not fed.
    bool scan(std::span<char> document);
    // The same for a document given in pieces that follow one another,
    // each read where it lies; a piece after the first must begin with
    // markup (the scanner stops at one that does not).
    bool scan(std::span<const std::span<char>> pieces);

    // Inside a handler call: where the current tag starts in the document's
    // bytes and how many bytes it spans (0 for the end of an empty element).
    std::int64_t tag_offset() const;
    std::int64_t tag_length() const;
    // Inside a handler call for an element: the prefix of its name as
    // written ("" for an unprefixed name).
    std::string_view element_prefix() const;

    // Inside a handler call for a start tag: the value of its attribute
    // `local` in namespace `ns` (r:id); nullptr when absent.
    const char* find_attribute(const XmlAttributes& attributes, XmlNamespace ns, std::string_view local) const;

    // Every namespace binding in scope where the document has been read
    // to, written out as ` xmlns:p="uri"` declarations: what a piece of
    // the document read on its own is wrapped in.
    std::string declarations_in_scope() const;

    // The document goes on `bytes` further than what was fed: a run of it
    // was read elsewhere and something shorter fed in its place. Later
    // offsets count the bytes of the document.
    void shift_offsets(std::int64_t bytes);

    // Whether the document has a DOCTYPE, which may give attributes defaults
    // that a reader of a piece of the document would not know.
    bool has_doctype() const;

    // After feed threw: whether the hardening (or the handler) stopped the
    // document, as opposed to a malformation.
    bool refused() const;

    // Whether the document's bytes are UTF-8, so that UTF-8 text can be
    // spliced into them: no UTF-16 byte-order mark or zero byte at its
    // start and no other encoding declared. Known once its start was fed.
    bool is_utf8() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Parses a whole document held in memory; returns whether it is UTF-8 (as
// XmlReader::is_utf8 tells).
bool parse_xml(std::string_view document, XmlHandler& handler);

// Where a document's root element lies and how it is named, for writers
// that append children to it.
struct RootElement {
    std::int64_t start_tag_begin = -1;
    std::int64_t start_tag_end = -1;
    std::int64_t end_tag_begin = -1; // -1 for a root written as one empty-element tag
    std::string name;                // as written, prefix included
    std::string prefix;              // "" when unprefixed
    bool utf8 = true;
};

// Parses the document and tells where its root lies. Throws XmlError.
RootElement locate_root(std::string_view document);
// For handlers that note the root as they read: call at its start and end.
void note_root_start(RootElement& root, std::string_view name, const XmlReader& reader);
void note_root_end(RootElement& root, const XmlReader& reader);

// The namespace declarations (xmlns and xmlns:*) among a start tag's
// attributes, written out again as ` name="value"` pairs.
std::string namespace_declarations(const XmlAttributes& attributes);

} // namespace orvane::excel::xlsx
