#include "CLI/Commands/PlacesCommands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIOptions.hpp"
#include "CLI/Commands/DemoDatabase.hpp"
#include "CLI/Commands/PlacesFormat.hpp"
#include "Core/Calendar/LocalDay.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/ScopedTimeZone.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using RolledRow = RolledPlaces::Row;
using testing::CLIOutcome;
using testing::CLIProcess;
using testing::cliEnvironment;
using testing::TemporaryDirectory;

RolledRow row(RolledPlaces::Path path, RolledRow::Kind kind, PlaceWeight weight, int boundary = 0, int folded = 0) {
    RolledRow result;
    result.label = path.empty() ? "" : path.back();
    result.path = std::move(path);
    result.kind = kind;
    result.weight = weight;
    result.boundary = boundary;
    result.foldedCount = folded;
    return result;
}

// One project below a boundary with a child and its folded rest, a cluster beside it, then
// the remainder rows; given out of order.
RolledPlaces fixture(PlaceTreeKind kind) {
    RolledPlaces places;
    places.kind = kind;
    places.total = PlaceWeight(16, 4, 0);
    RolledRow cluster = row({"code", "beta"}, RolledRow::Kind::cluster, PlaceWeight(4, 0, 2), 0, 4);
    cluster.members = {{"one", {"code", "beta", "one"}, PlaceWeight(3, 0, 0), 0.75},
                       {"two", {"code", "beta", "two"}, PlaceWeight(1, 0, 0), 0.25}};
    RolledRow other = row({}, RolledRow::Kind::other, PlaceWeight(2, 2, 0));
    other.label = "Other";
    RolledRow background = row({}, RolledRow::Kind::background, PlaceWeight());
    background.label = "Background";
    places.rows = {
        row({"code", "alpha"}, RolledRow::Kind::nodeOther, PlaceWeight(1, 0, 0), 1, 3),
        cluster,
        row({"code", "alpha", "src"}, RolledRow::Kind::place, PlaceWeight(3, 0, 0), 1),
        row({"code", "alpha"}, RolledRow::Kind::place, PlaceWeight(6, 2, 0), 1),
        other,
        background,
    };
    return places;
}

PlaceDecision decision(std::vector<std::string> path, PlaceDecision::Outcome outcome, double share, int depth) {
    PlaceDecision result;
    result.path = std::move(path);
    result.outcome = outcome;
    result.share = share;
    result.depth = depth;
    return result;
}

TEST(PlacesCommandsTest, AmountsAreCountsForChangesAndDurationsOtherwise) {
    struct Case {
        double weight;
        PlaceTreeKind kind;
        std::string text;
    };
    const std::vector<Case> cases{
        {59, PlaceTreeKind::attention, "59s"},     {60, PlaceTreeKind::attention, "1m"},
        {3599, PlaceTreeKind::websites, "59m"},    {3600, PlaceTreeKind::agents, "1h00m"},
        {3661, PlaceTreeKind::attention, "1h01m"}, {59.5, PlaceTreeKind::attention, "1m"},
        {0.4, PlaceTreeKind::attention, "0s"},     {90061, PlaceTreeKind::attention, "25h01m"},
        {2.5, PlaceTreeKind::changes, "3"},        {2.49, PlaceTreeKind::changes, "2"},
        {0, PlaceTreeKind::changes, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlacesFormat::amount(c.weight, c.kind), c.text) << c.weight;
    }
}

TEST(PlacesCommandsTest, TheTreeNestsRowsUnderTheirAncestorsAndNamesEachAnchorOnce) {
    const std::vector<std::string> expected{
        "  alpha   40.0%  8  (here 6, away 2)  (code/alpha)",
        "    src   15.0%  3  (here 3)",
        "    · other    5.0%  1  (here 1)  +3 folded",
        "  code",
        "    beta   20.0%  4  (here 4, agent 2)",
        "      · one   75.0%  3",
        "      · two   25.0%  1",
        "      · … and 2 more, counted only",
        "Other   20.0%  4  (here 2, away 2)",
        "Background    0.0%  0",
    };
    EXPECT_EQ(PlacesFormat::tree(fixture(PlaceTreeKind::changes), false), expected);

    // On a terminal the anchor is dimmed; the other trees join its label with " · ".
    const std::vector<std::string> dimmed = PlacesFormat::tree(fixture(PlaceTreeKind::attention), true);
    EXPECT_EQ(dimmed.front(), "  alpha   40.0%  8s  (here 6s, away 2s)\x1B[2m  (code · alpha)\x1B[0m");
    for (size_t i = 1; i < dimmed.size(); ++i) EXPECT_EQ(dimmed[i].find('\x1B'), std::string::npos) << dimmed[i];

    RolledPlaces empty;
    EXPECT_TRUE(PlacesFormat::tree(empty, false).empty());
}

TEST(PlacesCommandsTest, AnAncestorWithoutARowOfItsOwnIsPrintedOnce) {
    RolledPlaces places;
    places.kind = PlaceTreeKind::changes;
    places.total = PlaceWeight(10, 0, 0);
    places.rows = {row({"work", "app", "ui"}, RolledRow::Kind::place, PlaceWeight(5, 0, 0)),
                   row({"work", "app", "api"}, RolledRow::Kind::place, PlaceWeight(5, 0, 0))};
    EXPECT_EQ(PlacesFormat::tree(places, false), (std::vector<std::string>{
                                                     "  work",
                                                     "    app",
                                                     "      api   50.0%  5  (here 5)",
                                                     "      ui   50.0%  5  (here 5)",
                                                 }));
    // A share against an empty total is 0, and a suffix follows the leaf.
    RolledRow suffixed = row({"x"}, RolledRow::Kind::place, PlaceWeight());
    suffixed.suffix = "main";
    RolledPlaces none;
    EXPECT_EQ(PlacesFormat::leaf(suffixed), "x · main");
    EXPECT_EQ(PlacesFormat::numbers(suffixed, none), "  0.0%  0");
}

TEST(PlacesCommandsTest, DecisionLinesNameEveryOutcome) {
    PlaceDecision clustered = decision({"code", "web"}, PlaceDecision::Outcome::clustered, 0.5, 2);
    clustered.clusterChildren = 3;
    clustered.clusterLargestShare = 0.456;
    PlaceDecision budget = decision({"code"}, PlaceDecision::Outcome::budget, 1, 0);
    budget.budget = 3;
    budget.budgetOf = 8;
    const std::string longName(45, 'n');
    struct Case {
        PlaceDecision decision;
        std::string line;
    };
    const std::vector<Case> cases{
        {decision({"a"}, PlaceDecision::Outcome::shown, 0.25, 1), "  a" + std::string(37, ' ') + "  25.0% shown"},
        {decision({"a", "b"}, PlaceDecision::Outcome::dominated, 0.9, 2),
         "    b" + std::string(35, ' ') + "  90.0% dominated → descended"},
        {decision({"a"}, PlaceDecision::Outcome::split, 0.1, 1), "  a" + std::string(37, ' ') + "  10.0% split"},
        {clustered, "    web" + std::string(33, ' ') + "  50.0% clustered (3 children, largest 46 %)"},
        {decision({"a"}, PlaceDecision::Outcome::folded, 0.01, 1), "  a" + std::string(37, ' ') + "   1.0% folded"},
        {decision({"a"}, PlaceDecision::Outcome::kept, 0.02, 1),
         "  a" + std::string(37, ' ') + "   2.0% shown (kept — hysteresis)"},
        {decision({"a"}, PlaceDecision::Outcome::trimmed, 0.03, 1),
         "  a" + std::string(37, ' ') + "   3.0% trimmed (maxRows)"},
        {budget, "  code" + std::string(36, ' ') + " 100.0% budget 3 of 8"},
        {decision({}, PlaceDecision::Outcome::shown, 1, 0), "  —" + std::string(39, ' ') + " 100.0% shown"},
        {decision({longName}, PlaceDecision::Outcome::shown, 0.5, 1), "  " + longName + "   50.0% shown"},
        {decision({"deep"}, PlaceDecision::Outcome::shown, 0.5, 20), std::string(40, ' ') + "deep    " + "  50.0% shown"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlacesFormat::line(c.decision), c.line);
}

TEST(PlacesCommandsTest, ARunOfFoldedDecisionsAtOneDepthShowsFiveAndSumsTheRest) {
    std::vector<PlaceDecision> decisions{decision({"code"}, PlaceDecision::Outcome::shown, 1, 1)};
    for (int i = 1; i <= 7; ++i) {
        decisions.push_back(decision({"code", "f" + std::to_string(i)}, PlaceDecision::Outcome::folded, i / 100.0, 2));
    }
    // A folded one at another depth ends the run and starts its own.
    decisions.push_back(decision({"code", "f7", "deep"}, PlaceDecision::Outcome::folded, 0.5, 3));
    decisions.push_back(decision({"docs"}, PlaceDecision::Outcome::shown, 0.2, 1));

    std::vector<std::string> expected{PlacesFormat::line(decisions[0])};
    for (int i = 1; i <= 5; ++i) expected.push_back(PlacesFormat::line(decisions[static_cast<size_t>(i)]));
    expected.push_back("    … and 2 more folded" + std::string(17, ' ') + "  13.0%");
    expected.push_back(PlacesFormat::line(decisions[8]));
    expected.push_back(PlacesFormat::line(decisions[9]));
    EXPECT_EQ(PlacesFormat::explanation(decisions), expected);

    // A run at the end is flushed too.
    decisions.resize(8);
    std::vector<std::string> trailing = PlacesFormat::explanation(decisions);
    EXPECT_EQ(trailing.size(), 7u);
    EXPECT_EQ(trailing.back(), "    … and 2 more folded" + std::string(17, ' ') + "  13.0%");
}

TEST(PlacesCommandsTest, TheHeaderNamesTheSourceAndTheMissingDays) {
    PlacesRange raw{PlaceTreeKind::attention, "2025-03-01", "2025-03-07", {}, true, {}, {}};
    EXPECT_EQ(PlacesCommands::header(raw), "APPS  ·  raw rows");
    PlacesRange stored{PlaceTreeKind::changes, "2025-03-01", "2025-03-07", {}, false, {"2025-03-02", "2025-03-05"}, {}};
    EXPECT_EQ(PlacesCommands::header(stored), "CHANGES  ·  stored day_places  ·  2 day(s) with nothing stored");
    stored.kind = PlaceTreeKind::websites;
    stored.missingDays.clear();
    EXPECT_EQ(PlacesCommands::header(stored), "WEBSITES  ·  stored day_places");
}

TEST(PlacesCommandsTest, OptionsAndTheWindowOfDays) {
    testing::ScopedTimeZone zone("Europe/Berlin");
    const Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    struct Case {
        std::vector<std::string> words;
        std::optional<std::pair<std::string, std::string>> window;
    };
    using Window = std::pair<std::string, std::string>;
    const std::vector<Case> cases{
        {{"places"}, Window{"2025-03-31", "2025-03-31"}},
        {{"places", "--range", "day", "--date", "2025-03-31"}, Window{"2025-03-31", "2025-03-31"}},
        {{"places", "--range", "week", "--date", "2025-03-31"}, Window{"2025-03-25", "2025-03-31"}},
        {{"places", "--range", "4weeks", "--date", "2025-03-31"}, Window{"2025-03-04", "2025-03-31"}},
        {{"places", "--range", "month", "--date", "2025-03-31"}, Window{"2025-03-04", "2025-03-31"}},
        {{"places", "--range", "quarter", "--date", "2025-03-31"}, Window{"2024-12-31", "2025-03-31"}},
        {{"places", "--range", "year"}, std::nullopt},
        {{"places", "--date", "2025-02-30"}, std::nullopt},
        {{"places", "--date", "soon"}, std::nullopt},
        {{"places", "--range"}, Window{"2025-03-31", "2025-03-31"}},  // keeps the day range
    };
    const Instant now = *calendar.date(2025, 3, 31, 12, 0, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(PlacesOptions(c.words).days(now, calendar), c.window) << ::testing::PrintToString(c.words);
    }

    const PlacesOptions parsed({"places", "explain", "--db", "~/x", "--tree", "websites", "--last", "3", "--date"});
    EXPECT_EQ(parsed.positional, (std::vector<std::string>{"places", "explain", "--last", "3"}));
    EXPECT_EQ(parsed.databasePath, "~/x");
    EXPECT_EQ(parsed.tree, "websites");
    EXPECT_EQ(parsed.date, std::nullopt);
    EXPECT_EQ(parsed.range, "day");
    EXPECT_EQ(PlacesOptions({"places", "--db"}).databasePath, std::nullopt);
    EXPECT_EQ(PlacesOptions({"places", "--tree"}).tree, std::nullopt);
}

// The built tool over a demonstration folder.
class PlacesCommandsProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared = new TemporaryDirectory();
        const fs::path base = fs::canonical(shared->path());
        CLIOutcome made = CLIProcess::run({"demo-db", (base / "demo").string(), "--weeks", "2"},
                                          cliEnvironment({{"HOME", (base / "home").string()}}));
        ASSERT_EQ(made.status, 0) << made.err;
    }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }

    void SetUp() override {
        base = fs::canonical(shared->path());
        env = cliEnvironment({{"HOME", (base / "home").string()},
                              {"MORROWLAKE_HOME", (base / "demo").string()},
                              {"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}});
    }

    static std::string today(int byAdding = 0) {
        const Calendar calendar = Calendar::current();
        return *LocalDay::dayKey(byAdding, LocalDay::dayKey(SystemClock().now(), calendar), calendar);
    }

    static TemporaryDirectory* shared;
    fs::path base;
    std::map<std::string, std::string> env;
};

TemporaryDirectory* PlacesCommandsProcessTest::shared = nullptr;

TEST_F(PlacesCommandsProcessTest, EachRangeListsEveryTreeKindOverItsWindow) {
    struct Case {
        std::string range;
        int offset;
    };
    for (const Case& c : std::vector<Case>{{"day", 0}, {"week", -6}, {"4weeks", -27}, {"month", -27}, {"quarter", -90}}) {
        CLIOutcome outcome = CLIProcess::run({"places", "--range", c.range}, env);
        EXPECT_EQ(outcome.status, 0) << c.range << outcome.err;
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out.rfind(today(c.offset) + " … " + today() + "  ·  " + c.range + "\n\n", 0), 0u)
            << outcome.out;
        for (const char* title : {"\nCHANGES  ·  ", "\nAPPS  ·  ", "\nWEBSITES  ·  ", "\nAGENTS  ·  "}) {
            EXPECT_NE(outcome.out.find(title), std::string::npos) << c.range << title;
        }
        EXPECT_EQ(outcome.out.find('\x1B'), std::string::npos);  // not a terminal
    }
    // This week's raw rows are rolled up: the demonstration's projects show.
    CLIOutcome week = CLIProcess::run({"places", "--range", "week", "--tree", "changes"}, env);
    EXPECT_NE(week.out.find("CHANGES  ·  raw rows\n"), std::string::npos) << week.out;
    EXPECT_EQ(week.out.find("(nothing)"), std::string::npos) << week.out;
}

// The demonstration's files are no document packages, so the week's changes roll up to its
// folders and little is left to "Other".
TEST_F(PlacesCommandsProcessTest, TheWeeksChangesNameTheDemonstrationsFolders) {
    CLIOutcome week = CLIProcess::run({"places", "--range", "week", "--tree", "changes"}, env);
    ASSERT_EQ(week.status, 0) << week.err;
    std::vector<std::pair<std::string, double>> shares;
    std::istringstream lines(week.out.substr(week.out.find("CHANGES")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.empty()) {
        const size_t percent = line.find('%');
        if (percent == std::string::npos) continue;
        const size_t start = line.find_last_of(' ', percent) + 1;
        std::string label = line.substr(0, start);
        label.erase(0, label.find_first_not_of(" \u00B7"));
        label.erase(label.find_last_not_of(' ') + 1);
        shares.emplace_back(label, std::stod(line.substr(start, percent - start)));
    }
    std::string listed;
    for (const auto& [label, share] : shares) listed += label + " " + std::to_string(share) + "%\n";

    const std::set<std::string> folders{"vltava-crm", "morrowlake", "infra", "Documents", "automation", "design-system"};
    int named = 0;
    double other = 0;
    for (const auto& [label, share] : shares) {
        // A folder rolled up with its places reads "Documents · 8 places".
        if (folders.contains(label.substr(0, std::min(label.find('/'), label.find(" \u00B7 "))))) ++named;
        if (label.starts_with("Other")) other += share;
        for (const std::string& extension : DemoDatabase::fileExtensions())
            EXPECT_FALSE(label.ends_with("." + extension)) << listed;
    }
    EXPECT_GE(named, 3) << listed;
    EXPECT_LT(other, 25.0) << listed;
}

TEST_F(PlacesCommandsProcessTest, TreeNamesOneKindAndExplainAddsTheDecisions) {
    CLIOutcome websites = CLIProcess::run({"places", "--range", "week", "--tree", "websites"}, env);
    EXPECT_EQ(websites.status, 0);
    EXPECT_NE(websites.out.find("\nWEBSITES  ·  "), std::string::npos);
    EXPECT_EQ(websites.out.find("CHANGES"), std::string::npos);
    EXPECT_EQ(websites.out.find("APPS"), std::string::npos);

    // A tree that names no kind is refused, not read as all four.
    CLIOutcome unnamed = CLIProcess::run({"places", "--tree", "files"}, env);
    EXPECT_EQ(unnamed.status, 2);
    EXPECT_EQ(unnamed.err, "--tree must be one of changes, attention, websites, agents, got “files”.\n");

    CLIOutcome explain = CLIProcess::run({"places", "explain", "--range", "week", "--tree", "changes"}, env);
    EXPECT_EQ(explain.status, 0) << explain.err;
    const size_t shown = explain.out.find("\n\n  shown:\n");
    ASSERT_NE(shown, std::string::npos) << explain.out;
    // The decisions come first: a share and what the roll-up did there.
    static const std::regex decision(R"(\d+\.\d% (shown|dominated|split|clustered|folded|trimmed|budget))");
    EXPECT_TRUE(std::regex_search(explain.out.substr(0, shown), decision)) << explain.out;
    // Without the decisions the listing is the tail after "shown:".
    CLIOutcome show = CLIProcess::run({"places", "show", "--range", "week", "--tree", "changes"}, env);
    const size_t firstRow = show.out.find("raw rows\n") + std::string("raw rows\n").size();
    EXPECT_EQ(explain.out.substr(shown + std::string("\n\n  shown:\n").size()), show.out.substr(firstRow));
}

TEST_F(PlacesCommandsProcessTest, UsageMissingDatabaseAndTheLiveFolder) {
    const std::string usage = CLIOptions::helpText("places") + "\n";
    struct Case {
        std::vector<std::string> words;
        std::map<std::string, std::string> extra;
        int status;
        std::string out;
        std::string err;
    };
    const fs::path missing = base / "nowhere" / "morrowlake.sqlite";
    const fs::path live = base / "home" / ".local" / "share" / "Morrowlake";
    fs::create_directories(live);
    testing::writeFile(live / "morrowlake.sqlite", "not yet a database");
    const std::vector<Case> cases{
        {{"places", "--range", "year"}, {}, 2, usage, "--range must be one of day, week, 4weeks, quarter, got “year”.\n"},
        {{"places", "--date", "2025-02-30"}, {}, 2, usage, "--date must be a day as YYYY-MM-DD, got “2025-02-30”.\n"},
        {{"places", "list"}, {}, 2, usage, "Unknown command “places list”.\n"},
        {{"places", "--db", missing.string()},
         {},
         1,
         "No database at " + missing.string() + ". Launch Morrowlake once, or pass --db PATH.\n",
         ""},
        {{"places"},
         {{"MORROWLAKE_HOME", ""}},
         1,
         "",
         std::string(CLIDatabase::Failure::liveContainer("morrowlake-cli places").what()) + "\n"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> environment = env;
        for (const auto& [name, value] : c.extra) environment[name] = value;
        CLIOutcome outcome = CLIProcess::run(c.words, environment);
        EXPECT_EQ(outcome.status, c.status) << ::testing::PrintToString(c.words);
        EXPECT_EQ(outcome.out, c.out) << ::testing::PrintToString(c.words);
        EXPECT_EQ(outcome.err, c.err) << ::testing::PrintToString(c.words);
    }
}

}  // namespace
}  // namespace morrowlake
