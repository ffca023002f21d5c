#include "Core/Encryption/DatabaseKeys.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/InMemoryKeychainStore.hpp"
#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

TEST(DatabaseKeysTest, StoreIsTheKeychainOnlyForTheDefaultDataFolder) {
    testing::TemporaryDirectory temporary;
    testing::ScopedEnvironment data("XDG_DATA_HOME", (temporary / "data").c_str());
    fs::path real = temporary / "data" / "Morrowlake";
    fs::create_directories(real);
    std::vector<fs::path> helpers = {temporary / "morrowlake-cli"};

    auto keychain = DatabaseKeys::store(AppPaths(real), helpers);
    auto* keychainStore = dynamic_cast<KeychainDatabaseKeyStore*>(keychain.get());
    ASSERT_NE(keychainStore, nullptr);
    EXPECT_EQ(keychainStore->trustedHelpers(), helpers);
    EXPECT_NE(dynamic_cast<KeychainDatabaseKeyStore*>(DatabaseKeys::store(AppPaths(real / ""), {}).get()), nullptr);

    fs::path throwaway = temporary / "throwaway";
    auto file = DatabaseKeys::store(AppPaths(throwaway), helpers);
    auto* keyFile = dynamic_cast<ContainerKeyFile*>(file.get());
    ASSERT_NE(keyFile, nullptr);
    EXPECT_EQ(keyFile->url(), throwaway / "database.key");

    // A folder below the default one gets the key file, which then refuses to work there.
    EXPECT_NE(dynamic_cast<ContainerKeyFile*>(DatabaseKeys::store(AppPaths(real / "nested"), {}).get()), nullptr);
}

TEST(DatabaseKeysTest, BundledHelpersIsTheExecutableToolBesideTheProgram) {
    testing::TemporaryDirectory folder;
    const fs::path tool = folder / "morrowlake-cli";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool listed;
    } cases[] = {
        {"missing", [] {}, false},
        {"not executable", [&] { testing::writeFile(tool, "#!/bin/sh\n"); ::chmod(tool.c_str(), 0644); }, false},
        {"executable", [&] { ::chmod(tool.c_str(), 0755); }, true},
        {"a folder", [&] { fs::remove(tool); fs::create_directory(tool); }, false},
    };
    for (const Case& c : cases) {
        c.prepare();
        std::vector<fs::path> helpers = DatabaseKeys::bundledHelpers(folder.path());
        EXPECT_EQ(helpers, c.listed ? std::vector<fs::path>{tool} : std::vector<fs::path>{}) << c.name;
    }
}

// A desktop without a keyring: the person chose the file in the default folder.
TEST(DatabaseKeysTest, AKeyFileInTheDefaultFolderIsItsStoreUntilMovedIntoTheKeyring) {
    testing::TemporaryDirectory temporary;
    testing::ScopedEnvironment data("XDG_DATA_HOME", (temporary / "data").c_str());
    fs::path real = temporary / "data" / "Morrowlake";
    fs::create_directories(real);
    AppPaths paths(real);
    EXPECT_FALSE(DatabaseKeys::keptInFile(paths));
    DatabaseKey key = DatabaseKey::random();
    DatabaseKeys::keyFile(paths)->save(key);
    EXPECT_EQ(testing::fileMode(real / "database.key"), 0600u);
    EXPECT_TRUE(DatabaseKeys::keptInFile(paths));
    std::unique_ptr<DatabaseKeyStoring> store = DatabaseKeys::store(paths, {});
    ASSERT_NE(dynamic_cast<ContainerKeyFile*>(store.get()), nullptr);
    EXPECT_EQ(store->load(), key);
    EXPECT_FALSE(DatabaseKeys::keptInFile(AppPaths(temporary / "throwaway"))) << "only the default folder chooses";

    auto keychain = std::make_shared<InMemoryKeychainStore>();
    KeychainDatabaseKeyStore keyring = KeychainDatabaseKeyStore::over(keychain, [] { return false; });
    // Another key already in the keyring: both stay, nothing is lost.
    DatabaseKey other = DatabaseKey::random();
    keyring.save(other);
    EXPECT_THROW(DatabaseKeys::moveToKeyring(paths, keyring), DatabaseKeyError);
    EXPECT_EQ(DatabaseKeys::keyFile(paths)->load(), key);
    EXPECT_EQ(keyring.load(), other);

    keyring.deleteKey();
    DatabaseKeys::moveToKeyring(paths, keyring);
    EXPECT_EQ(keyring.load(), key);
    EXPECT_FALSE(fs::exists(real / "database.key"));
    EXPECT_FALSE(DatabaseKeys::keptInFile(paths));
    EXPECT_NE(dynamic_cast<KeychainDatabaseKeyStore*>(DatabaseKeys::store(paths, {}).get()), nullptr);

    // A move cut short after the keyring took the key finishes the next time.
    DatabaseKeys::keyFile(paths)->save(key);
    DatabaseKeys::moveToKeyring(paths, keyring);
    EXPECT_FALSE(fs::exists(real / "database.key"));
}

}  // namespace
}  // namespace morrowlake
