#include "Core/Maintenance/EraseEverything.hpp"

#include "Core/Agents/Claude/ClaudeHookInstaller.hpp"
#include "Core/Encryption/InMemoryKeychainStore.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class FakeKeyStore final : public DatabaseKeyStoring {
public:
    std::optional<DatabaseKey> load() override { return std::nullopt; }
    void save(const DatabaseKey&) override {}
    void deleteKey() override {
        ++deletes;
        if (fails) throw std::runtime_error("The keyring is locked.");
    }
    int deletes = 0;
    bool fails = false;
};

bool present(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The default data folder lives under XDG_DATA_HOME, pointed into the test's folder.
class EraseEverythingTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;
    testing::ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "data").c_str()};
    InMemoryKeychainStore keychain;
    FakeKeyStore keys;

    EraseEverything::Result erase(const AppPaths& paths, bool hook = false, bool token = false,
                                  const ClaudeHookInstaller* installer = nullptr) {
        return EraseEverything::run(paths, hook, installer, token, keychain, &keys);
    }
};

TEST_F(EraseEverythingTest, MissingFolderHasNothingToErase) {
    auto result = erase(AppPaths(folder / "absent"));
    EXPECT_TRUE(result.removed.empty());
    EXPECT_TRUE(result.failures.empty());
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(result.summary(), "There was nothing to erase.");
    EXPECT_EQ(keys.deletes, 1) << "the key step runs always";
}

TEST_F(EraseEverythingTest, DefaultFolderGoesWholeWithoutFollowingLinks) {
    AppPaths paths(AppPaths::defaultContainer());
    ASSERT_TRUE(paths.isDefaultContainer());
    auto c = paths.container();
    fs::create_directories(c / "inbox");
    fs::create_directories(c / "models" / "speech");
    fs::create_directories(c / "audio" / "2024");
    for (auto name : {"morrowlake.sqlite", "morrowlake.sqlite-wal", "settings.json", "trackers.json",
                      "instance.lock", "inbox/claude.jsonl", "audio/2024/a.m4a", "models/speech/m.bin"})
        testing::writeFile(c / name, "x");
    // A link inside points at the user's own files, which must survive.
    fs::create_directories(folder / "mine");
    testing::writeFile(folder / "mine" / "keep.txt", "keep");
    fs::create_directory_symlink(folder / "mine", c / "audio" / "linked");

    EXPECT_EQ(EraseEverything::existingItems(paths).size(), 10u);
    keychain.set(std::string_view("token"), EraseEverything::accessTokenAccount);
    auto result = erase(paths, false, true);
    EXPECT_TRUE(result.succeeded()) << ::testing::PrintToString(result.failures);
    EXPECT_EQ(result.removed.size(), 10u);
    EXPECT_EQ(result.removed.front(), paths.databaseURL().string());
    EXPECT_EQ(result.removed.back(), c.string());
    EXPECT_FALSE(present(c));
    EXPECT_EQ(testing::readFile(folder / "mine" / "keep.txt"), "keep");
    EXPECT_EQ(result.summary(), "Erased 10 item(s). Removed the local API token.");
    EXPECT_FALSE(keychain.data(EraseEverything::accessTokenAccount).has_value());
}

TEST_F(EraseEverythingTest, HomeAsDataFolderLosesOnlyWhatIsOurs) {
    fs::path home = folder / "home";
    AppPaths paths(home);
    ASSERT_FALSE(paths.isDefaultContainer());
    fs::create_directories(home / "inbox");
    fs::create_directories(home / "audio");
    fs::create_directories(home / "projects" / "app");
    fs::create_directories(folder / "elsewhere-models");
    testing::writeFile(folder / "elsewhere-models" / "big.bin", "weights");
    fs::create_directory_symlink(folder / "elsewhere-models", home / "models");
    for (auto name : {"morrowlake.sqlite", "settings.json", "instance.lock", "database.key", "inbox/claude.jsonl",
                      "inbox/claude.jsonl.pending", "inbox/notes.txt", "audio/memo.m4a", "projects/app/main.c"})
        testing::writeFile(home / name, "x");
    fs::create_directory(home / "inbox" / "claude.jsonl.lock");

    auto result = EraseEverything::run(paths, false, nullptr, false, keychain, nullptr);
    EXPECT_EQ(result.removed, (std::vector<std::string>{(home / "morrowlake.sqlite").string(),
                                                        (home / "inbox" / "claude.jsonl").string(),
                                                        (home / "settings.json").string()}));
    // Kept on purpose, so erasing did its job.
    EXPECT_TRUE(result.succeeded()) << ::testing::PrintToString(result.failures);
    EXPECT_EQ(result.kept, (std::vector<std::string>{"inbox", "home"}));
    for (auto kept : {"inbox/notes.txt", "audio/memo.m4a", "projects/app/main.c"})
        EXPECT_TRUE(present(home / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(home / "models"));
    EXPECT_TRUE(present(folder / "elsewhere-models" / "big.bin"));
    for (auto gone : {"instance.lock", "database.key", "inbox/claude.jsonl.pending", "inbox/claude.jsonl.lock"})
        EXPECT_FALSE(present(home / gone)) << gone;
    EXPECT_EQ(result.databaseKey, std::nullopt) << "the key file went with the folder's own files";
    EXPECT_EQ(result.summary(), "Erased 3 item(s). Kept inbox, home: they hold files that are not Morrowlake's.");
}

TEST_F(EraseEverythingTest, OtherFolderGoesWhenOnlyOurFilesRemain) {
    fs::path c = folder / "custom";
    fs::create_directories(c / "inbox");
    for (auto name : {"morrowlake.sqlite", "morrowlake.sqlite-shm", "instance.lock", "database.key",
                      "morrowlake-set-aside-20240501-123000.sqlite", "inbox/claude.jsonl"})
        testing::writeFile(c / name, "x");
    auto result = EraseEverything::run(AppPaths(c), false, nullptr, false, keychain, nullptr);
    EXPECT_TRUE(result.succeeded()) << ::testing::PrintToString(result.failures);
    EXPECT_EQ(result.removed.size(), 5u);  // database, shm, inbox file, inbox, folder
    EXPECT_FALSE(present(c));
    EXPECT_EQ(result.databaseKey, std::nullopt);
}

TEST_F(EraseEverythingTest, DataFolderThatIsALinkIsUnlinked) {
    fs::create_directories(folder / "target");
    testing::writeFile(folder / "target" / "morrowlake.sqlite", "x");
    fs::create_directory_symlink(folder / "target", folder / "link");
    auto result = erase(AppPaths(folder / "link"));
    // The database is reached through the link and removed; the link itself goes, its target stays.
    EXPECT_TRUE(result.succeeded());
    EXPECT_FALSE(present(folder / "link"));
    EXPECT_TRUE(present(folder / "target"));
}

TEST_F(EraseEverythingTest, UnremovableFolderFailsAndLaterItemsStillGo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root removes from read-only folders";
    AppPaths paths(AppPaths::defaultContainer());
    auto c = paths.container();
    fs::create_directories(c / "inbox");
    testing::writeFile(c / "inbox" / "other", "x");
    testing::writeFile(c / "settings.json", "{}");
    fs::permissions(c / "inbox", fs::perms::owner_read | fs::perms::owner_exec);
    auto result = erase(paths);
    fs::permissions(c / "inbox", fs::perms::owner_all);
    ASSERT_GE(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].rfind("inbox: ", 0), 0u) << result.failures[0];
    EXPECT_FALSE(present(c / "settings.json"));
    EXPECT_FALSE(result.succeeded());
    // A real failure names what stayed and why.
    EXPECT_NE(result.summary().find("could not be removed (" + result.failures[0]), std::string::npos)
        << result.summary();
}

TEST_F(EraseEverythingTest, HookOutcomes) {
    fs::path settings = folder / "claude" / "settings.json";
    fs::create_directories(settings.parent_path());
    ClaudeHookInstaller installer(settings, folder / "morrowlake-claude-hook.sh", false, folder.path());
    AppPaths paths(folder / "absent");

    installer.install();
    testing::writeFile(installer.backupURL(), "{}");
    auto installed = erase(paths, true, false, &installer);
    EXPECT_EQ(installed.claudeHook, "Removed the Claude Code hook.");
    EXPECT_EQ(installed.summary(), "There was nothing to erase. Removed the Claude Code hook.");
    EXPECT_FALSE(present(installer.backupURL()));
    EXPECT_EQ(installer.status().value, ClaudeHookStatus::notInstalled);

    testing::writeFile(installer.backupURL(), "{}");
    auto notInstalled = erase(paths, true, false, &installer);
    EXPECT_EQ(notInstalled.claudeHook, std::nullopt);
    EXPECT_FALSE(present(installer.backupURL())) << "a leftover backup still goes";

    testing::writeFile(settings, "{ not json");
    testing::writeFile(installer.backupURL(), "{}");
    auto unreadable = erase(paths, true, false, &installer);
    ASSERT_TRUE(unreadable.claudeHook.has_value());
    EXPECT_EQ(unreadable.claudeHook->rfind("The Claude Code hook was left alone: ", 0), 0u);
    EXPECT_EQ(testing::readFile(settings), "{ not json");
    EXPECT_TRUE(present(installer.backupURL()));
}

TEST_F(EraseEverythingTest, TokenAndKeyFailuresBecomeMessages) {
    AppPaths paths(folder / "absent");
    auto noToken = erase(paths, false, true);
    EXPECT_EQ(noToken.accessToken, std::nullopt);

    keychain.setLocked(true);
    keys.fails = true;
    auto failing = erase(paths, false, true);
    ASSERT_TRUE(failing.accessToken.has_value());
    EXPECT_EQ(failing.accessToken->rfind("Could not remove the local API token: ", 0), 0u);
    EXPECT_EQ(failing.databaseKey, "Could not remove the database key: The keyring is locked.");
    EXPECT_EQ(failing.summary(), "There was nothing to erase. " + *failing.accessToken +
                                     " Could not remove the database key: The keyring is locked.");

    // Switches off: the keychain is not touched.
    auto calls = keychain.calls().size();
    auto quiet = erase(paths);
    EXPECT_EQ(keychain.calls().size(), calls);
    EXPECT_EQ(quiet.summary(), "There was nothing to erase. Could not remove the database key: The keyring is locked.");
}

TEST_F(EraseEverythingTest, ExistingItemsWithOnlySettings) {
    fs::path c = folder / "custom";
    fs::create_directories(c);
    testing::writeFile(c / "settings.json", "{}");
    auto items = EraseEverything::existingItems(AppPaths(c));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].label, "Your settings");
    EXPECT_EQ(items[1].label, "The container itself");
    EXPECT_EQ(items[1].path, c);
}

}  // namespace
}  // namespace morrowlake
