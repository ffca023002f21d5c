#include "App/Startup/LoginItem.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class LoginItemTest : public ::testing::Test {
protected:
    fs::path entryFile() const { return folder / "config" / "autostart" / "com.morrowlake.app.desktop"; }

    testing::TemporaryDirectory folder;
    testing::ScopedEnvironment config{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
};

TEST_F(LoginItemTest, SetWritesAnEntryForTheRunningProgramAndUnsetRemovesIt) {
    EXPECT_EQ(LoginItem::autostartFile(), entryFile());
    EXPECT_FALSE(LoginItem::isRegistered());

    EXPECT_EQ(LoginItem::set(true), std::nullopt);
    ASSERT_TRUE(fs::exists(entryFile()));
    EXPECT_TRUE(LoginItem::isRegistered());
    std::string entry = testing::readFile(entryFile());
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    EXPECT_NE(entry.find("\nExec=\"" + program + "\"\n"), std::string::npos) << entry;
    EXPECT_EQ(testing::fileMode(entryFile()), 0644u);

    EXPECT_EQ(LoginItem::set(true), std::nullopt) << "registering twice is no failure";
    EXPECT_EQ(LoginItem::set(false), std::nullopt);
    EXPECT_FALSE(fs::exists(entryFile()));
    EXPECT_FALSE(LoginItem::isRegistered());
    EXPECT_EQ(LoginItem::set(false), std::nullopt) << "removing a missing entry is no failure";
    EXPECT_EQ(fs::directory_iterator(entryFile().parent_path()), fs::directory_iterator())
        << "no temporary file left behind";
}

TEST_F(LoginItemTest, AnEntrySwitchedOffIsNotRegisteredAndSettingItOnReplacesIt) {
    fs::create_directories(entryFile().parent_path());
    testing::writeFile(entryFile(), "[Desktop Entry]\nType=Application\nExec=/usr/bin/morrowlake\nHidden=true\n");
    EXPECT_FALSE(LoginItem::isRegistered());
    EXPECT_EQ(LoginItem::set(true), std::nullopt);
    EXPECT_TRUE(LoginItem::isRegistered());
    EXPECT_EQ(testing::readFile(entryFile()).find("Hidden"), std::string::npos);
}

TEST_F(LoginItemTest, WhetherAnEntryIsSwitchedOn) {
    struct Case {
        std::string entry;
        bool on;
    };
    const std::vector<Case> cases{
        {"[Desktop Entry]\nExec=x\n", true},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\r\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\n# Hidden=true\n", true},
        {"[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(LoginItem::isSwitchedOn(c.entry), c.on) << c.entry;
}

TEST_F(LoginItemTest, TheProgramPathIsQuotedAndEscapedForTheExecLine) {
    struct Case {
        std::string path;
        std::string exec;
    };
    const std::vector<Case> cases{
        {"/usr/bin/morrowlake", "Exec=\"/usr/bin/morrowlake\"\n"},
        {"/opt/My Apps/morrowlake", "Exec=\"/opt/My Apps/morrowlake\"\n"},
        {"/a\"b$c\\d%e`f", "Exec=\"/a\\\\\"b\\\\$c\\\\\\\\d%%e\\\\`f\"\n"},
    };
    for (const auto& c : cases) {
        std::string entry = LoginItem::desktopEntry(c.path);
        EXPECT_NE(entry.find("\n" + c.exec), std::string::npos) << entry;
    }
    // A line break would start a line of its own choosing in the entry.
    EXPECT_ANY_THROW(LoginItem::desktopEntry("/tmp/x\nHidden=true"));
    EXPECT_ANY_THROW(LoginItem::desktopEntry(std::string("/tmp/x\tY")));
}

TEST_F(LoginItemTest, TheRunningProgramIsTheLinkedPathEvenAfterItWasReplaced) {
    struct Case {
        std::string target;
        fs::path program;
    };
    const std::vector<Case> cases{
        {"/usr/bin/morrowlake", "/usr/bin/morrowlake"},
        {"/usr/bin/morrowlake (deleted)", "/usr/bin/morrowlake"},
        {"/opt/My Apps/morrowlake (deleted)", "/opt/My Apps/morrowlake"},
    };
    for (const auto& c : cases) {
        fs::path link = folder / "exe";
        fs::remove(link);
        fs::create_symlink(c.target, link);
        EXPECT_EQ(LoginItem::runningProgram(link), c.program) << c.target;
    }
    EXPECT_EQ(LoginItem::runningProgram(), fs::read_symlink("/proc/self/exe"));
    EXPECT_ANY_THROW(LoginItem::runningProgram(folder / "missing"));
}

TEST_F(LoginItemTest, AFailedChangeAnswersTheRefusalAndLogsItsReason) {
    testing::ScopedLogRecording recording;
    // A file where the autostart folder belongs: nothing can be written below it.
    fs::create_directories(folder / "config");
    testing::writeFile(folder / "config" / "autostart", "not a folder");
    auto answer = LoginItem::set(true);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->rfind(LoginItem::refused, 0), 0u) << *answer;
    EXPECT_GT(answer->size(), LoginItem::refused.size()) << "the reason follows";
    EXPECT_FALSE(LoginItem::isRegistered());

    // An entry that cannot be removed.
    fs::remove(folder / "config" / "autostart");
    fs::create_directories(entryFile() / "inside");
    auto removal = LoginItem::set(false);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->rfind(LoginItem::refused, 0), 0u) << *removal;

    std::vector<LogRecord> failures;
    for (const auto& record : recording.sink->records())
        if (record.format == "Login item change failed: %{private}s") failures.push_back(record);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].category, "app");
    EXPECT_EQ(failures[0].level, LogLevel::error);
    EXPECT_EQ(failures[0].message, "Login item change failed: <private>");
}

TEST_F(LoginItemTest, WithoutAnAbsoluteConfigFolderTheEntryLiesInTheHomeConfigFolder) {
    testing::ScopedEnvironment home("HOME", folder.path().c_str());
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        testing::ScopedEnvironment unset("XDG_CONFIG_HOME", value);
        EXPECT_EQ(LoginItem::autostartFile(), folder / ".config" / "autostart" / "com.morrowlake.app.desktop");
    }
    // The diagnostic report names the entry from the environment it was given.
    EXPECT_EQ(LoginItem::autostartFile({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg"}}),
              "/cfg/autostart/com.morrowlake.app.desktop");
    EXPECT_EQ(LoginItem::autostartFile({{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "relative"}}),
              "/home/u/.config/autostart/com.morrowlake.app.desktop");
    EXPECT_EQ(LoginItem::autostartFile({{"HOME", "/home/u"}}), "/home/u/.config/autostart/com.morrowlake.app.desktop");
}

TEST_F(LoginItemTest, TheLiveClientFollowsTheEntry) {
    auto client = LoginItemClient::live();
    ASSERT_TRUE(client.isRegistered);
    EXPECT_FALSE(client.isEnabled());
    EXPECT_EQ(client.setEnabled(true), std::nullopt);
    EXPECT_TRUE(client.isEnabled());
    EXPECT_TRUE(client.isRegistered());
    EXPECT_TRUE(fs::exists(entryFile()));
    EXPECT_EQ(client.setEnabled(false), std::nullopt);
    EXPECT_FALSE(client.isEnabled());
}

TEST_F(LoginItemTest, ThePreviewClientKeepsItsOwnStateAndNeverTouchesTheEntry) {
    auto preview = LoginItemClient::preview();
    auto other = LoginItemClient::preview();
    EXPECT_FALSE(preview.isRegistered);
    EXPECT_FALSE(preview.isEnabled());
    EXPECT_EQ(preview.setEnabled(true), std::nullopt);
    EXPECT_TRUE(preview.isEnabled());
    EXPECT_FALSE(other.isEnabled()) << "each preview has its own state";
    EXPECT_FALSE(fs::exists(folder / "config"));
    EXPECT_FALSE(LoginItem::isRegistered());
    EXPECT_EQ(preview.setEnabled(false), std::nullopt);
    EXPECT_FALSE(preview.isEnabled());
}

}  // namespace
}  // namespace morrowlake
