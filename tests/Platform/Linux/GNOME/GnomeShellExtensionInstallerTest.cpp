#include "Platform/Linux/GNOME/GnomeShellExtensionInstaller.hpp"

#include "Platform/Linux/GNOME/GnomeShellExtension.hpp"
#include "Support/FakeGnomeShellExtension.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <map>

namespace morrowlake::platform::gnome {
namespace {

using State = GnomeShellExtensionInstaller::State;
using Outcome = GnomeShellExtensionInstaller::Outcome;

// The commands an installer ran, each answered by its program and first word ("gsettings get")
// with a status and what it prints; a command without an answer did not run.
struct RecordedRunner {
    using Answers = std::map<std::string, std::pair<int, std::string>>;
    std::shared_ptr<std::vector<std::vector<std::string>>> commands =
        std::make_shared<std::vector<std::vector<std::string>>>();
    std::shared_ptr<Answers> answers = std::make_shared<Answers>();
    GnomeShellExtensionInstaller::Runner runner() const {
        return [commands = commands, answers = answers](const std::vector<std::string>& command, std::string* output) {
            commands->push_back(command);
            auto found = answers->find(command.at(0) + " " + command.at(1));
            if (found == answers->end()) return -1;
            if (output) *output = found->second.second;
            return found->second.first;
        };
    }
};

// GNOME Shell's own object, for its ShellVersion.
struct ShellVersionPeer {
    static int version(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* data,
                       sd_bus_error*) {
        return sd_bus_message_append(reply, "s", static_cast<const char*>(data));
    }
    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("ShellVersion", "s", version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_VTABLE_END,
    };
};

const std::vector<std::string> enableCommand{"gnome-extensions", "enable", "morrowlake-focus@morrowlake"};
const std::vector<std::string> readEnabled{"gsettings", "get", "org.gnome.shell", "enabled-extensions"};
std::vector<std::string> writeEnabled(const std::string& list) {
    return {"gsettings", "set", "org.gnome.shell", "enabled-extensions", list};
}

TEST(GnomeShellExtensionInstallerTest, InstallWritesTheExtensionOwnerOnlyTurnsItOnAndTheStateFollows) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    testing::TemporaryDirectory home;
    auto extensions = home.path() / ".local/share/gnome-shell/extensions";
    RecordedRunner ran;
    (*ran.answers)["gnome-extensions enable"] = {0, ""};
    GnomeShellExtensionInstaller installer(extensions, bus.address(), ran.runner());
    EXPECT_EQ(installer.folder(), extensions / "morrowlake-focus@morrowlake");
    EXPECT_EQ(installer.state(), State::notInstalled);
    EXPECT_EQ(installer.shellVersion(), "") << "no shell on the bus";

    EXPECT_EQ(installer.install(), (Outcome{Outcome::enabled, {}}));
    EXPECT_EQ(*ran.commands, (std::vector<std::vector<std::string>>{enableCommand}));
    for (const auto& file : GnomeShellExtension::files(GnomeShellExtension::Style::modules)) {
        EXPECT_EQ(testing::readFile(installer.folder() / file.name), file.text) << file.name;
        EXPECT_EQ(testing::fileMode(installer.folder() / file.name), 0600u) << file.name;
    }
    EXPECT_EQ(testing::fileMode(installer.folder()), 0700u);
    EXPECT_EQ(testing::fileMode(extensions), 0700u) << "made by us, so owner-only";
    EXPECT_EQ(installer.state(), State::disabled) << "GNOME loads it at the next login";

    // The extension runs: its name is owned.
    testing::FakeGnomeShellExtension extension(bus.address(), "", "", 0);
    ASSERT_TRUE(extension.ready());
    EXPECT_EQ(installer.state(), State::running);
}

TEST(GnomeShellExtensionInstallerTest, AnEarlierCopyIsReplacedWholeInTheStyleOfTheRunningShell) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    testing::BusPeer shell(bus.address(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                           ShellVersionPeer::vtable, const_cast<char*>("43.9"));
    ASSERT_TRUE(shell.ready());
    testing::TemporaryDirectory folder;
    RecordedRunner ran;
    (*ran.answers)["gnome-extensions enable"] = {0, ""};
    GnomeShellExtensionInstaller installer(folder.path(), bus.address(), ran.runner());
    std::filesystem::create_directories(installer.folder());
    testing::writeFile(installer.folder() / "metadata.json", "{}");
    testing::writeFile(installer.folder() / "left-over.js", "old");
    EXPECT_EQ(installer.state(), State::disabled);
    EXPECT_EQ(installer.shellVersion(), "43.9");

    EXPECT_EQ(installer.install().value, Outcome::enabled);
    EXPECT_EQ(testing::readFile(installer.folder() / "extension.js"),
              GnomeShellExtension::script(GnomeShellExtension::Style::legacy));
    EXPECT_FALSE(std::filesystem::exists(installer.folder() / "left-over.js"));
    // Nothing staged stays behind.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        entries.push_back(entry.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"morrowlake-focus@morrowlake"});
}

// Before the next login the shell does not know a new extension and gnome-extensions refuses it:
// the shell's setting names it instead, for the shell to load and start at login.
TEST(GnomeShellExtensionInstallerTest, AnExtensionTheShellHasNotLoadedIsNamedInItsSettingForTheNextLogin) {
    testing::TemporaryDirectory folder;
    RecordedRunner ran;
    (*ran.answers)["gnome-extensions enable"] = {2, ""};  // "Extension … does not exist"
    (*ran.answers)["gsettings get"] = {0, "['user-theme@gnome-shell-extensions.gcampax.github.com']\n"};
    (*ran.answers)["gsettings set"] = {0, ""};
    GnomeShellExtensionInstaller installer(folder.path(), "unix:path=/nonexistent/morrowlake-no-bus", ran.runner());
    EXPECT_EQ(installer.install(), (Outcome{Outcome::enabledAtLogin, "gnome-extensions ended with status 2"}));
    EXPECT_EQ(*ran.commands,
              (std::vector<std::vector<std::string>>{
                  enableCommand, readEnabled,
                  writeEnabled("['user-theme@gnome-shell-extensions.gcampax.github.com', 'morrowlake-focus@morrowlake']")}));
    EXPECT_EQ(installer.state(), State::disabled) << "it runs after the login";

    // Each step that fails says so, and the files stay.
    ran.commands->clear();
    (*ran.answers)["gsettings set"] = {1, ""};
    EXPECT_EQ(installer.enable(), (Outcome{Outcome::notEnabled, "gnome-extensions ended with status 2; gsettings could "
                                                                "not write the enabled extensions"}));
    (*ran.answers)["gsettings get"] = {0, "No such schema “org.gnome.shell”"};
    EXPECT_EQ(installer.enable().value, Outcome::notEnabled);
    ran.answers->erase("gsettings get");
    ran.answers->erase("gnome-extensions enable");
    EXPECT_EQ(installer.enable(), (Outcome{Outcome::notEnabled, "gnome-extensions did not run; gsettings could not "
                                                                "read the enabled extensions"}));
    EXPECT_EQ(ran.commands->size(), 7u) << "nothing is written after a failed or unreadable answer";
    EXPECT_EQ(installer.state(), State::disabled);
    // Once the shell has loaded it, gnome-extensions turns it on at once.
    (*ran.answers)["gnome-extensions enable"] = {0, ""};
    EXPECT_EQ(installer.enable(), (Outcome{Outcome::enabled, {}}));
}

TEST(GnomeShellExtensionInstallerTest, TheEnabledListGainsOurExtensionOnceAndKeepsTheOthers) {
    const std::string ours = "morrowlake-focus@morrowlake";
    struct Case {
        std::string value;
        std::optional<std::string> list;
    };
    for (const Case& c : {
             Case{"@as []\n", "['morrowlake-focus@morrowlake']"},
             Case{"[]", "['morrowlake-focus@morrowlake']"},
             Case{"['a@b', 'c@d']\n", "['a@b', 'c@d', 'morrowlake-focus@morrowlake']"},
             Case{"['a@b','morrowlake-focus@morrowlake']", "['a@b', 'morrowlake-focus@morrowlake']"},
             Case{"[\"a@b\"]", "['a@b', 'morrowlake-focus@morrowlake']"},
             Case{"", std::nullopt},
             Case{"No such schema", std::nullopt},
             Case{"['a@b'", std::nullopt},
             Case{"['a@b' 'c@d']", std::nullopt},
             Case{"['it\\'s']", std::nullopt},
             Case{"[\"it's\"]", std::nullopt},
         })
        EXPECT_EQ(GnomeShellExtensionInstaller::withExtension(c.value, ours), c.list) << c.value;
}

TEST(GnomeShellExtensionInstallerTest, AFolderThatCannotBeMadeWritesNothingAndRunsNothing) {
    testing::TemporaryDirectory folder;
    testing::writeFile(folder.path() / "file", "not a folder");
    RecordedRunner ran;
    GnomeShellExtensionInstaller installer(folder.path() / "file" / "extensions",
                                           "unix:path=/nonexistent/morrowlake-no-bus", ran.runner());
    Outcome outcome = installer.install();
    EXPECT_EQ(outcome.value, Outcome::notWritten);
    EXPECT_NE(outcome.reason.find("cannot make"), std::string::npos) << outcome.reason;
    EXPECT_TRUE(ran.commands->empty());
    EXPECT_EQ(installer.state(), State::notInstalled);
}

TEST(GnomeShellExtensionInstallerTest, ProgramsRunWithTheirWordsAsGivenAndSayTheirStatus) {
    using Runner = GnomeShellExtensionInstaller;
    EXPECT_EQ(Runner::runProgram({"true"}), 0);
    EXPECT_EQ(Runner::runProgram({"sh", "-c", "exit 3"}), 3);
    // A word with a space and a semicolon stays one word: no shell reads it.
    EXPECT_EQ(Runner::runProgram({"test", "a b; false", "=", "a b; false"}), 0);
    EXPECT_EQ(Runner::runProgram({"/nonexistent/morrowlake-no-program"}), -1);
    EXPECT_EQ(Runner::runProgram({}), -1);
    // What a program prints, when asked for.
    std::string printed = "left over";
    EXPECT_EQ(Runner::runProgram({"printf", "%s\\n", "a;b"}, &printed), 0);
    EXPECT_EQ(printed, "a;b\n");
    EXPECT_EQ(Runner::runProgram({"sh", "-c", "echo one; echo two >&2; exit 4"}, &printed), 4);
    EXPECT_EQ(printed, "one\n");
    EXPECT_EQ(Runner::runProgram({"/nonexistent/morrowlake-no-program"}, &printed), -1);
}

TEST(GnomeShellExtensionInstallerTest, AProgramGetsTheDefaultForABrokenPipeThoughTheApplicationIgnoresIt) {
    using Runner = GnomeShellExtensionInstaller;
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previous), 0);
    // The ignored set as the kernel shows it; SIGPIPE is its bit 13.
    std::string ignored;
    const int status = Runner::runProgram({"sh", "-c", "sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"}, &ignored);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_EQ(status, 0);
    ASSERT_FALSE(ignored.empty());
    EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << ignored;
}

TEST(GnomeShellExtensionInstallerTest, TheUsersExtensionsFolderFollowsXdgDataHome) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    std::string keep = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(GnomeShellExtensionInstaller::defaultExtensionsFolder(),
              std::filesystem::path("/data/home/gnome-shell/extensions"));
    ::setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    const char* home = std::getenv("HOME");
    EXPECT_EQ(GnomeShellExtensionInstaller::defaultExtensionsFolder(),
              std::filesystem::path(home ? home : "/") / ".local/share/gnome-shell/extensions");
    if (saved) ::setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace morrowlake::platform::gnome
