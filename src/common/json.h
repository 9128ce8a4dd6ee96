#pragma once

// A small strict JSON (RFC 8259) reader and a compact writer, for the few
// small documents the program keeps outside SQLite (the launch lock, backup
// metadata). Objects keep their members in the order they were read or built.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvane::json {

struct Value;
struct Member;
// A vector may hold a type that is still incomplete, a pair may not: members
// are a struct of their own so that Value can contain objects of itself.
using Array = std::vector<Value>;
using Object = std::vector<Member>;

struct Value {
    // Numbers written without a fraction or exponent that fit 64 bits are
    // integers; every other number is a double.
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> data;

    const std::int64_t* as_integer() const { return std::get_if<std::int64_t>(&data); }
    const std::string* as_string() const { return std::get_if<std::string>(&data); }
    const Object* as_object() const { return std::get_if<Object>(&data); }
    const Array* as_array() const { return std::get_if<Array>(&data); }
};

struct Member {
    std::string key;
    Value value;
};

// The value of `key` in `object` (the last one when a key repeats), or null.
const Value* find(const Object& object, std::string_view key);

// Parses a whole document: well-formed UTF-8, one value, nothing but white
// space around it, nesting at most 64 deep. nullopt on anything else.
std::optional<Value> parse(std::string_view text);

// Writes `value` with no white space between tokens and every character
// outside printable ASCII escaped as \uXXXX (lower-case hex, surrogate pairs
// above U+FFFF), so the result is pure ASCII.
std::string serialize(const Value& value);

} // namespace orvane::json
