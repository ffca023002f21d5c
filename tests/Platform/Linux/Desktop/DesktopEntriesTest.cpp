#include "Platform/Linux/Desktop/DesktopEntries.hpp"

#include "Support/ProcessFixtures.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

namespace morrowlake::platform::desktop {
namespace {

using morrowlake::testing::ScopedEnvironment;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeBytes;
using morrowlake::testing::writeDesktopFile;

struct DesktopEntriesTest : ::testing::Test {
    TemporaryDirectory home, system;
    DesktopEntries entries{{home.path(), system.path()}};
};

TEST_F(DesktopEntriesTest, ReadsTheDesktopEntryGroupOnlyAndTheFirstFolderWins) {
    writeDesktopFile(system.path(), "org.gnome.Terminal",
                     "Name=Terminal\nName[de]=Konsole\nExec=env GDK_BACKEND=x11 \"/usr/bin/gnome-terminal\" --new\n"
                     "Icon=org.gnome.Terminal\n"
                     "[Desktop Action new-window]\nName=New Window\nStartupWMClass=Wrong\nIcon=/opt/wrong.png\n");
    writeDesktopFile(system.path(), "firefox", "Name=Firefox System\n");
    writeDesktopFile(home.path(), "firefox", "Name=Firefox\\sMine\nStartupWMClass=firefox\n");

    auto terminal = entries.entry("org.gnome.Terminal");
    ASSERT_TRUE(terminal);
    EXPECT_EQ(terminal->name, "Terminal");
    EXPECT_EQ(terminal->program, "gnome-terminal");
    EXPECT_EQ(terminal->startupWMClass, std::nullopt);
    EXPECT_EQ(terminal->icon, "org.gnome.Terminal") << "an action's Icon is not the application's";
    EXPECT_EQ(entries.entry("firefox")->name, "Firefox Mine");
    EXPECT_EQ(entries.entry("firefox")->icon, std::nullopt);
    EXPECT_EQ(entries.entry("missing"), std::nullopt);
    EXPECT_EQ(entries.entry("../firefox"), std::nullopt);
}

TEST_F(DesktopEntriesTest, AHiddenEntryDeletesTheIdAndSubfolderIdsAreJoinedByADash) {
    writeDesktopFile(system.path(), "gedit", "Name=Text Editor\n");
    writeDesktopFile(home.path(), "gedit", "Hidden=true\n");
    writeDesktopFile(system.path(), "kde4/dolphin", "Name=Dolphin\n");
    writeBytes(system / "applications/notes.desktop", "no group here\nName=x\n");
    EXPECT_EQ(entries.entry("gedit"), std::nullopt);
    EXPECT_EQ(entries.entry("kde4-dolphin")->name, "Dolphin");
    EXPECT_EQ(entries.entry("notes"), std::nullopt);
    EXPECT_EQ(entries.entryForWindowClass(std::nullopt, std::string("gedit")), std::nullopt);
}

TEST_F(DesktopEntriesTest, FindsTheEntryOfAWindowClassByStartupClassThenIdThenLastIdPart) {
    writeDesktopFile(system.path(), "code", "Name=Visual Studio Code\nStartupWMClass=Code\n");
    writeDesktopFile(system.path(), "org.gnome.Evince", "Name=Document Viewer\n");
    writeDesktopFile(system.path(), "google-chrome", "Name=Google Chrome\n");
    writeDesktopFile(system.path(), "evince", "Name=Old Evince\nStartupWMClass=SomethingElse\n");
    writeDesktopFile(system.path(), "org.gnome.Totem", "Name=Videos\n");
    struct Case {
        std::optional<std::string> instance, klass;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"code", "Code", "code"},
        {"google-chrome", "Google-chrome", "google-chrome"},  // the id equals the instance
        {"evince", "Evince", "evince"},                       // an exact id beats a last part
        {"nautilus", "Org.gnome.Evince", "org.gnome.Evince"},
        {"totem", "Totem", "org.gnome.Totem"},
        {std::nullopt, "Unknown", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto found = entries.entryForWindowClass(c.instance, c.klass);
        EXPECT_EQ(found ? std::optional<std::string>(found->id) : std::nullopt, c.id) << c.klass.value_or("-");
    }
    // A file installed later is found without a new reader.
    writeDesktopFile(home.path(), "newapp", "Name=New App\nStartupWMClass=NewApp\n");
    auto late = entries.entryForWindowClass(std::nullopt, std::string("NewApp"));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->name, "New App");
}

TEST_F(DesktopEntriesTest, DefaultFoldersFollowTheXDGVariables) {
    {
        ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home");
        ScopedEnvironment dataDirs("XDG_DATA_DIRS", "/a:relative:/b");
        EXPECT_EQ(DesktopEntries::defaultDataDirectories(),
                  (std::vector<std::filesystem::path>{"/data/home", "/a", "/b"}));
    }
    ScopedEnvironment dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", nullptr);
    ScopedEnvironment home("HOME", "/home/u");
    EXPECT_EQ(DesktopEntries::defaultDataDirectories(),
              (std::vector<std::filesystem::path>{"/home/u/.local/share", "/usr/local/share", "/usr/share"}));
}

}  // namespace
}  // namespace morrowlake::platform::desktop
