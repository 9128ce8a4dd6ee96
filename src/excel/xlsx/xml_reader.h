#pragma once

// A hardened SAX reader over expat. Any entity declaration (internal or
// external, general or parameter), any reference to an external entity and
// any external DTD subset refuse the document; a plain DOCTYPE is accepted.
// Element and attribute names reach the handler without their namespace
// prefix, since the parts we read use each local name for one thing only;
// the prefix an element was written with is there for writers that put
// new elements beside it.

#include "common/internal_error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace orvane::excel::xlsx {

// The attributes of one start tag: name/value pairs as expat hands them over.
class XmlAttributes {
  public:
    explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}

    // The value of the attribute whose local name is `name`; nullptr when absent.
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

// A name without its namespace prefix.
std::string_view local_attribute_name(const char* name);

class XmlReader;

class XmlHandler {
  public:
    virtual ~XmlHandler() = default;
    virtual void start_element(std::string_view name, const XmlAttributes& attributes, XmlReader& reader) = 0;
    virtual void end_element(std::string_view name, XmlReader& reader) = 0;
    virtual void characters(std::string_view text) = 0;
};

// Thrown when a document is malformed, refused by the hardening, or when
// the handler rejects what it reads.
class XmlError : public InternalError {
  public:
    using InternalError::InternalError;
};

class XmlReader {
  public:
    explicit XmlReader(XmlHandler& handler);
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Feeds the next piece of the document; `last` ends it. Throws XmlError.
    void feed(std::span<const char> data, bool last);

    // Inside a handler call: where the current tag starts in the document's
    // bytes and how many bytes it spans (0 for the end of an empty element).
    std::int64_t tag_offset() const;
    std::int64_t tag_length() const;
    // Inside a handler call for an element: the prefix of its name as
    // written ("" for an unprefixed name).
    std::string_view element_prefix() const;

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
