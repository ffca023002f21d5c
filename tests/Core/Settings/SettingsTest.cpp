#include "Core/Settings/Settings.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "Core/Settings/SettingsDecodingError.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::ScopedEnvironment;

TEST(SettingsTest, DefaultRecord) {
    const Settings s = Settings::defaultSettings();
    EXPECT_TRUE(s.roots.empty());
    EXPECT_EQ(s.ignoredPaths, Defaults::ignoredPaths());
    EXPECT_EQ(s.ignoredDirectoryNames, Defaults::ignoredDirectoryNames());
    EXPECT_EQ(s.ignoredFileNames, Defaults::ignoredFileNames());
    EXPECT_EQ(s.ignoreClassesVersion, 2);
    EXPECT_TRUE(s.ignoredBundleIDs.empty() && s.ignoredDomains.empty() && s.ignoredTitleKeywords.empty());
    EXPECT_TRUE(s.ignorePrivateBrowsing);
    EXPECT_TRUE(s.captureEnabled);
    EXPECT_EQ(s.windowPollSeconds, 20.0);
    EXPECT_EQ(s.idleThresholdSeconds, 600.0);
    EXPECT_TRUE(s.deviceUsageEnabled);
    EXPECT_EQ(s.deviceUsageMinimumSeconds, 60);
    EXPECT_TRUE(s.powerTrackingEnabled);
    EXPECT_FALSE(s.vpnTrackingEnabled || s.wifiTrackingEnabled);
    EXPECT_TRUE(s.codexWatchingEnabled);
    EXPECT_FALSE(s.codexSessionsDirectory);
    EXPECT_FALSE(s.claudeHookInstalled);
    EXPECT_EQ(s.retention, RetentionOverrides{});
    EXPECT_EQ(s.externalAccess, ExternalAccessSettings{});
    EXPECT_TRUE(s.checksForUpdatesAutomatically);
    EXPECT_FALSE(s.installsUpdatesSilently || s.launchAtLogin || s.showDockIcon || s.onboardingCompleted);
    EXPECT_EQ(s.accentHex, "#C8963E");
    EXPECT_TRUE(s.ignoreRulesAreDefault());
}

TEST(SettingsTest, TildeExpansionOfRootsSuggestionsAndCodexFolder) {
    ScopedEnvironment home("HOME", "/home/ann");
    Settings s;
    s.roots = {"~/code", "/abs/", "~", "x/~"};
    EXPECT_EQ(s.expandedRoots(), (std::vector<std::string>{"/home/ann/code", "/abs/", "/home/ann", "x/~"}));
    EXPECT_EQ(Settings::suggestedRoots(), (std::vector<std::string>{"/home/ann/code", "/home/ann/Documents",
                                                                    "/home/ann/Downloads", "/home/ann/Desktop"}));

    const std::filesystem::path fallback = "/home/ann/.codex/sessions";
    EXPECT_EQ(s.codexSessionsURL(fallback), fallback);
    s.codexSessionsDirectory = "";
    EXPECT_EQ(s.codexSessionsURL(fallback), fallback);
    s.codexSessionsDirectory = "~/elsewhere";
    EXPECT_EQ(s.codexSessionsURL(fallback), "/home/ann/elsewhere");
}

TEST(SettingsTest, RetentionPolicyFromOverrides) {
    struct Case {
        RetentionOverrides overrides;
        RetentionPolicyConfiguration expected;
    };
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    const Case cases[] = {
        {{}, {14, 7, 45, 262144000}},
        {{30, 90, 100}, {30, 7, 90, 104857600}},
        {{3, std::nullopt, std::nullopt}, {3, 3, 45, 262144000}},  // over-budget days never exceed raw days
        {{std::nullopt, std::nullopt, 0}, {14, 7, 45, 1048576}},  // a budget of at least 1 MiB
        {{std::nullopt, std::nullopt, max / 1000}, {14, 7, 45, max}},  // saturates instead of overflowing
        // Bad numbers never purge more: raw days 1…3650, days without derived records raw days…3650.
        {{0, std::nullopt, std::nullopt}, {1, 1, 45, 262144000}},
        {{-3, -3, -5}, {1, 1, 1, 1048576}},
        {{1'000'000'000'000, std::nullopt, 1'000'000'000'000'000}, {3650, 7, 3650, max}},
        {{30, 3, 1}, {30, 7, 30, 1048576}},
        {{min, min, min}, {1, 1, 1, 1048576}},
    };
    for (const Case& c : cases) {
        Settings s;
        s.retention = c.overrides;
        EXPECT_EQ(s.retentionPolicy(), c.expected);
    }
    EXPECT_EQ(Settings{}.retentionPolicy(), RetentionPolicyConfiguration::standard());
}

TEST(SettingsTest, IgnoreRuleComparisonsResetAndUserPaths) {
    const Settings base;
    // Every field that counts as an ignore rule, and whether it is one of the three classes.
    struct Change {
        const char* field;
        std::function<void(Settings&)> apply;
        bool isClass;
    };
    const Change changes[] = {
        {"ignoredBundleIDs", [](Settings& s) { s.ignoredBundleIDs = {"com.x"}; }, false},
        {"ignoredDomains", [](Settings& s) { s.ignoredDomains = {"x.com"}; }, false},
        {"ignoredTitleKeywords", [](Settings& s) { s.ignoredTitleKeywords = {"secret"}; }, false},
        {"ignorePrivateBrowsing", [](Settings& s) { s.ignorePrivateBrowsing = false; }, false},
        {"extraPrivateMarkers", [](Settings& s) { s.extraPrivateMarkers = {"incognito"}; }, false},
        {"ignoredPaths", [](Settings& s) { s.ignoredPaths.push_back("/private/stuff"); }, true},
        {"ignoredDirectoryNames",
         [](Settings& s) { std::reverse(s.ignoredDirectoryNames.begin(), s.ignoredDirectoryNames.end()); }, true},
        {"ignoredFileNames", [](Settings& s) { s.ignoredFileNames.clear(); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.field);
        Settings s = base;
        s.roots = {"/r"};
        s.captureEnabled = false;
        change.apply(s);
        EXPECT_TRUE(s.ignoreRulesDiffer(base));
        EXPECT_EQ(s.ignoreClassesDiffer(base), change.isClass);
        EXPECT_FALSE(s.ignoreRulesAreDefault());

        s.resetIgnoreRulesToDefaults();
        EXPECT_FALSE(s.ignoreRulesDiffer(base));
        EXPECT_TRUE(s.ignoreRulesAreDefault());
        EXPECT_EQ(s.roots, std::vector<std::string>{"/r"});  // everything else stays
        EXPECT_FALSE(s.captureEnabled);
    }

    Settings other = base;
    other.roots = {"/elsewhere"};
    other.ignoreClassesVersion = 1;
    EXPECT_FALSE(other.ignoreRulesDiffer(base));
    EXPECT_TRUE(other.ignoreRulesAreDefault());  // the version is not compared
    other.resetIgnoreRulesToDefaults();
    EXPECT_EQ(other.ignoreClassesVersion, 2);

    Settings paths;
    paths.ignoredPaths = {"/mine", Defaults::ignoredPaths().front(), "/mine/too", "~/.cache/"};
    EXPECT_EQ(paths.userIgnoredPaths(), (std::vector<std::string>{"/mine", "/mine/too", "~/.cache/"}));
    EXPECT_TRUE(Settings{}.userIgnoredPaths().empty());
}

TEST(SettingsTest, DecodeErrorsNameTheKey) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"captureEnabled":1})", "captureEnabled"},
        {R"({"externalAccess":{"places":"yes"}})", "externalAccess.places"},
        {R"({"retention":{"budgetMegabytes":"many"}})", "retention.budgetMegabytes"},
        {R"({"accentHex":7})", "accentHex"},
    };
    for (const auto& [text, key] : cases) {
        try {
            Settings::fromJSON(nlohmann::json::parse(text));
            ADD_FAILURE() << text;
        } catch (const SettingsDecodingError& error) {
            EXPECT_EQ(error.key(), key);
            EXPECT_NE(std::string(error.what()).find(key), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace morrowlake
