#include "Core/Diagnostics/DiagnosticScrubber.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"

namespace morrowlake {
namespace {

const std::string P = DiagnosticScrubber::Placeholder::path;
const std::string U = DiagnosticScrubber::Placeholder::user;
const std::string R = DiagnosticScrubber::Placeholder::redacted;

DiagnosticScrubber jane() {
    return DiagnosticScrubber({"/Users/jane/Code", "Jane's MacBook", "Studio Mac", "Studio", "abc"}, "/Users/jane",
                              {"jane", "Jane Appleseed", "ab", "ann"});
}

TEST(DiagnosticScrubberTest, ScrubsTheExamples) {
    DiagnosticScrubber scrubber = jane();
    struct Case {
        std::string input;
        std::string expected;
    };
    std::vector<Case> cases = {
        {"see https://example.com/a?b=c jane", "see \u2039url\u203A " + U},
        {"mail jane@example.com now", "mail \u2039email\u203A now"},
        {"/Users/jane/Library/Logs/x.log", P},
        {"/users/JANE/x", P},
        {"/Users/janet/x", P},
        {"~/Code/app", P},
        {"on Jane's MacBook today", "on " + R + " today"},
        {"JANE'S MACBOOKPRO", R + "PRO"},
        {"Studio Mac and Studio", R + " and " + R},
        {"ab annual ann", "ab annual " + U},
        {"/Users/jane/My Projects/app and more", P + " and more"},
        {"x=/tmp/a.txt", "x=" + P},
        {"a / b", "a / b"},
        {"127.0.0.1 10.1.2.3 999.1.1.1", "127.0.0.1 \u2039ip\u203A \u2039ip\u203A"},
        {std::string(31, 'a'), std::string(31, 'a')},
        {std::string(32, 'a'), "\u2039token\u203A"},
        {"id 123e4567-E89B-12d3-a456-426614174000.", "id \u2039id\u203A."},
        {"said \u201Chello there\u201D and \u2018x\u2019", "said \u201C\u2039name\u203A\u201D and \u2018\u2039name\u203A\u2019"},
        {"one\ntwo", "one two"},
        {"", ""},
        {"price $1 \\1", "price $1 \\1"},
    };
    for (const Case& c : cases) EXPECT_EQ(scrubber.scrub(c.input), c.expected) << c.input;
}

TEST(DiagnosticScrubberTest, LongValuesAreCutTo300Characters) {
    DiagnosticScrubber scrubber({}, "", {});
    std::string words;
    while (words.size() < 305) words += "ab ";
    words.resize(305);
    std::string out = scrubber.scrub(words);
    EXPECT_EQ(Trim::characterCount(out), 300u);
    EXPECT_EQ(out, words.substr(0, 299) + "\u2026");
}

TEST(DiagnosticScrubberTest, KnownRulesAreLongestFirstAndSkipShortOnes) {
    DiagnosticScrubber scrubber({"  Studio  ", "Studio Mac", "abc", "/"}, "/", {"ab", "ann", "ann"});
    // "abc" and "/" are under four characters; "Studio" is trimmed; user names follow literals.
    ASSERT_EQ(scrubber.known().size(), 3u);
    EXPECT_EQ(scrubber.known()[0].replacement, R);
    EXPECT_EQ(scrubber.known()[2].replacement, U);
    EXPECT_EQ(scrubber.scrubKnown("Studio Mac\nStudio\nabc ann"), R + "\n" + R + "\nabc " + U);
}

TEST(DiagnosticScrubberTest, ScrubKnownKeepsLinesLengthAndGeneralShapes) {
    DiagnosticScrubber scrubber = jane();
    std::string text = "https://x.org /tmp/y /Users/jane/Code/z\n" + std::string(400, 'w');
    EXPECT_EQ(scrubber.scrubKnown(text), "https://x.org /tmp/y " + P + "\n" + std::string(400, 'w'));
}

TEST(DiagnosticScrubberTest, LiteralsWithRegexSyntaxMatchThemselves) {
    DiagnosticScrubber scrubber({"a\\Eb(c)*", "$HOME\\1", "x.y+z"}, "", {});
    EXPECT_EQ(scrubber.scrub("1 a\\Eb(c)* 2"), "1 " + R + " 2");
    EXPECT_EQ(scrubber.scrub("$HOME\\1"), R);
    EXPECT_EQ(scrubber.scrub("xxyyz x.y+z"), "xxyyz " + R);
}

TEST(DiagnosticScrubberTest, NoHomeUserOrTokenSurvivesAnyInputKind) {
    DiagnosticScrubber scrubber({"/home/jane/projects", "workstation.local", "tracker name"}, "/home/jane",
                                {"jane", "Jane Doe"});
    std::string token = "sk_9f8e7d6c5b4a39281706f5e4d3c2b1a0";
    std::vector<std::string> inputs = {
        "open /home/jane/projects/app/main.cpp failed",
        "host workstation.local user jane token " + token,
        "{\"path\":\"/home/jane/x\",\"who\":\"Jane Doe\"}",
        "error at (/home/jane/.config/morrowlake/settings.json)",
        "Jane Doe's tracker name",
    };
    for (const std::string& input : inputs) {
        std::string out = scrubber.scrub(input);
        for (const char* secret : {"/home/jane", "workstation", "jane", "Jane", "tracker name", token.c_str()}) {
            EXPECT_EQ(out.find(secret), std::string::npos) << input << " -> " << out;
        }
    }
}

}  // namespace
}  // namespace morrowlake
