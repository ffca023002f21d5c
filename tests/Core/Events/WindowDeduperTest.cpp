#include "Core/Events/WindowDeduper.hpp"

#include <gtest/gtest.h>

#include "Core/Settings/Settings.hpp"

using namespace morrowlake;

namespace {

IgnoreRules rules(std::set<std::string> bundleIDs, std::vector<std::string> keywords = {}) {
    return IgnoreRules(std::move(bundleIDs), {}, std::move(keywords), {}, IgnoreClasses::builtIn(), true, {},
                       "/home/me");
}

WindowSample sample(std::string title, double at, std::string bundleID = "com.apple.Safari",
                    std::optional<std::string> url = std::nullopt, std::optional<std::string> document = std::nullopt) {
    return WindowSample{"Safari", std::move(bundleID), std::move(title), std::move(document), std::move(url),
                        std::nullopt, instantFromUnixSeconds(at)};
}

}  // namespace

TEST(WindowDeduperTest, SequencesStartAndExtendStretches) {
    WindowDeduper deduper(rules({}, {"secret"}));
    using K = WindowDecision::Kind;
    struct Step {
        std::optional<WindowSample> sample;
        K kind;
        int64_t samples;  // of the current stretch afterwards, 0 for none
    };
    const Step steps[] = {
        {sample("Docs", 100.9), K::start, 1},
        {sample("Docs", 120), K::extend, 2},
        {sample("Docs", 90), K::extend, 3},  // time going back still extends
        {sample("Mail", 130), K::start, 1},
        {sample("Mail", 140, "com.apple.Safari", "https://a.example/x"), K::start, 1},  // only the address changed
        {sample("my secret plan", 150), K::start, 1},                                  // hidden by keyword
        {sample("another secret", 160, "com.apple.Safari", "https://b.example"), K::extend, 2},
        {std::nullopt, K::none, 0},
        {sample("another secret", 170), K::start, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        WindowDecision decision = deduper.consume(steps[i].sample);
        EXPECT_EQ(decision.kind, steps[i].kind) << "step " << i;
        EXPECT_EQ(deduper.currentSamples().value_or(0), steps[i].samples) << "step " << i;
        if (decision.kind == K::extend) {
            EXPECT_EQ(decision.lastTS, unixSeconds(steps[i].sample->at)) << "step " << i;
            EXPECT_EQ(decision.samples, steps[i].samples);
            EXPECT_EQ(decision.key, deduper.currentKey());
        }
    }
}

TEST(WindowDeduperTest, HiddenWindowsKeepOnlyTheirAppAndReason) {
    WindowDeduper deduper(rules({}, {"payroll"}));
    WindowDecision decision =
        deduper.consume(sample("Payroll 2024", 50, "com.apple.Safari", "https://hr.example/p", "/tmp/p.pdf"));
    ASSERT_EQ(decision.kind, WindowDecision::Kind::start);
    const WindowEventDraft& draft = *decision.draft;
    EXPECT_EQ(draft.key, "com.apple.Safari\x1f");
    EXPECT_EQ(draft.payload, WindowPayload("Safari", "", std::nullopt, std::nullopt, HiddenReason::keyword));
    EXPECT_TRUE(draft.ignored);
    EXPECT_EQ(draft.hidden, HiddenReason::keyword);
    EXPECT_EQ(draft.ts, 50);
    EXPECT_EQ(draft.bundleID, "com.apple.Safari");
}

TEST(WindowDeduperTest, TitlesAreComparedAfterTheCut) {
    WindowDeduper deduper(rules({}));
    std::string base(200, 't');
    auto first = deduper.consume(sample(base + std::string(50, 'a'), 1));
    EXPECT_EQ(first.draft->payload.title, base);
    EXPECT_EQ(first.draft->key, "com.apple.Safari\x1f" + base);
    EXPECT_EQ(deduper.consume(sample(base + std::string(50, 'b'), 2)).kind, WindowDecision::Kind::extend);
}

TEST(WindowDeduperTest, ChangingTheRulesForgetsTheStretch) {
    WindowDeduper deduper(rules({"com.apple.safari"}));
    auto hidden = deduper.consume(sample("Docs", 1));
    EXPECT_EQ(hidden.draft->hidden, HiddenReason::app);
    EXPECT_EQ(deduper.consume(sample("Other", 2)).kind, WindowDecision::Kind::extend);

    deduper.setRules(rules({}));
    EXPECT_EQ(deduper.currentKey(), std::nullopt);
    auto visible = deduper.consume(sample("Docs", 3));
    EXPECT_EQ(visible.kind, WindowDecision::Kind::start);
    EXPECT_FALSE(visible.draft->ignored);

    deduper.setIgnoreLists({"com.apple.safari"}, {});
    EXPECT_EQ(deduper.currentSamples(), std::nullopt);
    EXPECT_TRUE(deduper.shouldIgnore(sample("Docs", 4)));
    EXPECT_EQ(deduper.ignoredBundleIDs(), std::set<std::string>{"com.apple.safari"});
}

TEST(WindowDeduperTest, SettingsBuildOneFromTheirIgnoreLists) {
    Settings settings;
    settings.ignoredBundleIDs = {"com.example.Vault"};
    WindowDeduper deduper = settings.windowDeduper();
    EXPECT_EQ(deduper.currentKey(), std::nullopt);
    EXPECT_EQ(deduper.visibility(sample("x", 1, "com.example.Vault")), Visibility::hidden(HiddenReason::app));
}
