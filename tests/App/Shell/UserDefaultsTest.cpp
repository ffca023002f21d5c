#include "App/Shell/UserDefaults.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    testing::TemporaryDirectory folder;
};

TEST_F(UserDefaultsTest, TheLiveFileIsInTheUsersConfigurationFolder) {
    EXPECT_EQ(UserDefaults::liveFile({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg"}}),
              "/cfg/Morrowlake/Morrowlake.conf");
    EXPECT_EQ(UserDefaults::liveFile({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "relative/cfg"}}),
              "/home/ada/.config/Morrowlake/Morrowlake.conf")
        << "a relative XDG folder counts for nothing";
    EXPECT_EQ(UserDefaults::liveFile({{"HOME", "/home/ada"}}), "/home/ada/.config/Morrowlake/Morrowlake.conf");
}

TEST_F(UserDefaultsTest, AWriteIsKeptAtOnceOwnerOnlyAndReadByTheNextProcess) {
    const std::filesystem::path file = folder / "config/Morrowlake/Morrowlake.conf";
    {
        FileUserDefaults defaults(file);
        EXPECT_EQ(defaults.string("mainWindow.section"), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(file)) << "reading writes nothing";
        defaults.set("mainWindow.section", "settings");
        EXPECT_EQ(defaults.string("mainWindow.section"), "settings");
        // On disk before the object goes: a crash right after the switch keeps it.
        EXPECT_NE(testing::readFile(file).find("mainWindow.section=settings"), std::string::npos)
            << testing::readFile(file);
        EXPECT_EQ(testing::fileMode(file), 0600u);
        EXPECT_EQ(testing::fileMode(file.parent_path()), 0700u);
    }
    FileUserDefaults again(file);
    EXPECT_EQ(again.string("mainWindow.section"), "settings");
    again.set("mainWindow.section", "activity");
    EXPECT_EQ(FileUserDefaults(file).string("mainWindow.section"), "activity");
}

TEST_F(UserDefaultsTest, AWiderFileIsMadeOwnerOnlyByTheNextWrite) {
    const std::filesystem::path file = folder / "Morrowlake.conf";
    testing::writeFile(file, "[General]\nother=1\n");
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    FileUserDefaults defaults(file);
    defaults.set("mainWindow.section", "settings");
    EXPECT_EQ(testing::fileMode(file), 0600u);
    EXPECT_EQ(FileUserDefaults(file).string("other"), "1") << "other keys stay";
}

TEST_F(UserDefaultsTest, AFileThatCannotBeWrittenStillHoldsTheValueForThisProcess) {
    // A plain file where the folder should be.
    testing::writeFile(folder / "blocked", "");
    FileUserDefaults defaults(folder / "blocked/Morrowlake.conf");
    defaults.set("mainWindow.section", "settings");
    EXPECT_EQ(defaults.string("mainWindow.section"), "settings");
}

TEST_F(UserDefaultsTest, MemoryDefaultsKeepTheLastValuePerKey) {
    MemoryUserDefaults defaults;
    EXPECT_EQ(defaults.string("mainWindow.section"), std::nullopt);
    defaults.set("mainWindow.section", "settings");
    defaults.set("mainWindow.section", "");
    defaults.set("other", "x");
    EXPECT_EQ(defaults.string("mainWindow.section"), "");
    EXPECT_EQ(defaults.string("other"), "x");
}

}  // namespace
}  // namespace morrowlake
