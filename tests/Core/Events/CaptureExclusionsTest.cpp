#include "Core/Events/CaptureExclusions.hpp"

#include <gtest/gtest.h>

#include "Core/Events/Trim.hpp"

using namespace morrowlake;

namespace {

using W = CaptureExclusions::Window;
constexpr std::nullopt_t open_ = std::nullopt;

CaptureExclusions list(std::vector<W> windows) { return CaptureExclusions{std::move(windows)}; }

}  // namespace

TEST(CaptureExclusionsTest, KeysNameTheTool) {
    EXPECT_STREQ(CaptureExclusions::allToolsKey, "capture.excluded.all");
    EXPECT_EQ(CaptureExclusions::key("codex"), "capture.excluded.codex");
    EXPECT_EQ(CaptureExclusions::key("claude"), "capture.excluded.claude");
}

TEST(CaptureExclusionsTest, WindowsContainTheirHalfOpenInterval) {
    const W closed{100, 160};
    const W opened{100, open_};
    struct Case {
        const W& window;
        int64_t ts;
        bool contained;
    };
    const Case cases[] = {
        {closed, 99, false}, {closed, 100, true},  {closed, 159, true},
        {closed, 160, false}, {opened, 99, false}, {opened, 100, true},
        {opened, 4'000'000'000, true}, {opened, std::numeric_limits<int64_t>::max(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.window.contains(c.ts), c.contained) << c.ts;

    // Dates are floored to a whole second, also before 1970.
    const CaptureExclusions exclusions = list({closed, {-10, -5}});
    EXPECT_TRUE(exclusions.contains(instantFromUnixSeconds(159.9)));
    EXPECT_FALSE(exclusions.contains(instantFromUnixSeconds(160.0)));
    EXPECT_TRUE(exclusions.contains(instantFromUnixSeconds(-5.5)));  // floors to -6
    EXPECT_FALSE(exclusions.contains(instantFromUnixSeconds(-4.5)));
    EXPECT_FALSE(CaptureExclusions{}.contains(int64_t{100}));
}

TEST(CaptureExclusionsTest, OpeningReusesTheLatestOpenWindowAtOrBeforeTheTime) {
    struct Case {
        const char* name;
        std::vector<W> before;
        int64_t at;
        std::optional<int64_t> until;
        std::vector<W> after;
    };
    const Case cases[] = {
        {"empty list appends", {}, 100, open_, {{100, open_}}},
        {"already open: nothing", {{100, open_}}, 150, open_, {{100, open_}}},
        {"already open: planned end set", {{100, open_}}, 150, 200, {{100, 200}}},
        {"earlier than the open one appends", {{100, open_}}, 50, open_, {{100, open_}, {50, open_}}},
        {"closed windows never reopen", {{100, 160}}, 150, open_, {{100, 160}, {150, open_}}},
        {"latest open wins", {{10, open_}, {20, open_}}, 30, 40, {{10, open_}, {20, 40}}},
        {"with a planned end", {}, 100, 200, {{100, 200}}},
    };
    for (const auto& c : cases) {
        CaptureExclusions exclusions = list(c.before);
        exclusions.open(c.at, c.until);
        EXPECT_EQ(exclusions.windows, c.after) << c.name;
    }
}

TEST(CaptureExclusionsTest, ClosingEndsCoveringWindowsAndDropsLaterOnes) {
    CaptureExclusions exclusions = list({{100, open_}, {100, 200}, {100, 150}, {160, open_}, {170, 180}, {90, 160}});
    exclusions.close(160);
    EXPECT_EQ(exclusions.windows, (std::vector<W>{{100, 160}, {100, 160}, {100, 150}, {90, 160}}));

    CaptureExclusions empty;
    empty.close(10);
    EXPECT_TRUE(empty.windows.empty());
}

TEST(CaptureExclusionsTest, PruningDropsWindowsEndedBeforeThirtyDaysAndKeepsTheLatest64) {
    const int64_t now = 1'700'000'000;
    const int64_t cutoff = now - CaptureExclusions::keepSeconds;
    CaptureExclusions exclusions = list({
        {cutoff - 500, cutoff - 1},     // ended one second too early
        {cutoff - 500, cutoff},         // ends exactly at the cut-off: stays
        {now - 365 * 86'400, open_},    // open a year: stays
        {now - 10, now + 10},
    });
    exclusions.prune(now);
    EXPECT_EQ(exclusions.windows, (std::vector<W>{{cutoff - 500, cutoff}, {now - 365 * 86'400, open_}, {now - 10, now + 10}}));

    // 70 recent windows, given newest first: the 64 latest starts remain, sorted by start.
    CaptureExclusions many;
    for (int i = 69; i >= 0; --i) many.windows.push_back({now - 1000 + i * 10, now - 995 + i * 10});
    many.prune(now);
    ASSERT_EQ(many.windows.size(), 64u);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(many.windows[i].start, now - 1000 + static_cast<int64_t>(i + 6) * 10);

    // Equal starts keep their order; 64 or fewer keep the order given.
    CaptureExclusions ties;
    for (int i = 0; i < 65; ++i) ties.windows.push_back({now - (i == 0 ? 5000 : 100), now + i});
    ties.prune(now);
    ASSERT_EQ(ties.windows.size(), 64u);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(ties.windows[i].end, now + static_cast<int64_t>(i + 1));
    CaptureExclusions unsorted = list({{300, 400}, {100, 200}});
    unsorted.prune(500);
    EXPECT_EQ(unsorted.windows, (std::vector<W>{{300, 400}, {100, 200}}));
}

TEST(CaptureExclusionsTest, MergedAppendsWithoutSorting) {
    EXPECT_EQ(list({{300, 400}}).merged(list({{100, open_}, {300, 400}})).windows,
              (std::vector<W>{{300, 400}, {100, open_}, {300, 400}}));
}

TEST(CaptureExclusionsTest, StoredJSONLeavesOutTheEndOfOpenWindows) {
    const CaptureExclusions exclusions = list({{100, 160}, {200, open_}});
    const std::string text = Trim::compactJSON(nlohmann::json(exclusions));
    EXPECT_EQ(text, R"({"windows":[{"end":160,"start":100},{"start":200}]})");
    EXPECT_EQ(nlohmann::json::parse(text).get<CaptureExclusions>(), exclusions);

    for (const char* bad : {R"({"windows":[{"end":160}]})", R"({"windows":[{"start":"100"}]})", R"({"windows":{}})",
                            R"({"window":[]})", "[]", R"({"windows":[{"start":1.5}]})"}) {
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<CaptureExclusions>()) << bad;
    }
}
