#include "Core/Settings/SettingsStore.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <filesystem>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::TemporaryDirectory;
using testing::fileMode;
using testing::readFile;
using testing::writeFile;

constexpr const char* readSentence =
    "Could not read settings.json. Capture has not started. Your existing settings have not been replaced. "
    "Restore or repair the file, then try again.";

TEST(SettingsStoreTest, MissingFileGivesDefaultsAndWritesNothing) {
    TemporaryDirectory folder;
    SettingsStore store(AppPaths(folder.path()));
    EXPECT_EQ(store.load(), Settings::defaultSettings());
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.json"));
}

TEST(SettingsStoreTest, SaveThenLoadInAFreshStoreRoundTrips) {
    TemporaryDirectory folder;
    Settings settings;
    settings.roots = {"/home/u/code", "~/notes"};
    settings.ignoredDomains = {"bank.example"};
    settings.windowPollSeconds = 12.5;
    settings.deviceUsageMinimumSeconds = -3;
    settings.codexSessionsDirectory = "~/codex";
    settings.retention.budgetMegabytes = 500;
    settings.externalAccess.enabled = true;
    settings.externalAccess.rawEvents = false;
    settings.externalAccess.httpPort = 80;  // stored as given; clamping is the listener's business
    settings.installsUpdatesSilently = true;
    settings.accentHex = "#112233";

    SettingsStore(folder / "settings.json").save(settings);
    EXPECT_EQ(SettingsStore(folder / "settings.json").load(), settings);
}

TEST(SettingsStoreTest, WritesCompactSortedJSONOwnerOnlyAndCreatesTheFolder) {
    TemporaryDirectory folder;
    const auto url = folder.path() / "data" / "settings.json";
    Settings settings;
    settings.roots = {"/a/b"};
    SettingsStore(url).save(settings);

    EXPECT_EQ(fileMode(url), 0600u);
    EXPECT_EQ(fileMode(url.parent_path()), 0700u);
    const std::string text = readFile(url);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\"roots\":[\"/a/b\"]"), std::string::npos) << text;  // "/" unescaped
    EXPECT_EQ(text.find("codexSessionsDirectory"), std::string::npos);       // absent optionals left out
    EXPECT_EQ(text.rfind("{\"accentHex\":\"#C8963E\",", 0), 0u) << text;      // sorted keys
}

// Files written by older or newer versions, and files that must never be replaced.
struct LoadCase {
    const char* name;
    const char* contents;
    bool loads;
    std::function<void(const Settings&)> check;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SettingsStoreLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsStoreLoadTest, LoadsOrRefusesAndNeverTouchesTheFile) {
    const LoadCase& c = GetParam();
    TemporaryDirectory folder;
    const auto url = folder / "settings.json";
    writeFile(url, c.contents);
    ::chmod(url.c_str(), 0644);
    SettingsStore store(url);
    if (c.loads) {
        Settings loaded = store.load();
        if (c.check) c.check(loaded);
    } else {
        try {
            store.load();
            FAIL() << "loaded";
        } catch (const SettingsStore::StoreError& error) {
            EXPECT_STREQ(error.what(), readSentence);
            EXPECT_FALSE(error.reason().has_value());
        }
    }
    EXPECT_EQ(readFile(url), c.contents);
    EXPECT_EQ(fileMode(url), 0644u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStoreLoadTest,
    ::testing::Values(
        LoadCase{"EmptyObjectIsAllDefaults", "{}", true,
                 [](const Settings& s) { EXPECT_EQ(s, Settings::defaultSettings()); }},
        LoadCase{"MissingKeysTakeDefaults", R"({"roots":["/x"],"externalAccess":{"enabled":true}})", true,
                 [](const Settings& s) {
                     Settings expected;
                     expected.roots = {"/x"};
                     expected.externalAccess.enabled = true;
                     EXPECT_EQ(s, expected);
                 }},
        LoadCase{"ExtraKeysAreIgnored", R"({"futureSwitch":true,"captureEnabled":false,"retention":{"x":1}})", true,
                 [](const Settings& s) { EXPECT_FALSE(s.captureEnabled); }},
        LoadCase{"NullOptionalIsAbsent", R"({"codexSessionsDirectory":null,"retention":{"rawRetentionDays":null}})",
                 true,
                 [](const Settings& s) {
                     EXPECT_FALSE(s.codexSessionsDirectory);
                     EXPECT_FALSE(s.retention.rawRetentionDays);
                 }},
        LoadCase{"WholeDoubleReadsAsInteger", R"({"deviceUsageMinimumSeconds":30.0,"windowPollSeconds":15})", true,
                 [](const Settings& s) {
                     EXPECT_EQ(s.deviceUsageMinimumSeconds, 30);
                     EXPECT_EQ(s.windowPollSeconds, 15.0);
                 }},
        LoadCase{"UpdateSwitchesOfAnotherTypeTakeDefaults",
                 R"({"checksForUpdatesAutomatically":"yes","installsUpdatesSilently":1})", true,
                 [](const Settings& s) {
                     EXPECT_TRUE(s.checksForUpdatesAutomatically);
                     EXPECT_FALSE(s.installsUpdatesSilently);
                 }},
        LoadCase{"UpdateSwitchesAsStored", R"({"checksForUpdatesAutomatically":false,"installsUpdatesSilently":true})",
                 true,
                 [](const Settings& s) {
                     EXPECT_FALSE(s.checksForUpdatesAutomatically);
                     EXPECT_TRUE(s.installsUpdatesSilently);
                 }},
        LoadCase{"NotJSON", "{\"roots\": [", false, nullptr}, LoadCase{"EmptyFile", "", false, nullptr},
        LoadCase{"TopLevelList", "[]", false, nullptr},
        LoadCase{"BooleanAsText", R"({"captureEnabled":"true"})", false, nullptr},
        LoadCase{"ListAsText", R"({"roots":"/a"})", false, nullptr},
        LoadCase{"ListWithNumber", R"({"ignoredDomains":["a",3]})", false, nullptr},
        LoadCase{"FractionalInteger", R"({"deviceUsageMinimumSeconds":1.5})", false, nullptr},
        LoadCase{"NestedWrongType", R"({"externalAccess":{"httpPort":"47615"}})", false, nullptr},
        LoadCase{"NestedNotObject", R"({"retention":7})", false, nullptr}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(SettingsStoreTest, UnreadableFileThrowsTheReadSentence) {
    TemporaryDirectory folder;
    std::filesystem::create_directory(folder / "settings.json");  // exists, but no file to read
    SettingsStore store(folder / "settings.json");
    EXPECT_THROW(store.load(), SettingsStore::StoreError);
}

TEST(SettingsStoreTest, SaveFailureNamesTheReason) {
    TemporaryDirectory folder;
    writeFile(folder / "blocker", "x");
    SettingsStore store(folder / "blocker" / "settings.json");
    try {
        store.save(Settings{});
        FAIL() << "saved";
    } catch (const SettingsStore::StoreError& error) {
        ASSERT_TRUE(error.reason().has_value());
        EXPECT_EQ(std::string(error.what()), "Could not save settings: " + *error.reason());
    }
}

TEST(SettingsStoreTest, UpdateAppliesOneChangeAndKeepsTheRest) {
    TemporaryDirectory folder;
    const auto url = folder / "settings.json";
    writeFile(url, R"({"roots":["/keep"],"onboardingCompleted":true})");

    ExternalAccessSettings stored = ExternalAccessSettings::allOff();
    Settings result = SettingsStore(url).update([&](Settings& s) { s.externalAccess = stored; });

    EXPECT_EQ(result.externalAccess, stored);
    EXPECT_EQ(result.roots, std::vector<std::string>{"/keep"});
    EXPECT_TRUE(result.onboardingCompleted);
    EXPECT_EQ(SettingsStore(url).load(), result);
    EXPECT_EQ(fileMode(url), 0600u);
}

TEST(SettingsStoreTest, UpdateOfAnUndecodableFileThrowsAndLeavesIt) {
    TemporaryDirectory folder;
    const auto url = folder / "settings.json";
    writeFile(url, "not json");
    EXPECT_THROW(SettingsStore(url).update([](Settings& s) { s.captureEnabled = false; }), SettingsStore::StoreError);
    EXPECT_EQ(readFile(url), "not json");
}

TEST(SettingsStoreTest, LoadAnswersTheCachedValue) {
    TemporaryDirectory folder;
    const auto url = folder / "settings.json";
    SettingsStore store(url);
    Settings saved;
    saved.launchAtLogin = true;
    store.save(saved);
    writeFile(url, "garbage written behind the store's back");
    EXPECT_EQ(store.load(), saved);
}

}  // namespace
}  // namespace morrowlake
