#include "Core/Encryption/DatabaseKeys.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "Core/Encryption/ContainerKeyFile.hpp"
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

}  // namespace
}  // namespace morrowlake
