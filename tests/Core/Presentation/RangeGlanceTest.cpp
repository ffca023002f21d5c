#include "Core/Presentation/RangeGlance.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"

namespace morrowlake {
namespace {

using Minutes = std::map<std::string, int64_t>;
using Stats = std::map<std::string, DayStats>;
using App = DayStats::AppStat;
using Directory = DayStats::DirectoryStat;

DayStats statsWith(std::function<void(DayStats&)> fill) {
    DayStats stats;
    fill(stats);
    return stats;
}

std::vector<int64_t> glanceHoursWith(std::map<int, int64_t> values) {
    std::vector<int64_t> hours(24, 0);
    for (auto [hour, minutes] : values) hours[static_cast<size_t>(hour)] = minutes;
    return hours;
}

TEST(RangeGlanceTest, AggregateCases) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        Minutes minutes;
        Stats stats;
        std::function<void(RangeGlance&)> expect;  // applied to `empty`
    };
    const std::string a = "2026-03-02", b = "2026-03-03", c = "2026-03-04";
    std::vector<Case> cases = {
        {"no days", {}, {{a, 30}}, {{a, statsWith([](DayStats& s) { s.fileChanges = 3; })}}, [](RangeGlance&) {}},
        {"minutes without statistics", {a, b, c}, {{a, 0}, {b, 30}, {c, 45}}, {},
         [](RangeGlance& g) {
             g.totalActiveMinutes = 75;
             g.activeDayCount = 2;
             g.averageMinutesPerActiveDay = 37;
         }},
        {"a repeated key counts again", {a, a}, {{a, 10}}, {{a, statsWith([](DayStats& s) { s.fileChanges = 2; })}},
         [](RangeGlance& g) {
             g.totalActiveMinutes = 20;
             g.activeDayCount = 2;
             g.averageMinutesPerActiveDay = 10;
             g.fileChanges = 4;
             g.daysWithStats = 2;
         }},
        {"hours all zero give no ribbon", {a, b}, {},
         {{a, statsWith([](DayStats&) {})}, {b, statsWith([](DayStats& s) { s.hiddenMinutes = 4; })}},
         [](RangeGlance& g) {
             g.daysWithStats = 2;
             g.hiddenMinutes = 4;
         }},
        {"hours summed", {a, b}, {},
         {{a, statsWith([](DayStats& s) { s.activeMinutesByHour = glanceHoursWith({{9, 20}, {23, 5}}); })},
          {b, statsWith([](DayStats& s) { s.activeMinutesByHour = glanceHoursWith({{9, 30}}); })}},
         [](RangeGlance& g) {
             g.daysWithStats = 2;
             g.hourMinutes = glanceHoursWith({{9, 50}, {23, 5}});
         }},
        {"bundle identifier and bare name stay apart", {a, b}, {},
         {{a, statsWith([](DayStats& s) { s.topApps = {App("Editor", "org.editor", 10)}; })},
          {b, statsWith([](DayStats& s) { s.topApps = {App("Editor", "", 5)}; })}},
         [](RangeGlance& g) {
             g.daysWithStats = 2;
             g.topApps = {App("Editor", "org.editor", 10), App("Editor", "Editor", 5)};
         }},
        {"one bundle identifier keeps the earlier day's name", {b, a}, {},
         {{a, statsWith([](DayStats& s) { s.topApps = {App("Old Name", "org.app", 10)}; })},
          {b, statsWith([](DayStats& s) { s.topApps = {App("New Name", "org.app", 7)}; })}},
         [](RangeGlance& g) {
             g.daysWithStats = 2;
             g.topApps = {App("New Name", "org.app", 17)};
         }},
        {"noisy folders: the largest day", {a, b, c}, {},
         {{a, statsWith([](DayStats& s) { s.noisyDirectories = 4; })},
          {b, statsWith([](DayStats& s) { s.noisyDirectories = 9; })},
          {c, statsWith([](DayStats& s) { s.noisyDirectories = 2; })}},
         [](RangeGlance& g) {
             g.daysWithStats = 3;
             g.noisyDirectories = 9;
         }},
        {"prompts summing to zero are dropped", {a, b}, {},
         {{a, statsWith([](DayStats& s) { s.promptCounts = {{"claude", 3}, {"codex", 2}}; })},
          {b, statsWith([](DayStats& s) { s.promptCounts = {{"codex", -2}}; })}},
         [](RangeGlance& g) {
             g.daysWithStats = 2;
             g.promptCounts = {{"claude", 3}};
         }},
        {"top five apps, ties by name", {a}, {},
         {{a, statsWith([](DayStats& s) {
               s.topApps = {App("F", "f", 10), App("E", "e", 20), App("D", "d", 30),
                            App("Zed", "z", 40), App("Alpha", "y", 40), App("A", "a", 50)};
           })}},
         [](RangeGlance& g) {
             g.daysWithStats = 1;
             g.topApps = {App("A", "a", 50), App("Alpha", "y", 40), App("Zed", "z", 40), App("D", "d", 30),
                          App("E", "e", 20)};
         }},
        {"folders summed and ranked", {a, b}, {},
         {{a, statsWith([](DayStats& s) { s.topDirectories = {Directory("work", 3), Directory("docs", 4)}; s.fileChanges = 7; })},
          {b, statsWith([](DayStats& s) { s.topDirectories = {Directory("work", 2)}; s.fileChanges = 2; })}},
         [](RangeGlance& g) {
             g.daysWithStats = 2;
             g.fileChanges = 9;
             g.topDirectories = {Directory("work", 5), Directory("docs", 4)};
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RangeGlance expected = RangeGlance::empty();
        test.expect(expected);
        EXPECT_EQ(RangeGlance::aggregate(test.keys, test.minutes, test.stats), expected);
    }
}

TEST(RangeGlanceTest, LongTextsAreCutToWholeCharacters) {
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one character
    std::string endsInEmoji = std::string(44, 'a') + family;                                             // 45 characters
    std::string emojiAt40 = std::string(39, 'b') + family + "xxxxx";                                     // 45 characters
    ASSERT_EQ(Trim::characterCount(endsInEmoji), 45u);
    DayStats day;
    day.topApps = {App("", "", 0)};
    day.topApps[0].name = endsInEmoji;  // as a stored record may hold it
    day.topApps[0].minutes = 9;
    day.topApps.push_back(App("", "", 0));
    day.topApps[1].name = emojiAt40;
    day.topApps[1].minutes = 8;
    day.topDirectories = {Directory("", 0)};
    day.topDirectories[0].path = std::string(70, 'p');
    day.topDirectories[0].changes = 1;

    RangeGlance glance = RangeGlance::aggregate({"2026-03-02"}, {}, {{"2026-03-02", day}});
    ASSERT_EQ(glance.topApps.size(), 2u);
    EXPECT_EQ(glance.topApps[0].name, std::string(40, 'a'));
    EXPECT_EQ(glance.topApps[0].bundleID, std::string(44, 'a') + family);  // 45 ≤ 64: whole
    EXPECT_EQ(glance.topApps[1].name, std::string(39, 'b') + family);
    ASSERT_EQ(glance.topDirectories.size(), 1u);
    EXPECT_EQ(glance.topDirectories[0].path, std::string(64, 'p'));
}

TEST(RangeGlanceTest, HoursPastTheDayAreIgnored) {
    DayStats day;
    day.activeMinutesByHour = std::vector<int64_t>(25, 2);  // a 25th entry, as a stored record may hold
    DayStats shortDay;
    shortDay.activeMinutesByHour = {0, 0, 7};
    RangeGlance glance =
        RangeGlance::aggregate({"2026-03-02", "2026-03-03"}, {}, {{"2026-03-02", day}, {"2026-03-03", shortDay}});
    std::vector<int64_t> expected(24, 2);
    expected[2] = 9;
    EXPECT_EQ(glance.hourMinutes, expected);
}

TEST(RangeGlanceTest, DerivedMembers) {
    RangeGlance glance = RangeGlance::empty();
    EXPECT_TRUE(glance.isEmpty());
    EXPECT_EQ(glance.promptTotal(), 0);
    glance.fileChanges = 1;
    EXPECT_FALSE(glance.isEmpty());  // no minutes but one change

    RangeGlance prompts = RangeGlance::empty();
    prompts.promptCounts = {{"claude", 3}, {"codex", 4}};
    EXPECT_EQ(prompts.promptTotal(), 7);
    EXPECT_EQ(prompts.prompts("codex"), 4);
    EXPECT_EQ(prompts.prompts("gemini"), 0);
    EXPECT_FALSE(prompts.isEmpty());

    RangeGlance threads = RangeGlance::empty();
    threads.threads.total = 1;
    EXPECT_FALSE(threads.isEmpty());
    RangeGlance hidden = RangeGlance::empty();
    hidden.hiddenMinutes = 30;
    EXPECT_TRUE(hidden.isEmpty());
}

std::vector<std::string> labels(const std::vector<RangeGlance::Bar>& bars) {
    std::vector<std::string> out;
    for (const auto& bar : bars) out.push_back(bar.label);
    return out;
}

std::vector<bool> majors(const std::vector<RangeGlance::Bar>& bars) {
    std::vector<bool> out;
    for (const auto& bar : bars) out.push_back(bar.isMajor);
    return out;
}

TEST(RangeGlanceTest, BarsPerGranularity) {
    Calendar calendar = Calendar::inTimeZone("Europe/Berlin");
    auto week = RangeNavigation::make(RangeMode::week, "2026-W10", calendar);
    ASSERT_TRUE(week);
    auto bars = RangeGlance::placeBars(*week, {{"2026-03-03", 30}, {"2026-03-05", 60}}, "2026-03-05", calendar);
    EXPECT_EQ(labels(bars), (std::vector<std::string>{"M", "T", "W", "T", "F", "S", "S"}));
    EXPECT_EQ(majors(bars), std::vector<bool>(7, true));
    EXPECT_EQ(bars[1].minutes, 30);
    EXPECT_DOUBLE_EQ(bars[1].fraction, 0.5);
    EXPECT_DOUBLE_EQ(bars[3].fraction, 1.0);
    EXPECT_TRUE(bars[3].isCurrent);
    EXPECT_FALSE(bars[2].isCurrent);
    EXPECT_EQ(bars[0].key, "2026-03-02");

    auto four = RangeNavigation::make(RangeMode::fourWeeks, "2026-W10", calendar);
    bars = RangeGlance::placeBars(*four, {}, "2026-03-05", calendar);
    ASSERT_EQ(bars.size(), 28u);
    EXPECT_EQ(bars[0].label, "9");  // Monday 9 February
    EXPECT_TRUE(bars[0].isMajor);
    EXPECT_FALSE(bars[1].isMajor);
    EXPECT_TRUE(bars[7].isMajor);
    EXPECT_DOUBLE_EQ(bars[0].fraction, 0.0);  // no minutes anywhere: peak counts as 1

    auto quarter = RangeNavigation::make(RangeMode::quarter, "2026-W10", calendar);
    bars = RangeGlance::placeBars(*quarter, {{"2026-03-03", 30}, {"2026-03-04", 15}}, "2026-03-05", calendar);
    ASSERT_EQ(bars.size(), 13u);
    EXPECT_EQ(bars.back().key, "2026-W10");
    EXPECT_EQ(bars.back().label, "10");
    EXPECT_EQ(bars.back().minutes, 45);
    EXPECT_TRUE(bars.back().isCurrent);
    EXPECT_EQ(majors(bars), (std::vector<bool>{true, false, true, false, true, false, true, false, true, false,
                                               true, false, true}));

    auto year = RangeNavigation::make("2025-01-01", "2025-12-31", calendar);
    bars = RangeGlance::placeBars(*year, {{"2025-03-10", 20}}, "2026-03-05", calendar);
    EXPECT_EQ(labels(bars), (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                                      "Oct", "Nov", "Dec"}));
    EXPECT_EQ(bars[2].key, "2025-03-01");
    EXPECT_EQ(bars[2].minutes, 20);
    EXPECT_EQ(majors(bars), std::vector<bool>(12, true));

    auto years = RangeNavigation::make("2022-06-01", "2025-12-31", calendar);
    bars = RangeGlance::placeBars(*years, {}, "2025-07-01", calendar);
    EXPECT_EQ(labels(bars), (std::vector<std::string>{"2022", "2023", "2024", "2025"}));
    EXPECT_TRUE(bars.back().isCurrent);
    EXPECT_EQ(bars.front().key, "2022-06-01");
}

}  // namespace
}  // namespace morrowlake
