#include "Core/Events/Trim.hpp"

#include <gtest/gtest.h>

#include <string>

using morrowlake::PayloadEncodingError;
using morrowlake::Trim;
using nlohmann::json;

namespace {

std::string repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

const std::string thumbsUpMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 👍🏽, 8 bytes, one character
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 18 bytes
const std::string euro = "\xE2\x82\xAC";          // 3 bytes
const std::string eAcute = "e\xCC\x81";           // e + combining acute: one character

}  // namespace

TEST(TrimTest, ClampCountsCharactersAsPerceived) {
    struct Case {
        std::string text;
        int64_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"abcdef", 3, "abc"},
        {"abc", 3, "abc"},
        {"abc", 0, ""},
        {"", 5, ""},
        {repeat(eAcute, 4), 2, repeat(eAcute, 2)},
        {"a\r\nb", 2, "a\r\n"},  // CR LF is one character
        {repeat(family, 3), 2, repeat(family, 2)},
        {repeat(euro, 10), 10, repeat(euro, 10)},
        {repeat(euro, 10), 9, repeat(euro, 9)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim::clamp(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
    }
}

TEST(TrimTest, LimitsKeepWholeEmojiAndCutAtTheirLength) {
    EXPECT_EQ(Trim::title(repeat(thumbsUpMedium, 200)), repeat(thumbsUpMedium, 200));
    EXPECT_EQ(Trim::title(repeat(thumbsUpMedium, 201)), repeat(thumbsUpMedium, 200));
    EXPECT_EQ(Trim::title(std::string(201, 'x')), std::string(200, 'x'));
    EXPECT_EQ(Trim::prompt(std::string(1001, 'x')).size(), 1000u);
    EXPECT_EQ(Trim::evidence(repeat(euro, 161)), repeat(euro, 160));
    EXPECT_EQ(Trim::characterCount(repeat(family, 7) + "ab"), 9u);
}

TEST(TrimTest, PayloadAtTheBoundIsKeptAndOneByteMoreIsShrunk) {
    // {"noisy":false,"root":""} takes 25 bytes.
    json exact = {{"root", std::string(2023, 'a')}, {"noisy", false}};
    std::string stored = Trim::payloadJSON(exact);
    EXPECT_EQ(stored.size(), 2048u);
    EXPECT_EQ(json::parse(stored), exact);

    json over = {{"root", std::string(2024, 'a')}, {"noisy", false}};
    std::string shrunk = Trim::payloadJSON(over);
    // Two keys: the text may take 1984 / 2 bytes.
    EXPECT_EQ(shrunk, R"({"noisy":false,"root":")" + std::string(992, 'a') + R"("})");
}

TEST(TrimTest, ShrinkSharesTheBudgetInKeyOrder) {
    json window = {{"app", std::string(5000, 'A')},
                   {"title", "Inbox"},
                   {"document", "/Users/me/notes.txt"},
                   {"url", "https://example.com/a/b"}};
    json stored = json::parse(Trim::payloadJSON(window));
    EXPECT_EQ(stored["app"], std::string(496, 'A'));  // 1984 / 4 keys
    EXPECT_EQ(stored["title"], "Inbox");
    EXPECT_EQ(stored["document"], "/Users/me/notes.txt");
    EXPECT_EQ(stored["url"], "https://example.com/a/b");
    EXPECT_LE(Trim::payloadJSON(window).size(), 2048u);
    EXPECT_NE(Trim::payloadJSON(window).find("https://example.com/a/b"), std::string::npos);  // "/" unescaped
}

TEST(TrimTest, ShrinkNeverSplitsACharacter) {
    struct Case {
        std::string piece;
        size_t expectedBytes;  // whole pieces within 992 bytes
    };
    const Case cases[] = {{euro, 990}, {thumbsUpMedium, 992}, {family, 990}, {eAcute, 990}};
    for (const auto& c : cases) {
        json payload = {{"root", repeat(c.piece, 3000 / c.piece.size() + 1)}, {"noisy", true}};
        std::string stored = Trim::payloadJSON(payload);
        ASSERT_LE(stored.size(), 2048u);
        json decoded = json::parse(stored);  // throws on broken UTF-8
        std::string root = decoded["root"];
        EXPECT_EQ(root.size(), c.expectedBytes);
        EXPECT_EQ(root, repeat(c.piece, c.expectedBytes / c.piece.size()));
        EXPECT_EQ(decoded["noisy"], true);
    }
}

TEST(TrimTest, EscapedTextsStillGiveValidJSONWithinTheBound) {
    const std::string nasty[] = {
        std::string(3000, '"'),
        std::string(3000, '\x01'),
        repeat("\\\"\n\t", 900),
        repeat("a\"" + family + "\x1f", 400),
    };
    for (const auto& text : nasty) {
        json window = {{"app", text}, {"title", text}, {"url", text}, {"hidden", "keyword"}};
        std::string stored = Trim::payloadJSON(window);
        EXPECT_LE(stored.size(), 2048u);
        json decoded = json::parse(stored);
        EXPECT_EQ(decoded["hidden"], "keyword");
        for (const char* key : {"app", "title", "url"}) {
            std::string value = decoded[key];
            EXPECT_EQ(text.compare(0, value.size(), value), 0) << key;  // a prefix of the original
        }
    }
}

TEST(TrimTest, ValuesOtherThanTextsPassThrough) {
    json payload = {{"name", std::string(4000, 'n')}, {"count", 1234567890123}, {"ratio", 0.25}, {"on", true}};
    json decoded = json::parse(Trim::payloadJSON(payload));
    EXPECT_EQ(decoded["count"], 1234567890123);
    EXPECT_EQ(decoded["ratio"], 0.25);
    EXPECT_EQ(decoded["on"], true);
    EXPECT_EQ(decoded["name"].get<std::string>().size(), 496u);
}

TEST(TrimTest, InvalidBytesAreReplacedAndOverlongNonObjectsThrow) {
    json bad = {{"reason", std::string("a\xFF" "b")}};
    EXPECT_EQ(Trim::payloadJSON(bad), "{\"reason\":\"a\xEF\xBF\xBD" "b\"}");
    EXPECT_THROW(Trim::payloadJSON(json(std::string(3000, 'x'))), PayloadEncodingError);
    EXPECT_EQ(Trim::payloadJSON(json::object()), "{}");
}
