/*
 * Reads JSON text into a tree of values and writes such a tree back as compact ASCII text. Reading
 * checks the UTF-8 of the whole text, then runs a recursive-descent parser over it, where the
 * first error ends everything with nullopt. Writing visits the tree recursively and appends to one
 * string. Object members stay a list in their written order, duplicates included, and lookup
 * settles which of them counts.
 */
#include "common/json.h"

#include "common/text.h"

#include <charconv>
#include <cmath>

namespace orvane::json {

namespace {

// Bounds the recursion of parse_value. The outermost value has depth 0, so 64 nested arrays are
// accepted if the innermost is empty; a value inside that one would have depth 64 and is refused.
constexpr int MAX_DEPTH = 64;

// All parse methods share the cursor pos_. Each starts on the first character of its construct and
// leaves the cursor just behind it; after a failure the position means nothing, since the whole
// parse is given up. Only a view is held, so the text must outlive the parser.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Value> document()
    {
        skip_space();
        std::optional<Value> value = parse_value(0);
        skip_space();
        // Anything left after the first value makes the text invalid, so "1 2" is refused.
        if (!value || pos_ != text_.size())
            return std::nullopt;
        return value;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;

    bool at_end() const { return pos_ >= text_.size(); }
    // Callers must rule out at_end() first.
    char peek() const { return text_[pos_]; }

    void skip_space()
    {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++pos_;
    }

    // Moves the cursor only on a full match. It may be called at the end of the text, where substr
    // gives an empty view that matches no literal.
    bool consume(std::string_view literal)
    {
        if (text_.substr(pos_, literal.size()) != literal)
            return false;
        pos_ += literal.size();
        return true;
    }

    std::optional<Value> parse_value(int depth)
    {
        if (at_end() || depth >= MAX_DEPTH)
            return std::nullopt;
        switch (peek()) {
        case '{':
            return parse_object(depth);
        case '[':
            return parse_array(depth);
        case '"': {
            std::optional<std::string> s = parse_string();
            if (!s)
                return std::nullopt;
            return Value{std::move(*s)};
        }
        case 't':
            // Only the literal itself is matched; in "truex" the leftover letter is refused by
            // whoever reads on.
            return consume("true") ? std::optional<Value>(Value{true}) : std::nullopt;
        case 'f':
            return consume("false") ? std::optional<Value>(Value{false}) : std::nullopt;
        case 'n':
            return consume("null") ? std::optional<Value>(Value{nullptr}) : std::nullopt;
        default:
            // Every other character ends up here, and parse_number refuses what cannot start a
            // number.
            return parse_number();
        }
    }

    // A repeated key is not an error: both members are kept in order, and find() picks between
    // them.
    std::optional<Value> parse_object(int depth)
    {
        ++pos_;
        Object object;
        skip_space();
        if (!at_end() && peek() == '}') {
            ++pos_;
            return Value{std::move(object)};
        }
        while (true) {
            skip_space();
            // A key is required after each comma, so a trailing comma as in {"a":1,} is refused.
            if (at_end() || peek() != '"')
                return std::nullopt;
            std::optional<std::string> key = parse_string();
            skip_space();
            if (!key || !consume(":"))
                return std::nullopt;
            skip_space();
            std::optional<Value> value = parse_value(depth + 1);
            if (!value)
                return std::nullopt;
            object.push_back(Member{std::move(*key), std::move(*value)});
            skip_space();
            if (consume("}"))
                return Value{std::move(object)};
            if (!consume(","))
                return std::nullopt;
        }
    }

    std::optional<Value> parse_array(int depth)
    {
        ++pos_;
        Array array;
        skip_space();
        // The empty array is settled before the loop. Within it a value must follow each comma, so
        // "[1,]" fails when parse_value meets the bracket.
        if (consume("]"))
            return Value{std::move(array)};
        while (true) {
            skip_space();
            std::optional<Value> value = parse_value(depth + 1);
            if (!value)
                return std::nullopt;
            array.push_back(std::move(*value));
            skip_space();
            if (consume("]"))
                return Value{std::move(array)};
            if (!consume(","))
                return std::nullopt;
        }
    }

    std::optional<char32_t> parse_hex4()
    {
        // Checked once for all four digits, so the loop can read without testing for the end.
        if (pos_ + 4 > text_.size())
            return std::nullopt;
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    std::optional<char32_t> parse_escape()
    {
        if (at_end())
            return std::nullopt;
        switch (text_[pos_++]) {
        case '"':
            return U'"';
        case '\\':
            return U'\\';
        case '/':
            return U'/';
        case 'b':
            return U'\b';
        case 'f':
            return U'\f';
        case 'n':
            return U'\n';
        case 'r':
            return U'\r';
        case 't':
            return U'\t';
        case 'u': {
            std::optional<char32_t> unit = parse_hex4();
            // A low surrogate without a high one before it is no character.
            if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF))
                return std::nullopt;
            if (*unit < 0xD800 || *unit > 0xDBFF)
                return unit;
            // A high surrogate must be followed by an escaped low one.
            if (!consume("\\u"))
                return std::nullopt;
            std::optional<char32_t> low = parse_hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return std::nullopt;
            // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
        }
        default:
            return std::nullopt;
        }
    }

    // Unescaped bytes are copied as they are, which relies on parse() having checked the UTF-8
    // beforehand. Reaching the end without a closing quote is a failure.
    std::optional<std::string> parse_string()
    {
        ++pos_;
        std::string out;
        while (!at_end()) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // non-ASCII text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c == '\\') {
                ++pos_;
                std::optional<char32_t> code_point = parse_escape();
                if (!code_point)
                    return std::nullopt;
                text::append_utf8(out, *code_point);
            } else {
                out.push_back(c);
                ++pos_;
            }
        }
        return std::nullopt;
    }

    // The extent of the number is scanned by JSON's own grammar before from_chars converts it,
    // because from_chars would also take forms JSON forbids, such as "01" or "inf".
    std::optional<Value> parse_number()
    {
        const std::size_t start = pos_;
        consume("-");
        if (at_end() || peek() < '0' || peek() > '9')
            return std::nullopt;
        // A leading zero stands alone: "01" stops after the 0, and the 1 left over makes the
        // caller fail.
        if (peek() == '0')
            ++pos_;
        else
            skip_digits();
        bool integral = true;
        if (consume(".")) {
            integral = false;
            if (!skip_digits())
                return std::nullopt;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integral = false;
            ++pos_;
            // Takes at most one sign; the exponent may also have none.
            if (!consume("+"))
                consume("-");
            if (!skip_digits())
                return std::nullopt;
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        // Integers that fit 64 bits stay exact. 9223372036854775808 is one too large, so it falls
        // through and is read as a double; "1.0" and "1e3" are doubles from the start.
        if (integral) {
            std::int64_t value = 0;
            const auto [end, error] = std::from_chars(first, last, value);
            if (error == std::errc() && end == last)
                return Value{value};
        }
        double value = 0;
        const auto [end, error] = std::from_chars(first, last, value);
        // A number beyond the range of a double, such as 1e999, is refused and not turned into
        // infinity.
        if (error != std::errc() || end != last || !std::isfinite(value))
            return std::nullopt;
        return Value{value};
    }

    bool skip_digits()
    {
        const std::size_t start = pos_;
        while (!at_end() && peek() >= '0' && peek() <= '9')
            ++pos_;
        // False when there was no digit at all, which refuses "1." and "1e".
        return pos_ > start;
    }
};

void append_escaped_unit(std::string& out, char32_t unit)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(DIGITS[(unit >> shift) & 0xF]);
}

void write_string(std::string& out, std::string_view text)
{
    out.push_back('"');
    // Malformed input is still written as JSON: each bad byte as U+FFFD.
    const std::u32string code_points = text::decode_utf8_lossy(text);
    for (char32_t c : code_points) {
        switch (c) {
        case U'"':
            out += "\\\"";
            break;
        case U'\\':
            out += "\\\\";
            break;
        case U'\b':
            out += "\\b";
            break;
        case U'\f':
            out += "\\f";
            break;
        case U'\n':
            out += "\\n";
            break;
        case U'\r':
            out += "\\r";
            break;
        case U'\t':
            out += "\\t";
            break;
        default:
            // Printable ASCII goes out as it is and all else as escapes, so the output is plain
            // ASCII whatever the text holds.
            if (c >= 0x20 && c < 0x7F) {
                out.push_back(static_cast<char>(c));
            } else if (c > 0xFFFF) {
                // The reverse of the sum in parse_escape: 0x1F600 less 0x10000 is 0xF600, whose
                // upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
                append_escaped_unit(out, 0xD800 + ((c - 0x10000) >> 10));
                append_escaped_unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                append_escaped_unit(out, c);
            }
        }
    }
    out.push_back('"');
}

void write_value(std::string& out, const Value& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                out += "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                out += v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, double>) {
                char buffer[32];
                // Without a precision, to_chars writes the shortest text that reads back to the
                // same number. A double of 1.0 is therefore written as "1" and comes back from
                // parse() as an integer. The buffer holds the longest result of either type.
                const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
                out.append(buffer, error == std::errc() ? end : buffer);
            } else if constexpr (std::is_same_v<T, std::string>) {
                write_string(out, v);
            } else if constexpr (std::is_same_v<T, Array>) {
                out.push_back('[');
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i != 0)
                        out.push_back(',');
                    write_value(out, v[i]);
                }
                out.push_back(']');
            } else {
                out.push_back('{');
                for (std::size_t i = 0; i < v.size(); ++i) {
                    if (i != 0)
                        out.push_back(',');
                    write_string(out, v[i].key);
                    out.push_back(':');
                    write_value(out, v[i].value);
                }
                out.push_back('}');
            }
        },
        value.data);
}

} // namespace

const Value* find(const Object& object, std::string_view key)
{
    // Searching from the back makes the last of several equal keys win. The pointer leads into
    // `object` and is valid only while that stays unchanged.
    for (auto it = object.rbegin(); it != object.rend(); ++it) {
        if (it->key == key)
            return &it->value;
    }
    return nullptr;
}

std::optional<Value> parse(std::string_view text)
{
    // Must come before parsing, since parse_string copies raw bytes without looking at their
    // encoding.
    if (!text::is_valid_utf8(text))
        return std::nullopt;
    return Parser(text).document();
}

std::string serialize(const Value& value)
{
    std::string out;
    write_value(out, value);
    return out;
}

} // namespace orvane::json
