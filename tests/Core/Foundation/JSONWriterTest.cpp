#include "Core/Foundation/JSONWriter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace morrowlake {
namespace {

using nlohmann::json;

// One tree with every kind of value, a slash, non-ASCII, control characters and empty
// containers; keys given out of order.
json everyCase() {
    json tree = json::object();
    tree["z"] = 3.0;
    tree["b"] = json::array({1, -2, 0.5, true, false, nullptr, json::object(), json::array()});
    tree["a/b"] = "x/y é \xE2\x86\x92 \"q\" \\ \b\f\n\r\t\x01\x1F\x7F";
    tree["big"] = std::numeric_limits<uint64_t>::max();
    tree["nested"] = json{{"k", json{{"e", json::object()}}}};
    tree["e"] = 1e21;
    tree["small"] = 1.5e-7;
    return tree;
}

TEST(JSONWriterTest, CompactGoldenBytes) {
    EXPECT_EQ(JSONWriter::compact(everyCase()),
              "{\"a/b\":\"x/y é → \\\"q\\\" \\\\ \\b\\f\\n\\r\\t\\u0001\\u001f\x7F\","
              "\"b\":[1,-2,0.5,true,false,null,{},[]],"
              "\"big\":18446744073709551615,"
              "\"e\":1e+21,"
              "\"nested\":{\"k\":{\"e\":{}}},"
              "\"small\":1.5e-07,"
              "\"z\":3}");
}

TEST(JSONWriterTest, PrettyGoldenBytes) {
    EXPECT_EQ(JSONWriter::pretty(everyCase()),
              "{\n"
              "  \"a/b\" : \"x/y é → \\\"q\\\" \\\\ \\b\\f\\n\\r\\t\\u0001\\u001f\x7F\",\n"
              "  \"b\" : [\n"
              "    1,\n"
              "    -2,\n"
              "    0.5,\n"
              "    true,\n"
              "    false,\n"
              "    null,\n"
              "    {},\n"
              "    []\n"
              "  ],\n"
              "  \"big\" : 18446744073709551615,\n"
              "  \"e\" : 1e+21,\n"
              "  \"nested\" : {\n"
              "    \"k\" : {\n"
              "      \"e\" : {}\n"
              "    }\n"
              "  },\n"
              "  \"small\" : 1.5e-07,\n"
              "  \"z\" : 3\n"
              "}");
    EXPECT_EQ(JSONWriter::pretty(json::object()), "{}");
    EXPECT_EQ(JSONWriter::pretty(json::array()), "[]");
    EXPECT_EQ(JSONWriter::pretty(json("top")), "\"top\"");
}

TEST(JSONWriterTest, KeysInByteOrder) {
    // Upper case before lower case, "é" (0xC3…) after every ASCII key.
    const json tree = {{"é", 1}, {"b", 2}, {"B", 3}, {"a1", 4}, {"a", 5}, {"_", 6}};
    EXPECT_EQ(JSONWriter::compact(tree), "{\"B\":3,\"_\":6,\"a\":5,\"a1\":4,\"b\":2,\"é\":1}");
}

TEST(JSONWriterTest, DoublesReadBackInTheirShortestForm) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789012.0, "123456789012"},
        {9007199254740993.0, "9007199254740992"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = JSONWriter::compact(json(c.value));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(json::parse(text).get<double>(), c.value);
    }
}

TEST(JSONWriterTest, ANumberThatIsNotFiniteIsRefused) {
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_THROW(JSONWriter::compact(json{{"a", json::array({1, value})}}), JSONWriteError);
    }
}

TEST(JSONWriterTest, InvalidUTF8IsReplacedOrRefused) {
    // A lone continuation byte, a truncated sequence, an overlong form, a surrogate; in a key too.
    const std::string bad = "a\x80" "b\xE2\x86" "c\xC0\xAF" "d\xED\xA0\x80";
    const json tree = {{bad, bad}};
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string fixed = "a" + fffd + "b" + fffd + "c" + fffd + fffd + "d" + fffd + fffd + fffd;
    EXPECT_EQ(JSONWriter::compact(tree), "{\"" + fixed + "\":\"" + fixed + "\"}");
    EXPECT_THROW(JSONWriter::write(tree, {.invalidUTF8 = JSONWriter::InvalidUTF8::refuse}), JSONWriteError);
    EXPECT_THROW(JSONWriter::write(json(bad), {.invalidUTF8 = JSONWriter::InvalidUTF8::refuse}), JSONWriteError);
}

TEST(JSONWriterTest, StreamingCallsGiveTheSameBytesAsTheTree) {
    for (bool pretty : {false, true}) {
        JSONWriter writer({.pretty = pretty});
        writer.beginObject();
        writer.key("a");
        writer.beginArray();
        writer.integer(-9223372036854775807 - 1);
        writer.beginObject();
        writer.endObject();
        writer.endArray();
        writer.key("b");
        writer.string("/");
        writer.endObject();
        const json tree = {{"a", json::array({std::numeric_limits<int64_t>::min(), json::object()})}, {"b", "/"}};
        EXPECT_EQ(writer.take(), JSONWriter::write(tree, {.pretty = pretty}));
    }
}

}  // namespace
}  // namespace morrowlake
