#include "Core/CaptureRules/IgnoreRules.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Settings/Settings.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::TemporaryDirectory;

WindowSample window(std::string bundleID, std::string title, std::optional<std::string> url = std::nullopt,
                    std::optional<std::string> document = std::nullopt, std::optional<bool> hint = std::nullopt) {
    return WindowSample{"App", std::move(bundleID), std::move(title), std::move(document), std::move(url), hint, {}};
}

IgnoreRules rules(const std::string& home, bool ignoresPrivate = true) {
    return IgnoreRules({"Com.Ignored.App"}, {"Example.com", "café.fr", "x.com", ""}, {"Payroll", "  "},
                       {"~/secret/", "/data/code"}, IgnoreClasses::builtIn(), ignoresPrivate, {"Hush"}, home);
}

TEST(IgnoreRulesTest, FirstMatchingRuleWins) {
    const std::string home = "/home/tester";
    IgnoreRules judge = rules(home);
    const auto hidden = Visibility::hidden;
    const struct {
        const char* name;
        WindowSample sample;
        Visibility expected;
    } cases[] = {
        {"app before private", window("COM.IGNORED.APP", "x (Incognito)", "https://example.com"), hidden(HiddenReason::app)},
        {"private before site", window("com.google.Chrome", "Tab (Incognito)", "https://example.com"),
         hidden(HiddenReason::privateBrowsing)},
        {"provider hint", window("com.apple.Safari", "Tab", std::nullopt, std::nullopt, true), hidden(HiddenReason::privateBrowsing)},
        {"user marker", window("com.example.chat", "hush channel"), hidden(HiddenReason::privateBrowsing)},
        {"site before folder", window("com.example.ed", "Payroll", "https://EXAMPLE.com/x", "/data/code/a.txt"),
         hidden(HiddenReason::site)},
        {"site in document", window("com.example.ed", "t", std::nullopt, "/srv/example.com/index.html"), hidden(HiddenReason::site)},
        {"folder before keyword", window("com.example.ed", "Payroll", std::nullopt, "/data/code/a.txt"),
         hidden(HiddenReason::folder)},
        {"folder itself", window("com.example.ed", "t", std::nullopt, "/data/code/"), hidden(HiddenReason::folder)},
        {"tilde folder", window("com.example.ed", "t", std::nullopt, "/home/tester/secret/n.md"), hidden(HiddenReason::folder)},
        {"tilde document", window("com.example.ed", "t", std::nullopt, "~/secret/n.md"), hidden(HiddenReason::folder)},
        {"file address", window("com.example.ed", "t", std::nullopt, "file:///data/code/My%20File.txt"), hidden(HiddenReason::folder)},
        {"whole components", window("com.example.ed", "t", std::nullopt, "/data/code2/a.txt"), Visibility::visible()},
        {"keyword in title", window("com.example.ed", "Q3 PAYROLL.xlsx"), hidden(HiddenReason::keyword)},
        {"keyword in address", window("com.example.ed", "t", "https://hr.test/payroll"), hidden(HiddenReason::keyword)},
        {"folded needle", window("com.example.ed", "CAFE.FR \xE2\x80\x94 menu"), hidden(HiddenReason::site)},
        {"substring stays substring", window("com.example.ed", "netflix.com"), hidden(HiddenReason::site)},
        {"absent address and document", window("com.example.ed", "Notes"), Visibility::visible()},
        {"empty sample", window("", ""), Visibility::visible()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judge.evaluate(c.sample), c.expected) << c.name;
    }
}

TEST(IgnoreRulesTest, PrivateBrowsingSwitchOffLetsPrivateWindowsThrough) {
    IgnoreRules judge = rules("/home/tester", false);
    EXPECT_TRUE(judge.evaluate(window("com.google.Chrome", "Tab (Incognito)")).isVisible());
    EXPECT_TRUE(judge.evaluate(window("com.apple.Safari", "Tab", std::nullopt, std::nullopt, true)).isVisible());
    EXPECT_TRUE(judge.evaluate(window("org.torproject.torbrowser", "Tab")).isVisible());
}

TEST(IgnoreRulesTest, InitialiserLowerCasesListsAndKeepsFoldersAsEntered) {
    IgnoreRules judge = rules("/home/tester");
    EXPECT_EQ(judge.bundleIDs(), (std::set<std::string>{"com.ignored.app"}));
    EXPECT_EQ(judge.domains(), (std::vector<std::string>{"example.com", "café.fr", "x.com", ""}));
    EXPECT_EQ(judge.titleKeywords(), (std::vector<std::string>{"payroll", "  "}));
    EXPECT_EQ(judge.folders(), (std::vector<std::string>{"~/secret/", "/data/code"}));
    EXPECT_TRUE(judge.ignoresPrivateBrowsing());
    EXPECT_EQ(judge.detector().extraMarkers(), std::vector<std::string>{"Hush"});
}

TEST(IgnoreRulesTest, FolderRuleSeesThroughSymbolicLinks) {
    TemporaryDirectory home;
    std::filesystem::create_directories(home / "secret");
    testing::writeFile(home / "secret" / "n.md", "x");
    std::filesystem::create_directory_symlink(home / "secret", home / "alias");
    std::filesystem::create_directory_symlink(home / "elsewhere", home / "linked-folder");
    std::filesystem::create_directories(home / "elsewhere");
    testing::writeFile(home / "elsewhere" / "m.md", "x");

    IgnoreRules judge({}, {}, {}, {"~/secret", (home / "linked-folder").string()}, {}, true, {}, home.path().string());
    EXPECT_TRUE(judge.evaluate(window("e", "t", std::nullopt, (home / "alias" / "n.md").string())).isHidden());
    EXPECT_TRUE(judge.evaluate(window("e", "t", std::nullopt, (home / "elsewhere" / "m.md").string())).isHidden());
    EXPECT_TRUE(judge.evaluate(window("e", "t", std::nullopt, (home / "other.md").string())).isVisible());
}

TEST(IgnoreRulesTest, DocumentPathReadsAddressesAndCleansPaths) {
    const struct {
        const char* document;
        const char* expected;
    } cases[] = {
        {"file:///a/b/", "/a/b"},
        {"file:///a/My%20Docs/x.txt", "/a/My Docs/x.txt"},
        {"file://localhost/a/b", "/a/b"},
        {"file:///a/b?x#y", "/a/b"},
        {"~/notes/", "/home/tester/notes"},
        {"~", "/home/tester"},
        {"/a//b/./c/../d/", "/a/b/d"},
        {"/a/b", "/a/b"},
        {"/a/../b", "/a/../b"},  // clean text is taken as it stands
        {"/", "/"},
        {"relative/path", "relative/path"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IgnoreRules::documentPath(c.document, "/home/tester"), c.expected) << c.document;
    }
}

TEST(IgnoreRulesTest, SettingsBuildRulesFromTheirLists) {
    Settings settings;
    settings.ignoredBundleIDs = {"Com.Example.Chat"};
    settings.ignoredDomains = {"Bank.example"};
    settings.ignoredTitleKeywords = {"Salary"};
    settings.ignoredPaths.push_back("/data/private");
    settings.ignorePrivateBrowsing = false;
    settings.extraPrivateMarkers = {"hush"};

    IgnoreRules judge = settings.ignoreRules();
    EXPECT_EQ(judge.bundleIDs(), std::set<std::string>{"com.example.chat"});
    EXPECT_EQ(judge.domains(), std::vector<std::string>{"bank.example"});
    EXPECT_EQ(judge.titleKeywords(), std::vector<std::string>{"salary"});
    EXPECT_EQ(judge.folders(), settings.ignoredPaths);
    EXPECT_EQ(judge.classes(), (IgnoreClasses{settings.ignoredPaths, settings.ignoredDirectoryNames, settings.ignoredFileNames}));
    EXPECT_FALSE(judge.ignoresPrivateBrowsing());
    EXPECT_EQ(judge.detector().extraMarkers(), std::vector<std::string>{"hush"});
    EXPECT_EQ(judge.evaluate(window("e", "t", std::nullopt, "/data/private/x")), Visibility::hidden(HiddenReason::folder));

    // The defaults hide nothing but private windows.
    IgnoreRules defaults = Settings{}.ignoreRules();
    EXPECT_TRUE(defaults.evaluate(window("com.example.ed", "Notes", "https://example.com", "/tmp/x")).isVisible());
    EXPECT_EQ(defaults.evaluate(window("com.google.Chrome", "T (Incognito)")), Visibility::hidden(HiddenReason::privateBrowsing));
}

}  // namespace
}  // namespace morrowlake
