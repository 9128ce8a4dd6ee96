#pragma once

// The reader's own tokenizer of a whole document held in memory: the rows
// of a big sheet are read a chunk at a time, each chunk whole, and this
// reads them in a fraction of what expat takes. It hands its sink what
// expat hands the reader: start tags with their attributes as
// NUL-terminated name/value pairs (values normalised and their references
// replaced, in place: the document is written over as it is read), end tags (an empty element's end at the tag's end,
// with no length) and character data with its line ends normalised, and it checks what expat checks of the same
// document. What it does not read itself (a DOCTYPE, another encoding, a name with a byte beyond ASCII, an entity other
// than the five XML defines) and any malformation stop it with false: the caller then reads the document with expat,
// which reads it or tells the error. Only XmlReader uses this header.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace orvane::excel::xlsx::scan {

// What a byte is to the scanner.
enum Kind : std::uint8_t {
    plain,     // a character that stands for itself
    markup,    // '<'
    reference, // '&'
    carriage,  // '\r', which the reader turns into a line feed
    bracket,   // ']', which may begin the "]]>" text may not hold
    quote,     // '"' or '\''
    space,     // ' ', '\t', '\n'
    utf8_lead, // the first byte of a sequence of two to four
    not_xml,   // a control character, a byte that starts nothing, '\0'
};

struct ByteTable {
    Kind kind[256];

    constexpr ByteTable() : kind()
    {
        for (int c = 0; c < 256; ++c)
            kind[c] = c < 0x20 ? not_xml : c < 0x80 ? plain : c >= 0xC2 && c <= 0xF4 ? utf8_lead : not_xml;
        kind[static_cast<unsigned char>('<')] = markup;
        kind[static_cast<unsigned char>('&')] = reference;
        kind[static_cast<unsigned char>('\r')] = carriage;
        kind[static_cast<unsigned char>(']')] = bracket;
        kind[static_cast<unsigned char>('"')] = quote;
        kind[static_cast<unsigned char>('\'')] = quote;
        kind[static_cast<unsigned char>(' ')] = space;
        kind[static_cast<unsigned char>('\t')] = space;
        kind[static_cast<unsigned char>('\n')] = space;
    }
};

inline constexpr ByteTable BYTES;

// The bytes a run goes on over without a second look: in text, in an
// attribute's value (the quotes are looked at), in a name after its first.
struct RunTables {
    bool text[256];
    bool value[256];
    bool name[256];
    bool white[256]; // the white space of XML, '\r' included

    constexpr RunTables() : text(), value(), name(), white()
    {
        for (int c = 0; c < 256; ++c) {
            const Kind kind = BYTES.kind[c];
            white[c] = kind == Kind::space || kind == carriage;
            text[c] = kind == plain || kind == space || kind == quote;
            value[c] = kind == plain || kind == bracket;
            name[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == ':' || c == '-' || c == '.';
        }
    }
};

inline constexpr RunTables RUNS;

inline bool is_space(char c)
{
    return RUNS.white[static_cast<unsigned char>(c)];
}

inline bool starts_name(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// The length of the UTF-8 sequence at `p` (whose first byte is a lead) if
// it is one expat takes for a character of XML, else 0. Expat refuses
// overlong forms, surrogates, code points past U+10FFFF and U+FFFE/U+FFFF.
inline std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    const auto trail = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    if (lead < 0xE0)
        return end - p >= 2 && trail(p[1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (end - p < 3 || !trail(p[1]) || !trail(p[2]))
            return 0;
        if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xED && p[1] > 0x9F) ||
            (lead == 0xEF && p[1] == 0xBF && p[2] > 0xBD))
            return 0;
        return 3;
    }
    if (end - p < 4 || !trail(p[1]) || !trail(p[2]) || !trail(p[3]))
        return 0;
    if ((lead == 0xF0 && p[1] < 0x90) || (lead == 0xF4 && p[1] > 0x8F))
        return 0;
    return 4;
}

// What one reference stands for: at most four bytes.
struct Decoded {
    char bytes[4];
    std::size_t size = 0;

    void push_back(char c) { bytes[size++] = c; }
    std::string_view view() const { return std::string_view(bytes, size); }
};

// Appends the UTF-8 form of a code point a character reference may name,
// or returns false for one XML does not allow.
inline bool append_code_point(Decoded& out, std::uint32_t c)
{
    if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF ||
        c > 0x10FFFF)
        return false;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return true;
}

// Thrown inside the scanner for anything it does not read; caught by scan().
struct NotRead {};

// The sink: start(name, local, pairs, offset, length), end(name, local,
// offset, length) and text(characters), offsets counting the document's
// bytes; `local` is what follows the name's last colon.
//
// The document may be given in pieces that follow one another (a chunk of
// rows between the tags it is framed in), each read where it lies. A piece
// after the first must begin with markup, so that no token and no run of
// text spans two; the scanner stops at one that does not.
template <typename Sink> class Scanner {
  public:
    Scanner(std::span<const std::span<char>> pieces, std::size_t longest_token, Sink& sink)
        : pieces_(pieces), longest_token_(longest_token), sink_(sink)
    {
        if (!pieces_.empty())
            enter(pieces_.front());
    }

    // Whether the whole document was read; false when something stopped it.
    bool scan()
    {
        try {
            prolog();
            element();
            content();
            misc(false);
            return p_ == end_ && !next_piece();
        } catch (const NotRead&) {
            return false;
        }
    }

  private:
    [[noreturn]] static void stop() { throw NotRead{}; }

    bool at(std::string_view token) const
    {
        return static_cast<std::size_t>(end_ - p_) >= token.size() && std::memcmp(p_, token.data(), token.size()) == 0;
    }

    void skip_spaces()
    {
        while (p_ < end_ && is_space(*p_))
            ++p_;
    }

    // From after an attribute's name over its '=' and opening quote, which
    // it returns; anything else stops the scan.
    char open_value()
    {
        skip_spaces();
        if (p_ == end_ || *p_ != '=')
            stop();
        ++p_;
        skip_spaces();
        if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
            stop();
        return *p_++;
    }

    // Expat's reader refuses a document once more than the longest token
    // has gone by in pieces that handed nothing on, and white space around
    // the root or an empty CDATA section hands nothing on: so what the
    // scanner reads is bounded from the end of what was last handed on, not
    // from a token's start. At the end of a token handed on:
    void handed_on()
    {
        if (offset(p_) - quiet_since_ > longest_token_)
            stop();
        quiet_since_ = offset(p_);
    }

    // Characters from `from` to `to` handed on. Expat hands text on as it
    // comes, but a character cut at a piece's end, or a carriage return
    // there, only with the next piece: hence the few bytes' margin.
    void handed_on(const char* from, const char* to)
    {
        if (offset(from) - quiet_since_ + 4 > longest_token_)
            stop();
        quiet_since_ = offset(to);
    }

    std::size_t offset(const char* p) const { return base_ + static_cast<std::size_t>(p - begin_); }

    void enter(std::span<char> piece)
    {
        begin_ = p_ = piece.data();
        end_ = piece.data() + piece.size();
    }

    // At the end of a piece: goes on at the start of the next that is not
    // empty, which must begin with markup; false at the end of the last.
    bool next_piece()
    {
        while (piece_ + 1 < pieces_.size()) {
            base_ += static_cast<std::size_t>(end_ - begin_);
            enter(pieces_[++piece_]);
            if (p_ == end_)
                continue;
            if (*p_ != '<')
                stop();
            return true;
        }
        return false;
    }

    std::string_view name()
    {
        const char* start = p_;
        if (p_ == end_ || !starts_name(*p_))
            stop();
        char* p = p_ + 1;
        const char* local = *p_ == ':' ? p : p_;
        while (p < end_ && RUNS.name[static_cast<unsigned char>(*p)]) {
            if (*p == ':')
                local = p + 1;
            ++p;
        }
        p_ = p;
        local_ = local;
        // A name's byte beyond ASCII would need the tables of XML names.
        if (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x80)
            stop();
        return std::string_view(start, static_cast<std::size_t>(p_ - start));
    }

    // Steps over one character of XML that is no markup (inside a comment,
    // a processing instruction or CDATA).
    void character()
    {
        const auto c = static_cast<unsigned char>(*p_);
        const Kind kind = BYTES.kind[c];
        if (kind == utf8_lead) {
            const std::size_t length =
                utf8_sequence(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
            if (length == 0)
                stop();
            p_ += length;
        } else if (kind == not_xml && c != '\t' && c != '\n' && c != '\r') {
            stop();
        } else {
            ++p_;
        }
    }

    // The byte order mark and the XML declaration, then what may stand
    // before the root: white space, comments, processing instructions.
    void prolog()
    {
        if (at("\xEF\xBB\xBF"))
            p_ += 3;
        if (at("<?xml") && end_ - p_ > 5 && is_space(p_[5]))
            declaration();
        misc(true);
    }

    // Only the forms of a UTF-8 document: version 1.0, an optional UTF-8
    // encoding, an optional standalone.
    void declaration()
    {
        p_ += 5;
        const auto pseudo_attribute = [this](std::string_view key, auto&& accept) {
            char* before = p_;
            skip_spaces();
            if (p_ == before || !at(key)) {
                p_ = before;
                return false;
            }
            p_ += key.size();
            const char delimiter = open_value();
            const char* value = p_;
            while (p_ < end_ && *p_ != delimiter)
                ++p_;
            if (p_ == end_ || !accept(std::string_view(value, static_cast<std::size_t>(p_ - value))))
                stop();
            ++p_;
            return true;
        };
        if (!pseudo_attribute("version", [](std::string_view v) { return v == "1.0"; }))
            stop();
        pseudo_attribute("encoding", [](std::string_view v) {
            return v.size() == 5 && (v[0] | 0x20) == 'u' && (v[1] | 0x20) == 't' && (v[2] | 0x20) == 'f' &&
                   v[3] == '-' && v[4] == '8';
        });
        pseudo_attribute("standalone", [](std::string_view v) { return v == "yes" || v == "no"; });
        skip_spaces();
        if (!at("?>"))
            stop();
        p_ += 2;
        handed_on();
    }

    // White space, comments and processing instructions, before the root
    // (`before_root`: up to its start tag) or after it (to the end).
    void misc(bool before_root)
    {
        for (;;) {
            skip_spaces();
            if (p_ == end_) {
                if (before_root || offset(p_) - quiet_since_ > longest_token_)
                    stop();
                return;
            }
            if (at("<!--"))
                comment();
            else if (at("<?"))
                instruction();
            else if (before_root && *p_ == '<' && p_ + 1 < end_ && p_[1] != '!' && p_[1] != '/')
                return;
            else
                stop();
        }
    }

    void comment()
    {
        p_ += 4;
        for (;;) {
            if (p_ == end_)
                stop();
            if (*p_ == '-') {
                if (p_ + 1 < end_ && p_[1] == '-') {
                    if (p_ + 2 >= end_ || p_[2] != '>')
                        stop();
                    p_ += 3;
                    break;
                }
                ++p_;
            } else {
                character();
            }
        }
        handed_on();
    }

    void instruction()
    {
        p_ += 2;
        const std::string_view target = name();
        // "xml" in any case is the declaration's, which stands only first.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            stop();
        if (!at("?>")) {
            if (p_ == end_ || !is_space(*p_))
                stop();
            while (!at("?>")) {
                if (p_ == end_)
                    stop();
                character();
            }
        }
        p_ += 2;
        handed_on();
    }

    void cdata()
    {
        p_ += 9; // <![CDATA[
        const char* run = p_;
        for (;;) {
            if (p_ == end_)
                stop();
            const char c = *p_;
            if (c == ']' && at("]]>")) {
                emit(run, p_);
                p_ += 3;
                return;
            }
            if (c == '\r') {
                emit(run, p_);
                newline();
                run = p_;
            } else {
                character();
            }
        }
    }

    void emit(const char* from, const char* to)
    {
        if (to > from) {
            handed_on(from, to);
            sink_.text(std::string_view(from, static_cast<std::size_t>(to - from)));
        }
    }

    // At a carriage return: it and a line feed after it are one line feed.
    void newline()
    {
        const char* start = p_++;
        if (p_ < end_ && *p_ == '\n')
            ++p_;
        handed_on(start, p_);
        sink_.text("\n");
    }

    // At '&': what the reference stands for.
    Decoded read_reference()
    {
        Decoded out;
        const char* start = ++p_;
        while (p_ < end_ && *p_ != ';' && p_ - start < 12)
            ++p_;
        if (p_ == end_ || *p_ != ';')
            stop();
        const std::string_view body(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        if (body == "lt")
            out.push_back('<');
        else if (body == "gt")
            out.push_back('>');
        else if (body == "amp")
            out.push_back('&');
        else if (body == "quot")
            out.push_back('"');
        else if (body == "apos")
            out.push_back('\'');
        else if (body.size() >= 2 && body[0] == '#')
            character_reference(body.substr(1), out);
        else
            stop();
        return out;
    }

    static void character_reference(std::string_view digits, Decoded& out)
    {
        const bool hex = digits[0] == 'x';
        if (hex)
            digits.remove_prefix(1);
        if (digits.empty())
            stop();
        std::uint32_t value = 0;
        for (const char c : digits) {
            std::uint32_t digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<std::uint32_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            else
                stop();
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                stop();
        }
        if (!append_code_point(out, value))
            stop();
    }

    // At '<' of a start tag: reads it, and hands on its start (and its end
    // when it is an empty element). Returns whether it stays open.
    bool start_tag()
    {
        const char* start = p_++;
        const std::string_view element = name();
        const std::string_view local(local_, static_cast<std::size_t>(element.data() + element.size() - local_));
        pairs_.clear();
        name_lengths_.clear();
        bool empty = false;
        for (;;) {
            if (p_ == end_)
                stop();
            const bool spaced = is_space(*p_);
            skip_spaces();
            if (p_ == end_)
                stop();
            if (*p_ == '>') {
                ++p_;
                break;
            }
            if (*p_ == '/') {
                if (p_ + 1 >= end_ || p_[1] != '>')
                    stop();
                p_ += 2;
                empty = true;
                break;
            }
            if (!spaced)
                stop();
            attribute();
        }
        handed_on();
        for (std::size_t i = 1; i < name_lengths_.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (name_lengths_[i] == name_lengths_[j] &&
                    std::memcmp(pairs_[2 * i], pairs_[2 * j], name_lengths_[i]) == 0)
                    stop(); // a second attribute of the same name
        pairs_.push_back(nullptr);
        sink_.start(element, local, const_cast<const char**>(pairs_.data()), offset(start),
                    static_cast<std::size_t>(p_ - start));
        if (empty) {
            sink_.end(element, local, offset(p_), 0);
            return false;
        }
        open_.push_back({element, local});
        return true;
    }

    // Name="value" or name='value', with the value normalised as an
    // attribute of no declared type: each white-space character (a CR-LF
    // pair as one) becomes a space, references are replaced. Both are
    // NUL-terminated where they stand: the name over what follows it, the
    // value, never longer than as written, over its closing quote.
    void attribute()
    {
        char* const attribute_name = p_;
        const std::size_t name_length = name().size();
        const char delimiter = open_value();
        char* const value = p_;
        char* out = p_; // where the value's next byte goes
        const auto keep = [&out](const char* from, const char* to) {
            if (out != from)
                std::memmove(out, from, static_cast<std::size_t>(to - from));
            out += to - from;
        };
        char* run = p_;
        for (;;) {
            char* p = p_;
            while (p < end_ && RUNS.value[static_cast<unsigned char>(*p)])
                ++p;
            p_ = p;
            if (p_ == end_)
                stop();
            const auto c = static_cast<unsigned char>(*p_);
            const Kind kind = BYTES.kind[c];
            if (kind == quote) {
                if (*p_ == delimiter)
                    break;
                ++p_;
                continue;
            }
            if (kind == utf8_lead) {
                character();
                continue;
            }
            keep(run, p_);
            if (kind == space) {
                *out++ = ' ';
                ++p_;
            } else if (kind == carriage) {
                *out++ = ' ';
                ++p_;
                if (p_ < end_ && *p_ == '\n')
                    ++p_;
            } else if (kind == reference) {
                const Decoded decoded = read_reference();
                std::memcpy(out, decoded.bytes, decoded.size);
                out += decoded.size;
            } else {
                stop(); // '<' or a character XML does not allow
            }
            run = p_;
        }
        keep(run, p_);
        *out = '\0';
        attribute_name[name_length] = '\0';
        ++p_;
        pairs_.push_back(attribute_name);
        pairs_.push_back(value);
        name_lengths_.push_back(name_length);
    }

    // At "</": the end tag of the element open innermost.
    void end_tag()
    {
        const char* start = p_;
        p_ += 2;
        const auto [element, local] = open_.back();
        if (static_cast<std::size_t>(end_ - p_) < element.size())
            stop();
        // Most names are a letter or two: compared in place of a call.
        for (std::size_t i = 0; i < element.size(); ++i)
            if (p_[i] != element[i])
                stop();
        p_ += element.size();
        skip_spaces();
        if (p_ == end_ || *p_ != '>')
            stop();
        ++p_;
        handed_on();
        open_.pop_back();
        sink_.end(element, local, offset(start), static_cast<std::size_t>(p_ - start));
    }

    // The root's start tag.
    void element()
    {
        if (p_ == end_ || *p_ != '<')
            stop();
        start_tag();
    }

    // Everything inside the root, to the end of its end tag.
    void content()
    {
        while (!open_.empty()) {
            const char* run = p_;
            for (;;) {
                char* p = p_;
                while (p < end_ && RUNS.text[static_cast<unsigned char>(*p)])
                    ++p;
                p_ = p;
                if (p_ == end_) {
                    emit(run, p_);
                    if (!next_piece())
                        stop();
                    run = p_;
                    break;
                }
                const auto c = static_cast<unsigned char>(*p_);
                const Kind kind = BYTES.kind[c];
                if (kind == markup) {
                    break;
                } else if (kind == utf8_lead) {
                    character();
                } else if (kind == bracket) {
                    if (at("]]>"))
                        stop();
                    ++p_;
                } else if (kind == carriage) {
                    emit(run, p_);
                    newline();
                    run = p_;
                } else if (kind == reference) {
                    emit(run, p_);
                    const Decoded decoded = read_reference();
                    handed_on();
                    sink_.text(decoded.view());
                    run = p_;
                } else {
                    stop();
                }
            }
            emit(run, p_);
            if (p_ + 1 >= end_)
                stop();
            const char next = p_[1];
            if (next == '/')
                end_tag();
            else if (next == '?')
                instruction();
            else if (next != '!')
                start_tag();
            else if (at("<!--"))
                comment();
            else if (at("<![CDATA["))
                cdata();
            else
                stop();
        }
    }

    const std::span<const std::span<char>> pieces_;
    std::size_t piece_ = 0;
    std::size_t base_ = 0; // the document's bytes before the piece read
    const char* begin_ = nullptr;
    char* p_ = nullptr;
    char* end_ = nullptr;
    const std::size_t longest_token_;
    std::size_t quiet_since_ = 0; // where what was last handed on ends, in the document's bytes
    Sink& sink_;
    std::vector<char*> pairs_;              // the start tag's names and values, nullptr-terminated
    std::vector<std::size_t> name_lengths_; // of its names
    struct Open {
        std::string_view name;
        std::string_view local; // after the name's last colon
    };
    std::vector<Open> open_;      // the elements open, outermost first
    const char* local_ = nullptr; // where the local part of the name read last begins
};

} // namespace orvane::excel::xlsx::scan
