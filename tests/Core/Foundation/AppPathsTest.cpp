#include "Core/Foundation/AppPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::fileMode;
using testing::ScopedEnvironment;
using testing::TemporaryDirectory;
using testing::writeFile;

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = fs::canonical(dir.path());
        standard = home / ".local" / "share" / "Morrowlake";
    }
    Environment env(std::initializer_list<std::pair<const std::string, std::string>> extra) {
        Environment result{{"HOME", home.string()}};
        for (const auto& [k, v] : extra) result[k] = v;
        return result;
    }
    TemporaryDirectory dir;
    fs::path home;
    fs::path standard;
};

TEST_F(AppPathsTest, LiveContainerFromTheEnvironment) {
    fs::path cwd = fs::current_path();
    struct Case {
        const char* name;
        Environment environment;
        fs::path container;
    };
    const Case cases[] = {
        {"unset", env({}), standard},
        {"empty", env({{"MORROWLAKE_HOME", ""}}), standard},
        {"absolute", env({{"MORROWLAKE_HOME", "/data/Other"}}), "/data/Other"},
        {"trailing slash", env({{"MORROWLAKE_HOME", "/data/Other/"}}), "/data/Other"},
        {"tilde", env({{"MORROWLAKE_HOME", "~"}}), home},
        {"tilde slash", env({{"MORROWLAKE_HOME", "~/x"}}), home / "x"},
        {"tilde inside is kept", env({{"MORROWLAKE_HOME", "/a/~/b"}}), "/a/~/b"},
        {"relative to the working folder", env({{"MORROWLAKE_HOME", "rel/dir"}}), cwd / "rel" / "dir"},
        {"XDG_DATA_HOME", env({{"XDG_DATA_HOME", "/xdg/data"}}), "/xdg/data/Morrowlake"},
        {"XDG_DATA_HOME relative is ignored", env({{"XDG_DATA_HOME", "xdg"}}), standard},
        {"XDG_DATA_HOME empty is ignored", env({{"XDG_DATA_HOME", ""}}), standard},
        {"MORROWLAKE_HOME wins over XDG", env({{"XDG_DATA_HOME", "/xdg"}, {"MORROWLAKE_HOME", "/m"}}), "/m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppPaths::live(c.environment).container(), c.container) << c.name;
    }
}

TEST_F(AppPathsTest, LiveReadsTheProcessEnvironmentOnEachCall) {
    ScopedEnvironment homeVariable("HOME", home.c_str());
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    {
        ScopedEnvironment override("MORROWLAKE_HOME", nullptr);
        EXPECT_EQ(AppPaths::live().container(), standard);
        EXPECT_EQ(AppPaths::defaultContainer(), standard);
        EXPECT_TRUE(AppPaths::live().isDefaultContainer());
    }
    {
        ScopedEnvironment override("MORROWLAKE_HOME", "~/elsewhere");
        EXPECT_EQ(AppPaths::live().container(), home / "elsewhere");
        EXPECT_FALSE(AppPaths::live().isDefaultContainer());
    }
    EXPECT_EQ(AppPaths::claudeSettingsURL(), home / ".claude" / "settings.json");
    EXPECT_EQ(AppPaths::codexSessionsDirectory(), home / ".codex" / "sessions");
    EXPECT_EQ(processEnvironment().at("HOME"), home.string());
}

TEST_F(AppPathsTest, FileNames) {
    AppPaths paths("/data/M");
    EXPECT_EQ(paths.container(), "/data/M");
    EXPECT_EQ(paths.databaseURL(), "/data/M/morrowlake.sqlite");
    EXPECT_EQ(paths.preMigrationBackupURL(), "/data/M/morrowlake.sqlite.pre-migration");
    EXPECT_EQ(paths.settingsURL(), "/data/M/settings.json");
    EXPECT_EQ(paths.trackersURL(), "/data/M/trackers.json");
    EXPECT_EQ(paths.inboxDirectory(), "/data/M/inbox");
    EXPECT_EQ(paths.claudeInboxURL(), "/data/M/inbox/claude.jsonl");
    EXPECT_EQ(paths.instanceLockURL(), "/data/M/instance.lock");
    EXPECT_EQ(paths, AppPaths("/data/M"));
}

TEST_F(AppPathsTest, AllowsTemporaryRootsTable) {
    fs::create_directories(standard);
    fs::create_directory_symlink(standard, home / "link-to-default");
    fs::create_directory_symlink(home / ".local" / "share", home / "link-to-share");
    struct Case {
        const char* name;
        Environment environment;
        bool allows;
    };
    const std::string allow = "MORROWLAKE_ALLOW_TEMP_ROOTS";
    const std::string folder = "MORROWLAKE_HOME";
    const Case cases[] = {
        {"empty map", {}, false},
        {"only HOME", env({}), false},
        {"flag without a data folder", env({{allow, "1"}}), false},
        {"flag with an empty data folder", env({{allow, "1"}, {folder, ""}}), false},
        {"data folder without the flag", env({{folder, "/srv/other"}}), false},
        {"flag and another folder", env({{allow, "1"}, {folder, "/srv/other"}}), true},
        {"flag \"true\"", env({{allow, "true"}, {folder, "/srv/other"}}), false},
        {"flag \"01\"", env({{allow, "01"}, {folder, "/srv/other"}}), false},
        {"flag \"1 \"", env({{allow, "1 "}, {folder, "/srv/other"}}), false},
        {"flag \"0\"", env({{allow, "0"}, {folder, "/srv/other"}}), false},
        {"tilde folder elsewhere", env({{allow, "1"}, {folder, "~/other"}}), true},
        {"the default folder", env({{allow, "1"}, {folder, standard.string()}}), false},
        {"the default folder by tilde", env({{allow, "1"}, {folder, "~/.local/share/Morrowlake"}}), false},
        {"below the default folder", env({{allow, "1"}, {folder, (standard / "sub").string()}}), false},
        {"the default folder in other case", env({{allow, "1"}, {folder, "~/.local/share/MORROWLAKE"}}), false},
        {"a sibling with a longer name", env({{allow, "1"}, {folder, "~/.local/share/Morrowlake2"}}), true},
        {"the parent of the default folder", env({{allow, "1"}, {folder, "~/.local/share"}}), true},
        {"a link to the default folder", env({{allow, "1"}, {folder, "~/link-to-default"}}), false},
        {"below a link to the default folder", env({{allow, "1"}, {folder, "~/link-to-default/x/y"}}), false},
        {"through a link to its parent", env({{allow, "1"}, {folder, "~/link-to-share/Morrowlake"}}), false},
        {"dots back into it", env({{allow, "1"}, {folder, "~/other/../.local/share/Morrowlake"}}), false},
        {"dots out of it", env({{allow, "1"}, {folder, "~/.local/share/Morrowlake/../Other"}}), true},
        {"an XDG default elsewhere", env({{allow, "1"}, {folder, standard.string()}, {"XDG_DATA_HOME", "/xdg"}}), true},
        {"the XDG default", env({{allow, "1"}, {folder, "/xdg/Morrowlake"}, {"XDG_DATA_HOME", "/xdg"}}), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppPaths::allowsTemporaryRoots(c.environment), c.allows) << c.name;
    }
}

TEST_F(AppPathsTest, IsInsideRealContainerComparesWholeComponentsAfterResolvingLinks) {
    fs::create_directories(standard / "sub");
    fs::create_directories(home / "throwaway");
    fs::create_directory_symlink(standard, home / "throwaway" / "link");
    Environment e = env({});
    struct Case {
        const char* name;
        fs::path folder;
        bool inside;
    };
    const Case cases[] = {
        {"the folder", standard, true},
        {"with a trailing slash", standard.string() + "/", true},
        {"below", standard / "sub" / "deeper", true},
        {"other case", home / ".local" / "share" / "morrowlake", true},
        {"other case below", home / ".local" / "SHARE" / "Morrowlake" / "Sub", true},
        {"longer name", home / ".local" / "share" / "Morrowlake2", false},
        {"shorter name", home / ".local" / "share" / "Morrowlak", false},
        {"the parent", home / ".local" / "share", false},
        {"elsewhere", "/srv/Morrowlake", false},
        {"a link to it", home / "throwaway" / "link", true},
        {"below a link to it", home / "throwaway" / "link" / "sub", true},
        {"below a link, not yet existing", home / "throwaway" / "link" / "new" / "folder", true},
        {"dot dot out", standard / ".." / "Morrowlake2", false},
        {"dot dot in", home / "throwaway" / ".." / ".local" / "share" / "Morrowlake", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppPaths::isInsideRealContainer(c.folder, e), c.inside) << c.name;
    }

    ScopedEnvironment homeVariable("HOME", home.c_str());
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_TRUE(AppPaths::isInsideRealContainer(home / "throwaway" / "link"));
    EXPECT_FALSE(AppPaths::isInsideRealContainer(home / "throwaway"));
}

TEST_F(AppPathsTest, TheAccountsOwnDataFolderStaysLiveWhateverHomeSays) {
    const std::string accountHome = passwordDatabaseHome();
    if (accountHome.empty()) GTEST_SKIP() << "no home folder in the password database";
    const fs::path accountData = fs::path(accountHome) / ".local" / "share" / "Morrowlake";
    for (const Environment& e : {env({}), env({{"XDG_DATA_HOME", "/xdg"}})}) {
        EXPECT_TRUE(AppPaths::isInsideRealContainer(accountData, e));
        EXPECT_TRUE(AppPaths::isInsideRealContainer(accountData / "sub", e));
        EXPECT_FALSE(AppPaths::isInsideRealContainer(fs::path(accountHome) / ".local" / "share" / "Morrowlake2", e));
    }
    EXPECT_FALSE(AppPaths::allowsTemporaryRoots(
        env({{"MORROWLAKE_ALLOW_TEMP_ROOTS", "1"}, {"MORROWLAKE_HOME", accountData.string()}})));
}

TEST_F(AppPathsTest, CreateContainerIfNeeded) {
    AppPaths paths(home / "a" / "b" / "Morrowlake");
    paths.createContainerIfNeeded();
    EXPECT_TRUE(fs::is_directory(paths.container()));
    EXPECT_EQ(fileMode(paths.container()), 0700u);
    EXPECT_EQ(fileMode(home / "a" / "b"), 0700u);
    EXPECT_EQ(fileMode(home / "a"), 0700u);

    // An existing folder is no error; settings.json becomes 0600.
    writeFile(paths.settingsURL(), "{}");
    fs::permissions(paths.settingsURL(), fs::perms(0644));
    paths.createContainerIfNeeded();
    EXPECT_EQ(fileMode(paths.settingsURL()), 0600u);
    EXPECT_EQ(testing::readFile(paths.settingsURL()), "{}");

    // A file in the way is thrown.
    writeFile(home / "file", "");
    EXPECT_THROW(AppPaths(home / "file").createContainerIfNeeded(), FileError);
    EXPECT_THROW(AppPaths(home / "file" / "below").createContainerIfNeeded(), FileError);
}

TEST_F(AppPathsTest, CreateInboxIfNeededIsOwnerOnly) {
    AppPaths paths(home / "M");
    paths.createContainerIfNeeded();
    paths.createInboxIfNeeded();
    EXPECT_TRUE(fs::is_directory(paths.inboxDirectory()));
    EXPECT_EQ(fileMode(paths.inboxDirectory()), 0700u);
    fs::permissions(paths.inboxDirectory(), fs::perms(0755));
    paths.createInboxIfNeeded();
    EXPECT_EQ(fileMode(paths.inboxDirectory()), 0700u);

    writeFile(home / "N", "");
    EXPECT_THROW(AppPaths(home / "N").createInboxIfNeeded(), FileError);
}

}  // namespace
}  // namespace morrowlake
