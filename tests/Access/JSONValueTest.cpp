#include "Access/JSONValue.hpp"

#include "Access/AccessEvent.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morrowlake {
namespace {

using Case = JSONValue::Case;
using Reason = JSONParseError::Reason;

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JSONValueTest, ParsingTakesTheFirstCaseThatFits) {
    struct Row {
        std::string text;
        JSONValue expected;
    } rows[] = {
        {"3", JSONValue(3)},
        {"3.0", JSONValue(3)},
        {"1e2", JSONValue(100)},
        {"-0.0", JSONValue(0)},
        {"3.5", JSONValue(3.5)},
        {"-9223372036854775808", JSONValue(std::numeric_limits<int64_t>::min())},
        {"9223372036854775807", JSONValue(std::numeric_limits<int64_t>::max())},
        // 2^63: nlohmann's unsigned case, beyond the signed range.
        {"9223372036854775808", JSONValue(9223372036854775808.0)},
        // Below the signed range the double rounds to -2^63, an exact integer.
        {"-9223372036854775809", JSONValue(std::numeric_limits<int64_t>::min())},
        {"-9223372036854777856", JSONValue(-9223372036854777856.0)},
        {"100000000000000000000000", JSONValue(1e23)},
        {"9.3e18", JSONValue(9.3e18)},
        {"true", JSONValue(true)},
        {"false", JSONValue(false)},
        {"null", JSONValue()},
        {" \"a\\/b\\u00e9\\ud83d\\ude00\" ", JSONValue("a/bé\xF0\x9F\x98\x80")},
        {"[1,\"x\",null]", JSONValue::array({1, "x", nullptr})},
        {"{\"k\":1,\"k\":2}", JSONValue::object({{"k", 2}})},
        {nested(JSONValue::maximumDepth), JSONValue()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const JSONValue value = JSONValue::parse(row.text);
        if (row.text.starts_with("[[")) {
            EXPECT_EQ(value.kind(), Case::array);
            continue;
        }
        EXPECT_EQ(value.kind(), row.expected.kind());
        EXPECT_EQ(value, row.expected);
    }
}

TEST(JSONValueTest, ParsingFailsWithTheReason) {
    struct Row {
        std::string text;
        Reason reason;
        std::string message;  // empty: any text
    } rows[] = {
        {"1e400", Reason::unsupportedValue, "Unsupported JSON value"},
        {"[1, -1e400]", Reason::unsupportedValue, "Unsupported JSON value"},
        {nested(JSONValue::maximumDepth + 1), Reason::tooDeep, "The JSON text is nested deeper than 128 levels."},
        {nested(100'000), Reason::tooDeep, ""},
        {"\"\xFF\"", Reason::malformed, ""},
        {"\"a\xE2\x86\"", Reason::malformed, ""},
        {"\"\\ud800\"", Reason::malformed, ""},
        {"", Reason::malformed, ""},
        {"1 2", Reason::malformed, ""},
        {"{\"a\":}", Reason::malformed, ""},
        {"[1,]", Reason::malformed, ""},
        {"NaN", Reason::malformed, ""},
        {"01", Reason::malformed, ""},
        {"// c\n1", Reason::malformed, ""},
        {std::string("\"a\0b\"", 5), Reason::malformed, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 40));
        try {
            JSONValue::parse(row.text);
            ADD_FAILURE() << "parsed";
        } catch (const JSONParseError& error) {
            EXPECT_EQ(error.reason(), row.reason);
            if (!row.message.empty()) {
                EXPECT_EQ(std::string(error.what()), row.message);
            }
            EXPECT_FALSE(std::string(error.what()).starts_with("[json.exception"));
        }
    }
}

TEST(JSONValueTest, BytesAndTextParseAlike) {
    const std::string text = "{\"é\":[1,2.5]}";
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(JSONValue::parse(bytes), JSONValue::parse(text));
    EXPECT_EQ(JSONValue::parse(bytes), JSONValue::object({{"é", JSONValue::array({1, 2.5})}}));
}

TEST(JSONValueTest, IntValueFollowsItsRules) {
    struct Row {
        const char* label;
        JSONValue value;
        std::optional<int64_t> expected;
    } rows[] = {
        {"integer", JSONValue(-7), -7},
        {"string 42", JSONValue("42"), 42},
        {"string +42", JSONValue("+42"), 42},
        {"string -0", JSONValue("-0"), 0},
        {"string 007", JSONValue("007"), 7},
        {"string max", JSONValue("9223372036854775807"), std::numeric_limits<int64_t>::max()},
        {"string max + 1", JSONValue("9223372036854775808"), std::nullopt},
        {"string min", JSONValue("-9223372036854775808"), std::numeric_limits<int64_t>::min()},
        {"string min - 1", JSONValue("-9223372036854775809"), std::nullopt},
        {"leading blank", JSONValue(" 42"), std::nullopt},
        {"trailing blank", JSONValue("42 "), std::nullopt},
        {"fraction", JSONValue("4.2"), std::nullopt},
        {"exponent", JSONValue("4e2"), std::nullopt},
        {"empty", JSONValue(""), std::nullopt},
        {"lone plus", JSONValue("+"), std::nullopt},
        {"lone minus", JSONValue("-"), std::nullopt},
        {"two signs", JSONValue("+-4"), std::nullopt},
        {"digit separator", JSONValue("1_000"), std::nullopt},
        {"arabic-indic digits", JSONValue("\xD9\xA4\xD9\xA2"), std::nullopt},
        {"number 2.99", JSONValue(2.99), 2},
        {"number -2.99", JSONValue(-2.99), -2},
        {"number -2^63", JSONValue(-9223372036854775808.0), std::numeric_limits<int64_t>::min()},
        {"number 2^63", JSONValue(9223372036854775808.0), std::nullopt},
        {"number infinity", JSONValue(std::numeric_limits<double>::infinity()), std::nullopt},
        {"number NaN", JSONValue(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {"bool", JSONValue(true), std::nullopt},
        {"null", JSONValue(), std::nullopt},
        {"array", JSONValue::array({1}), std::nullopt},
        {"object", JSONValue::object({{"a", 1}}), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.value.intValue(), row.expected);
    }
}

TEST(JSONValueTest, AccessorsGiveNothingForAnotherCase) {
    const JSONValue one = JSONValue::parse("1");
    EXPECT_EQ(one.boolValue(), std::nullopt);
    EXPECT_EQ(one.stringValue(), std::nullopt);
    EXPECT_EQ(one.objectValue(), nullptr);
    EXPECT_EQ(one.arrayValue(), nullptr);
    EXPECT_FALSE(one.isNull());
    EXPECT_TRUE(JSONValue::parse("null").isNull());
    EXPECT_EQ(JSONValue::parse("true").boolValue(), true);

    const JSONValue arguments = JSONValue::parse(R"({"limit":"50","count":50,"on":true,"sub":{"x":1}})");
    EXPECT_EQ(arguments.intValue("limit"), 50);
    EXPECT_EQ(arguments.string("limit"), "50");
    EXPECT_EQ(arguments.string("count"), std::nullopt);
    EXPECT_EQ(arguments.intValue("count"), 50);
    EXPECT_EQ(arguments.boolValue("on"), true);
    EXPECT_EQ(arguments.boolValue("count"), std::nullopt);
    ASSERT_NE(arguments["sub"], nullptr);
    EXPECT_EQ(*arguments["sub"], JSONValue::object({{"x", 1}}));
    EXPECT_EQ(arguments["missing"], nullptr);
    EXPECT_EQ(arguments.intValue("missing"), std::nullopt);

    for (const JSONValue& receiver : {JSONValue::array({JSONValue::object({{"limit", 1}})}), JSONValue("limit")}) {
        EXPECT_EQ(receiver["limit"], nullptr);
        EXPECT_EQ(receiver.string("limit"), std::nullopt);
        EXPECT_EQ(receiver.intValue("limit"), std::nullopt);
        EXPECT_EQ(receiver.boolValue("limit"), std::nullopt);
    }
}

TEST(JSONValueTest, Equality) {
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    EXPECT_NE(JSONValue(std::nan("")), JSONValue(std::nan("")));
    EXPECT_NE(JSONValue(true), JSONValue(1));
    EXPECT_NE(JSONValue(), JSONValue(false));
    EXPECT_NE(JSONValue("1"), JSONValue(1));
    EXPECT_EQ(JSONValue::object({{"b", 1}, {"a", 2}}), JSONValue::object({{"a", 2}, {"b", 1}}));
    EXPECT_NE(JSONValue::object({{"a", 1}}), JSONValue::object({{"a", 1}, {"b", 1}}));
    EXPECT_NE(JSONValue::array({1, 2}), JSONValue::array({2, 1}));
    EXPECT_EQ(JSONValue::object({{"k", 1}, {"k", 2}}), JSONValue::object({{"k", 2}}));
    // Canonically equivalent texts: precomposed and decomposed "é", in values and in keys.
    EXPECT_EQ(JSONValue("caf\xC3\xA9"), JSONValue("cafe\xCC\x81"));
    EXPECT_NE(JSONValue("cafe"), JSONValue("caf\xC3\xA9"));
    EXPECT_EQ(JSONValue::object({{"caf\xC3\xA9", 1}}), JSONValue::object({{"cafe\xCC\x81", 1}}));
    EXPECT_NE(JSONValue::object({{"caf\xC3\xA9", 1}}), JSONValue::object({{"cafe\xCC\x81", 2}}));
}

TEST(JSONValueTest, ACopyIsIndependent) {
    JSONValue original = JSONValue::object({{"list", JSONValue::array({1, 2})}});
    const JSONValue copy = original;
    original = JSONValue("replaced");
    EXPECT_EQ(copy, JSONValue::object({{"list", JSONValue::array({1, 2})}}));
    // Shared, immutable containers read from many threads at once.
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([copy] {
            for (int n = 0; n < 1000; ++n) ASSERT_EQ((*copy["list"]->arrayValue())[1].intValue(), 2);
        });
    }
    for (std::thread& reader : readers) reader.join();
}

// One tree with every case, a slash, non-ASCII, control characters and empty containers.
JSONValue everyCase() {
    return JSONValue::object({
        {"string", "a/b \xC3\xA9\xE2\x86\x92 \"q\" \\ \n\t\x01"},
        {"integer", -42},
        {"number", 2.5},
        {"integral", 3.0},
        {"bool", true},
        {"null", nullptr},
        {"array", JSONValue::array({1, JSONValue::array({}), JSONValue::object({})})},
        {"object", JSONValue::object({{"b", 1}, {"a", 2}, {"c", 3}})},
    });
}

TEST(JSONValueTest, WriterGoldenBytes) {
    EXPECT_EQ(everyCase().jsonString(),
              "{\"array\":[1,[],{}],\"bool\":true,\"integer\":-42,\"integral\":3,\"null\":null,\"number\":2.5,"
              "\"object\":{\"a\":2,\"b\":1,\"c\":3},\"string\":\"a/b é→ \\\"q\\\" \\\\ \\n\\t\\u0001\"}");
    EXPECT_EQ(everyCase().encoded(true),
              "{\n"
              "  \"array\" : [\n"
              "    1,\n"
              "    [],\n"
              "    {}\n"
              "  ],\n"
              "  \"bool\" : true,\n"
              "  \"integer\" : -42,\n"
              "  \"integral\" : 3,\n"
              "  \"null\" : null,\n"
              "  \"number\" : 2.5,\n"
              "  \"object\" : {\n"
              "    \"a\" : 2,\n"
              "    \"b\" : 1,\n"
              "    \"c\" : 3\n"
              "  },\n"
              "  \"string\" : \"a/b é→ \\\"q\\\" \\\\ \\n\\t\\u0001\"\n"
              "}");
    EXPECT_EQ(JSONValue(std::string("\xFFok")).jsonString(), "\"\xEF\xBF\xBDok\"");
}

TEST(JSONValueTest, AnInfiniteNumberAnywhereWritesNull) {
    const double infinity = std::numeric_limits<double>::infinity();
    for (const JSONValue& value :
         {JSONValue(infinity), JSONValue(std::nan("")),
          JSONValue::object({{"a", 1}, {"deep", JSONValue::array({JSONValue::object({{"x", -infinity}})})}})}) {
        EXPECT_EQ(value.jsonString(), "null");
        EXPECT_EQ(value.encoded(true), "null");
    }
}

TEST(JSONValueTest, ParseEncodeParseKeepsTheValue) {
    const char* texts[] = {
        R"({"z":[1,2.5,-0.125,1e300,9223372036854775808,"\u0000/é"],"a":{"":null,"b":false}})",
        "[[[[[]]]]]",
        "\"\\u001f\"",
        "123456789.123456789",
        "5e-324",
        "[-9223372036854775809,12345678901234567890,-1e19,1.7976931348623157e308]",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const JSONValue first = JSONValue::parse(text);
        for (bool pretty : {false, true}) {
            EXPECT_EQ(JSONValue::parse(first.encoded(pretty)), first);
        }
    }
    const JSONValue deep = JSONValue::parse(nested(JSONValue::maximumDepth));
    EXPECT_EQ(JSONValue::parse(deep.jsonString()), deep);
}

TEST(JSONValueTest, AFieldOfANlohmannRecordReadsByTheSameRules) {
    const nlohmann::json record = nlohmann::json::parse(R"({"arguments":{"n":3.0,"big":18446744073709551615}})");
    const JSONValue arguments = record.at("arguments").get<JSONValue>();
    EXPECT_EQ(arguments, JSONValue::object({{"n", 3}, {"big", 18446744073709551615.0}}));
    nlohmann::json back = {{"arguments", arguments}};
    EXPECT_EQ(back.dump(), R"({"arguments":{"big":1.8446744073709552e+19,"n":3}})");

    nlohmann::json deep = nlohmann::json::array();
    for (size_t i = 0; i < JSONValue::maximumDepth; ++i) deep = nlohmann::json::array({deep});
    EXPECT_THROW(deep.get<JSONValue>(), JSONParseError);
}

TEST(JSONValueTest, FromAnAccessRecordCarriesItsWireKeys) {
    AccessEvent window(7, 1700000000, 1700000060, 3, "window", "com.example/app", std::nullopt);
    window.title = "Caf\xC3\xA9 / notes";
    const AccessEventsResponse page(2, "2024-01-01", "2024-01-02", {window}, true, "1700000000.7", {}, {"stats"});

    const JSONValue tree = JSONValue::from(page);
    EXPECT_EQ(tree, JSONValue::parse(AccessJSON::data(page)));
    EXPECT_EQ(tree.intValue("schema_version"), 2);
    EXPECT_EQ(tree.string("next_cursor"), "1700000000.7");
    EXPECT_EQ(tree.boolValue("truncated"), true);
    const JSONValue& event = (*tree["events"]->arrayValue()).at(0);
    EXPECT_EQ(event.intValue("last_ts"), 1700000060);
    EXPECT_EQ(event.string("title"), "Caf\xC3\xA9 / notes");
    EXPECT_EQ(event["key"], nullptr);
    EXPECT_EQ(event["url"], nullptr);
    EXPECT_EQ(JSONValue::parse(tree.encoded(true)), tree);
}

}  // namespace
}  // namespace morrowlake
