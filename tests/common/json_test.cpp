/*
 * Exercises the JSON reader and writer against each other and against fixed text. Parsing yields
 * an optional Value whose typed accessors return pointers, null when the value is of another type.
 * Objects are ordered member lists, not maps, so order and repeated keys survive parsing, and
 * serializing writes members in that same order.
 */
#include "common/json.h"

#include <gtest/gtest.h>

namespace orvane::json {
namespace {

TEST(Json, ParsesDocumentsAndKeepsMemberOrder)
{
    const std::optional<Value> value =
        parse(" {\"b\":1,\"a\":[true,false,null,-0.5e1,\"\\u00e9\\ud83d\\ude00\\n\"],\"b\":-9223372036854775808} ");
    ASSERT_TRUE(value);
    const Object& object = *value->as_object();
    ASSERT_EQ(object.size(), 3u);
    EXPECT_EQ(object[0].key, "b");
    EXPECT_EQ(object[1].key, "a");
    // INT64_MIN must be read with its sign in one go: its magnitude alone, 9223372036854775808,
    // does not fit a signed 64-bit integer.
    EXPECT_EQ(*find(object, "b")->as_integer(), INT64_MIN); // the last of a repeated key
    const Array& array = *find(object, "a")->as_array();
    EXPECT_EQ(std::get<bool>(array[0].data), true);
    EXPECT_EQ(std::get<double>(array[3].data), -5.0);
    EXPECT_EQ(*array[4].as_string(), "\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_EQ(find(object, "c"), nullptr);
    // Too large for 64 bits: a double, never a wrapped integer.
    EXPECT_EQ(parse("9223372036854775808")->as_integer(), nullptr);
}

TEST(Json, RefusesWhatIsNotExactlyOneWellFormedValue)
{
    // Besides broken grammar, the list holds lone surrogate escapes, a raw newline inside a
    // string, a byte that is not UTF-8, and 1e999, which overflows a double.
    for (const char* text : {"",        " ",        "{",     "{\"a\":1,}", "[1,]",     "01",          "1.",
                             ".5",      "+1",       "1e",    "NaN",        "Infinity", "\"\\ud800\"", "\"\\udc00\"",
                             "\"\\x\"", "\"a\nb\"", "{} {}", "{a:1}",      "tru",      "\"\xFF\"",    "1e999"}) {
        EXPECT_FALSE(parse(text)) << text;
    }
    // Nesting is capped at 64 levels, so hostile depth ends in a refusal.
    EXPECT_FALSE(parse(std::string(65, '[') + std::string(65, ']')));
    EXPECT_TRUE(parse(std::string(64, '[') + std::string(64, ']')));
}

TEST(Json, SerializesCompactAsciiWithEscapes)
{
    const Value value{Object{{"z", Value{std::int64_t{600000}}},
                             {"k\xEC\x95\xB1", Value{std::string("\"\\/\x01\x7F\xF0\x9F\x98\x80")}},
                             {"a", Value{Array{Value{nullptr}, Value{true}}}}}};
    const std::string text = serialize(value);
    // DEL is escaped as well as the control characters, "/" is left alone, and the emoji beyond
    // U+FFFF becomes a surrogate pair.
    EXPECT_EQ(text, "{\"z\":600000,\"k\\uc571\":\"\\\"\\\\/\\u0001\\u007f\\ud83d\\ude00\",\"a\":[null,true]}");
    EXPECT_EQ(serialize(*parse(text)), text);
    // Writing is more lenient than reading: an invalid byte becomes U+FFFD, where parse would
    // refuse the text.
    EXPECT_EQ(serialize(Value{std::string("a\xFFz")}), "\"a\\ufffdz\"");
}

} // namespace
} // namespace orvane::json
