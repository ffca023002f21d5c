#include "CLI/CLIOptions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;

class CLIOptionsTest : public ::testing::Test {
protected:
    ScopedEnvironment home{"HOME", "/home/tester"};
};

TEST_F(CLIOptionsTest, ParsesEachOptionAndKeepsTheRestPositional) {
    const fs::path cwd = fs::current_path();
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::function<void(CLIOptions&)> expect;  // applied to a default record
    };
    const Case cases[] = {
        {"nothing", {}, [](CLIOptions&) {}},
        {"command, subcommand, arguments",
         {"access", "query", "places", "{}", "--compact"},
         [](CLIOptions& o) {
             o.command = "access";
             o.subcommand = "query";
             o.arguments = {"places", "{}", "--compact"};
         }},
        {"--range and --yes are positional",
         {"places", "--range", "week", "--yes"},
         [](CLIOptions& o) {
             o.command = "places";
             o.subcommand = "--range";
             o.arguments = {"week", "--yes"};
         }},
        {"--last", {"--last", "5"}, [](CLIOptions& o) { o.last = 5; }},
        {"-n with a sign", {"-n", "+7"}, [](CLIOptions& o) { o.last = 7; }},
        {"negative --last kept", {"--last", "-3"}, [](CLIOptions& o) { o.last = -3; }},
        {"--last as the final word", {"debug", "days", "--last"},
         [](CLIOptions& o) {
             o.command = "debug";
             o.subcommand = "days";
         }},
        {"--last at the end keeps an earlier value", {"--last", "4", "--last"}, [](CLIOptions& o) { o.last = 4; }},
        {"--last not a number", {"--last", "five"}, [](CLIOptions&) {}},
        {"a later invalid --last wins", {"-n", "5", "--last", "x"}, [](CLIOptions&) {}},
        {"--last beyond 64 bits", {"--last", "9223372036854775808"}, [](CLIOptions&) {}},
        {"--last at the 64-bit edge", {"--last", "-9223372036854775808"},
         [](CLIOptions& o) { o.last = std::numeric_limits<int64_t>::min(); }},
        {"--last with spaces", {"--last", " 5"}, [](CLIOptions&) {}},
        {"--db with a tilde", {"--db", "~/x.sqlite"}, [](CLIOptions& o) { o.databaseURL = "/home/tester/x.sqlite"; }},
        {"--db relative", {"--db", "x.sqlite"}, [&](CLIOptions& o) { o.databaseURL = cwd / "x.sqlite"; }},
        {"--db consumes --follow", {"--db", "--follow"}, [&](CLIOptions& o) { o.databaseURL = cwd / "--follow"; }},
        {"--follow and -f", {"-f"}, [](CLIOptions& o) { o.follow = true; }},
        {"--hook keeps the tilde", {"--hook", "~/h.sh"}, [](CLIOptions& o) { o.hookPath = "~/h.sh"; }},
        {"--cwd, --settings, --document expand",
         {"--cwd", "~/a", "--settings", "~/s.json", "--document", "~"},
         [](CLIOptions& o) {
             o.cwd = "/home/tester/a";
             o.settingsPath = "/home/tester/s.json";
             o.document = "/home/tester";
         }},
        {"as-typed values",
         {"--date", "2024-02-30", "--bundle", "~b", "--url", "https://x/~y"},
         [](CLIOptions& o) {
             o.date = "2024-02-30";
             o.bundleID = "~b";
             o.url = "https://x/~y";
         }},
        {"--weeks and --seed", {"--weeks", "4", "--seed", "18446744073709551615"},
         [](CLIOptions& o) {
             o.weeks = 4;
             o.seed = std::numeric_limits<uint64_t>::max();
         }},
        {"negative --seed", {"--seed", "-1"}, [](CLIOptions&) {}},
        {"--seed beyond 64 bits", {"--seed", "18446744073709551616"}, [](CLIOptions&) {}},
        {"--no-interpretation ignored", {"demo-db", "--no-interpretation", "/tmp/d"},
         [](CLIOptions& o) {
             o.command = "demo-db";
             o.subcommand = "/tmp/d";
         }},
        {"--help anywhere", {"debug", "--help"},
         [](CLIOptions& o) {
             o.command = "debug";
             o.help = true;
         }},
        {"-h", {"-h"}, [](CLIOptions& o) { o.help = true; }},
        {"a late --relaunch-after is positional", {"debug", "--relaunch-after", "42", "/x"},
         [](CLIOptions& o) {
             o.command = "debug";
             o.subcommand = "--relaunch-after";
             o.arguments = {"42", "/x"};
         }},
        {"a value option consumes an option word", {"--date", "--help"}, [](CLIOptions& o) { o.date = "--help"; }},
        {"unknown dashed words are positional", {"--verbose", "x"},
         [](CLIOptions& o) {
             o.command = "--verbose";
             o.subcommand = "x";
         }},
    };
    for (const Case& c : cases) {
        CLIOptions expected;
        c.expect(expected);
        EXPECT_EQ(CLIOptions(c.words), expected) << c.name;
    }
}

TEST_F(CLIOptionsTest, HelpTopicsChooseTheirSection) {
    const std::string whole = CLIOptions::helpText("");
    const std::string places = CLIOptions::helpText("places");
    const std::string ship = CLIOptions::helpText("retention");
    const std::string access = CLIOptions::helpText("access");

    EXPECT_EQ(CLIOptions::helpText("hook"), ship);
    EXPECT_EQ(CLIOptions::helpText("mcp"), access);
    for (const char* other : {"debug", "help", "Places", "db", "anything"}) {
        EXPECT_EQ(CLIOptions::helpText(other), whole) << other;
    }
    EXPECT_EQ(whole, CLIOptions::generalSection() + "\n\n" + places + "\n\n" + ship + "\n\n" + access);

    // No milestone labels, and no "read-only" over commands that write.
    EXPECT_EQ(places.rfind("PLACES (docs/PLACES.md)\n", 0), 0u);
    EXPECT_NE(places.find("[--tree changes|attention|websites|agents]"), std::string::npos);
    EXPECT_EQ(ship.rfind("RETENTION AND HOOK\n", 0), 0u);
    EXPECT_EQ(access.rfind("ACCESS (opt-in, read-only; docs/ACCESS.md)\n", 0), 0u);
    EXPECT_EQ(CLIOptions::generalSection().rfind(
                  "morrowlake-cli — Morrowlake's database and its helpers, from a terminal\n", 0),
              0u);
    for (const char* label : {"v0.2", "M5", "SHIP"}) EXPECT_EQ(whole.find(label), std::string::npos) << label;
    for (const std::string* section : {&CLIOptions::generalSection(), &places, &ship, &access}) {
        EXPECT_NE(section->back(), '\n');
    }
}

TEST_F(CLIOptionsTest, MistakesAreTheFirstWrongWord) {
    using Words = std::vector<std::string>;
    struct Case {
        Words words;
        std::vector<std::string_view> accepted;
        std::optional<size_t> freeText;
        std::optional<std::string> mistake;
    };
    const std::vector<Case> cases = {
        {{"debug", "events", "-n", "5", "--db", "x"}, {"--last", "--db"}, std::nullopt, std::nullopt},
        {{"--db", "x", "debug", "events"}, {"--last", "--db"}, std::nullopt, std::nullopt},
        // A value is taken whatever it looks like; a missing one is named.
        {{"db", "path", "--db", "--follow"}, {"--db"}, std::nullopt, std::nullopt},
        {{"debug", "events", "-n"}, {"--last"}, std::nullopt, "-n needs a value: a whole number of 1 or more."},
        {{"debug", "events", "-n", "0"}, {"--last"}, std::nullopt,
         "-n must be a whole number of 1 or more, got “0”."},
        // The one free word may start with "-"; the next one may not.
        {{"debug", "sql", "-- note\nSELECT 1", "--db", "x"}, {"--db"}, 2, std::nullopt},
        {{"debug", "sql", "SELECT 1", "-x"}, {"--db"}, 2, "morrowlake-cli debug events has no option “-x”."},
        // Help and the deprecated switch are read everywhere; a lone "-" is a word.
        {{"demo-db", "p", "--no-interpretation", "-"}, {"--weeks"}, std::nullopt, std::nullopt},
        {{"debug", "events", "--follow"}, {"--last"}, std::nullopt,
         "morrowlake-cli debug events has no option “--follow”."},
        {{"debug", "events", "--" + std::string(100, 'x')}, {}, std::nullopt,
         "morrowlake-cli debug events has no option “--" + std::string(78, 'x') + "…”."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLIOptions::mistake(c.words, "debug events", c.accepted, c.freeText), c.mistake)
            << ::testing::PrintToString(c.words);
    }
}

TEST_F(CLIOptionsTest, HelpNamesThisSystemsPlaces) {
    const std::string whole = CLIOptions::helpText("");
    EXPECT_NE(whole.find("--db PATH       database to read (default: ~/.local/share/Morrowlake/morrowlake.sqlite)\n"),
              std::string::npos);
    EXPECT_NE(whole.find("what keeps the screen on or this computer awake now\n"), std::string::npos);
    EXPECT_EQ(whole.find("Library/Application Support"), std::string::npos);
    EXPECT_EQ(whole.find("the Mac"), std::string::npos);
}

}  // namespace
}  // namespace morrowlake
