#pragma once

// A hardened SAX reader over expat. Any entity declaration (internal or
// external, general or parameter), any reference to an external entity and
// any external DTD subset refuse the document; a plain DOCTYPE is accepted.
// Element and attribute names reach the handler without their namespace
// prefix, since the parts we read use each local name for one thing only.

#include <cstdint>
#include <memory>
#include <span>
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
class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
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

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Parses a whole document held in memory.
void parse_xml(std::string_view document, XmlHandler& handler);

} // namespace orvane::excel::xlsx
